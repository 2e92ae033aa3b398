// The field maps and the user reports' menu rows on screen, on a copy of the demonstration database
// opened as the program opens it (the home screen, the contacts library's rules and editors, the real
// parameter window): Set-up > Field maps asks for a map and lists the fields of the map's entities;
// external columns typed into the grid are saved row by row and feed a load.
#include "contacts/ContactsFixture.h"

#include "contacts/app/frmSwitchboard.h"
#include "contacts/app/frmSwitchboard2.h"
#include "contacts/records/ImpExp.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/KGUI_ClauseControls.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "import/RS_Files.h"
#include "platform/runtime/Locale.h"
#include "platform/widgets/SSColumn.h"
#include "platform/widgets/SSColumns.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"
#include "support/MainScreenSetup.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Clientbook::frmSwitchboard;

namespace {

// Drives the mapping screen with simulated mouse and keyboard input and checks each result twice,
// in the grid's cells and by SQL on the open database. SetUp brings up the main screen and opens
// the copy behind it. openFieldMaps then clicks its way from the home screen to the list of one
// map, typeExternal edits a cell of that list, and count reads what was stored. The helpers find
// windows, rows and columns by name, so most of them return null, -1 or a marker text when nothing
// matches, and the tests assert on that. Input takes effect through queued events, hence a settle
// after nearly every step.
class FieldMapWindowsTest : public ContactsFixture {
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // GoogleTest builds a new fixture object for each test, so a static flag keeps the
        // registration to one run per process. Naming RS_Files::create makes this program refer to
        // the import library, so that it is linked in.
        static bool registered = false;
        if (!registered) {
            registered = true;
            (void)&Zant_Import::RS_Files::create;
            RunRegistrationEntryOf("libZant_Import.so");
        }
        rt::Locale::setCurrent(rt::Locale::englishUK());
        // A failure here leaves SetUp with screen still null. GoogleTest calls TearDown all the
        // same, which is why that method tests screen and session before using them.
        ASSERT_TRUE(testsupport::CopyShippedPictures(program));
        // The real parameter window and clause controls, as the framework's registration leaves them.
        KGUI_ClauseControls::Register(rt::ComponentRegistry::instance());
        KGUI_ParamPrompting::Install();
        // The remembered source belongs to the class, not to an object, so it would carry over
        // from one test to the next. It is cleared here and again in TearDown.
        Clientbook::ImpExp::ForgetSource();
        screen = std::make_unique<MainScreen>();
        handle = testsupport::ShowMainScreen(*screen, app);
        // openFieldMaps starts from frmSwitchboard::Current() and gives up with null if there is
        // none, so the home screen has to be open by the end of SetUp.
        opensOnHomeScreen = true;
        openCopy(QStringLiteral("demo.mdb"), {}, QStringLiteral("Database/VurAvazeDevu.mdb"));
        settle();
    }
    void TearDown() override
    {
        // Takes things down from the inside out: the child windows unload while the session is
        // still open, then the session closes, then the home screen goes, and the main screen that
        // held them comes last.
        Clientbook::ImpExp::ForgetSource();
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                if (auto h = KGUI_Interface::instance().HandleFor(sub->widget()))
                    rt::tryRun([&] { h->Unload(); });
        QApplication::processEvents();
        KGUI_ParamPrompting::Reset();
        if (session)
            rt::tryRun([&] { session->CloseSession(); });
        QApplication::processEvents();
        // A home screen that is still current after the session has closed is deleted here, before
        // the main screen is taken away.
        if (auto* home = frmSwitchboard::Current())
            delete home;
        testsupport::HideMainScreen(screen, handle);
        ContactsFixture::TearDown();
    }
    // Runs pending events and the framework's queued refreshes. The test stands after the body, so
    // settle() with 0 still makes one full pass, while settle(200) repeats passes until 200 ms
    // have gone by.
    static void settle(int ms = 0)
    {
        QElapsedTimer t;
        t.start();
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (auto queue = KGUI_IRefreshQueue::Current())
                rt::tryRun([&] { queue->ProcessRequests(); });
        } while (t.elapsed() < ms);
    }
    void shoot(QWidget* w, const QString& name)
    {
        // Lets outstanding repaints and refreshes finish before the picture is taken. The result
        // of save is ignored, so a picture that cannot be written does not fail a test.
        settle();
        w->grab().save(QStringLiteral("/tmp/fieldmaps-") + name + QStringLiteral(".png"));
    }
    template <class Form>
    QList<Form*> windows() const
    {
        // Hidden windows and those of another type are left out. The order is that of
        // subWindowList, by default the order of creation, so last() is the newest.
        QList<Form*> out;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* w = dynamic_cast<Form*>(sub->widget()); w && w->isVisible())
                out << w;
        return out;
    }
    frmResults* listOf(const QString& menuItem) const
    {
        for (frmResults* l : windows<frmResults>())
            if (l->MenuName() == menuItem)
                return l;
        return nullptr;
    }
    // A click as a hand makes it: the press, the events it lets through (the text box left reads its
    // value), the release.
    static void press(QWidget* w)
    {
        QTest::mousePress(w, Qt::LeftButton);
        settle();
        QTest::mouseRelease(w, Qt::LeftButton);
        settle(200);
    }
    static QPushButton* button(frmSwitchboard* home, const QString& tag)
    {
        for (QPushButton* b : home->Command)
            if (b->property("Tag").toString() == tag && b->isVisible())
                return b;
        return nullptr;
    }
    static long count(const QString& sql)
    {
        // The first column of the first row. -1 stands for a result without rows, which a plain
        // COUNT(*) never gives, so it cannot be mistaken for a count of 0.
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? -1 : r->value(0).toLong();
    }

    // A button of the home screen's sub-menu window by its caption.
    static QPushButton* popupButton(Clientbook::frmSwitchboard2* popup, const QString& caption)
    {
        // Labels and buttons run in parallel: label i is the caption of button i. A null popup
        // ends the loop before its first pass and gives null.
        for (int i = 0; popup && i < popup->lblCommand.size(); ++i)
            if (popup->lblCommand[i]->text() == caption)
                return popup->Command[i];
        return nullptr;
    }
    // Set-up > Fields, duplicates and exports... > Field maps, the map's name typed into the prompt and
    // Run: the mapping screen.
    frmResults* openFieldMaps(const QString& map)
    {
        // GoogleTest's ASSERT macros work only in functions returning void, so each step here uses
        // EXPECT and then returns null; the calling test stops on that null.
        frmSwitchboard* home = frmSwitchboard::Current();
        if (!home)
            return nullptr;
        // button() accepts visible buttons only, so the department has to be brought up before its
        // sub-menu button can be found.
        QTest::mouseClick(home->Picture[6], Qt::LeftButton);
        settle();
        QPushButton* more = button(home, QStringLiteral("SwbSetupMore"));
        EXPECT_TRUE(more) << "the Set-up department's sub-menu";
        if (!more)
            return nullptr;
        QTest::mouseClick(more, Qt::LeftButton);
        settle(400);
        QPushButton* maps = popupButton(home->Switchboard2(), QStringLiteral("Field maps"));
        EXPECT_TRUE(maps);
        if (!maps)
            return nullptr;
        shoot(home->Switchboard2(), "setup-more");
        QTest::mouseClick(maps, Qt::LeftButton);
        settle(400);
        const auto prompts = windows<frmSpecifyParams>();
        EXPECT_EQ(prompts.size(), 1) << host.messageBox->prompts.join('|').toStdString();
        if (prompts.isEmpty())
            return nullptr;
        frmSpecifyParams* f = prompts.last();
        // Either cast may fail; both cases end as a null filter, which the check below reports.
        const auto control = std::dynamic_pointer_cast<KGUI_Window>(f->Control(2));
        auto* filter = control ? dynamic_cast<Edit_FixedClause*>(control->qObject()) : nullptr;
        EXPECT_TRUE(filter) << "the prompt's filter of the map";
        if (!filter)
            return nullptr;
        QTest::mouseClick(filter->Txt(1), Qt::LeftButton);
        // Selects whatever the box already holds, so that the map's name replaces it instead of
        // being added to it.
        QTest::keyClick(filter->Txt(1), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(filter->Txt(1), map);
        // The text box hands over its value when it is left, so OK needs press() with its pause
        // between press and release, not a plain mouseClick.
        press(f->cmdOK);
        return listOf(QStringLiteral("SwbFieldMaps"));
    }
    // The rows of the mapping screen as "entity.field", and the column of a caption.
    static QStringList screenRows(frmResults* list)
    {
        // Entry r of the result is row r of the grid. cell and typeExternal rely on this when they
        // use indexOf as a row number.
        QStringList out;
        SSDBGridWidget* grid = list->Grid();
        const int entity = column(list, QStringLiteral("Entity"));
        const int field = column(list, QStringLiteral("Field"));
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, entity).data().toString() + QLatin1Char('.') +
                       grid->model()->index(r, field).data().toString();
        return out;
    }
    static int column(frmResults* list, const QString& caption)
    {
        const QAbstractItemModel* model = list->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        return -1;
    }
    static QString cell(frmResults* list, const QString& entityField, const QString& caption)
    {
        // "<no row>" keeps a missing row apart from a row whose cell is empty, since an unmapped
        // field is expected to show an empty text.
        const int row = screenRows(list).indexOf(entityField);
        return row < 0 ? QStringLiteral("<no row>") : list->Grid()->model()->index(row, column(list, caption)).data().toString();
    }
    // Types text into the external column of a row (replacing what it holds) and leaves the row for the
    // next one, which saves it.
    void typeExternal(frmResults* list, const QString& entityField, const QString& text)
    {
        SSDBGridWidget* grid = list->Grid();
        // The row is looked up afresh on each call. A failed ASSERT leaves only this method; the
        // calling test goes on to its next line.
        const int row = screenRows(list).indexOf(entityField);
        ASSERT_GE(row, 0) << entityField.toStdString();
        const QModelIndex at = grid->model()->index(row, column(list, QStringLiteral("External Field")));
        // visualRect is in viewport coordinates, so the cell is scrolled into view first and the
        // click is sent to the viewport, not to the grid.
        grid->scrollTo(at);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        settle();
        // The first character only serves to open the editor. For "Town", "T" goes to the grid,
        // then selectAll lets the full "Town" replace the editor's content, so the result is not
        // "TTown".
        QTest::keyClicks(grid, text.left(1));
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor) << "typing opens the cell's editor";
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // The last row has no successor, so the row above it is clicked instead. The grid
        // therefore needs at least two rows.
        const QModelIndex next = grid->model()->index(row + 1 < grid->model()->rowCount() ? row + 1 : row - 1,
                                                      column(list, QStringLiteral("Field")));
        grid->scrollTo(next);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(next).center());
        settle(100);
    }
    static QString writeText(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // The file closes when f goes out of scope, so the bytes are written out by the time the
        // caller uses the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // Members are destroyed in reverse order, so handle is released before screen.
    std::unique_ptr<MainScreen> screen;
    std::shared_ptr<MainScreenHandle> handle;
};

TEST_F(FieldMapWindowsTest, EditingTheCityOfOneMapLeavesTheSameFieldOfAnotherMap)
{
    frmResults* list = openFieldMaps(QStringLiteral("Customers"));
    ASSERT_TRUE(list) << host.messageBox->prompts.join('|').toStdString();
    EXPECT_EQ(cell(list, QStringLiteral("Customer.City"), QStringLiteral("Field Map")), QStringLiteral("Customers"));
    EXPECT_EQ(cell(list, QStringLiteral("Customer.City"), QStringLiteral("External Field")), QStringLiteral("City"));
    shoot(screen.get(), "customers");

    typeExternal(list, QStringLiteral("Customer.City"), QStringLiteral("Town"));
    // No message box appeared, so the row was saved without complaint.
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='Customers' AND Field='City' AND ExtField='Town'"), 1);
    // Both maps have a row for the field City. A save that picked its row by field alone would
    // change this one too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='email' AND Field='City' AND ExtField='City'"), 1)
        << "the enquiry e-mails' label stays";
    // The total shows that the edit neither added a row to the other map nor removed one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='email'"), 7);
    shoot(screen.get(), "customers-town");
}

TEST_F(FieldMapWindowsTest, ANewMapFilledOnScreenLoadsATextFilesContacts)
{
    frmResults* list = openFieldMaps(QStringLiteral("Contacts"));
    ASSERT_TRUE(list) << host.messageBox->prompts.join('|').toStdString();
    // The designed fields of the main entity, then of the entities that refer to it, none mapped yet.
    const QStringList rows = screenRows(list);
    // A map without stored rows still lists fields, so the expected number comes from SetFields,
    // not from SetMapping.
    EXPECT_EQ(rows.size(), count("SELECT COUNT(*) FROM SetFields WHERE Entity IN "
                                 "('Customer', 'Contact', 'Communication', 'Sale', 'Equipment')"));
    for (const char* row : {"Customer.Customer_Name", "Customer.HPhone", "Contact.Contact_Name", "Communication.Subject"})
        EXPECT_TRUE(rows.contains(QLatin1String(row))) << row;
    EXPECT_LT(rows.indexOf("Customer.Region"), rows.indexOf("Contact.Contact_Name")) << "parents first";
    EXPECT_EQ(cell(list, QStringLiteral("Customer.City"), QStringLiteral("External Field")), QString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='Contacts'"), 0) << "listing stores nothing";
    shoot(screen.get(), "contacts-new");

    // A file of the people to import, one row per person, two of them of one firm.
    const QString file = writeText(dir.filePath(QStringLiteral("people.csv")),
                                   "Firm,Town,Telephone,Person\r\n"
                                   "Orchard Lane Dairy,Kendal,01539 000001,Ann Orchard\r\n"
                                   "Orchard Lane Dairy,Kendal,01539 000001,Bill Orchard\r\n"
                                   "Moss Side Forge,Ulverston,01229 000002,Cara Moss\r\n");
    // With firstRowHeadings the first line supplies the external names typed below, such as Firm
    // and Town, and is not loaded: four lines give three records.
    QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("FieldMapFromText"),
                                                QStringLiteral("(\"") + file + QStringLiteral("\"), (Map=\"Contacts\", TxtDelimiter=2, firstRowHeadings=True)"));
    settle(200);
    // This list has a menu name of its own, which tells it apart from the one openFieldMaps
    // returned.
    frmResults* screenOfLoad = listOf(QStringLiteral("MnuDisplayFieldMap"));
    ASSERT_TRUE(screenOfLoad) << host.messageBox->prompts.join('|').toStdString();
    typeExternal(screenOfLoad, QStringLiteral("Customer.Customer_Name"), QStringLiteral("Firm"));
    typeExternal(screenOfLoad, QStringLiteral("Customer.City"), QStringLiteral("Town"));
    typeExternal(screenOfLoad, QStringLiteral("Customer.Phone"), QStringLiteral("Telephone"));
    typeExternal(screenOfLoad, QStringLiteral("Contact.Contact_Name"), QStringLiteral("Person"));
    // Checked before the load as well because the load adds its own message, which is read below
    // as entry 0.
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    // Four cells were typed and four rows are stored; the fields left blank get none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='Contacts'"), 4);
    EXPECT_EQ(cell(screenOfLoad, QStringLiteral("Contact.Contact_Name"), QStringLiteral("External Field")), QStringLiteral("Person"));
    shoot(screen.get(), "contacts-filled");

    // The demonstration data may hold customers already, so the load is measured against this
    // starting count.
    const long customers = count("SELECT COUNT(*) FROM Customer");
    // Takes no parameters: it loads from the source that FieldMapFromText left behind, through the
    // mapping just saved.
    QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("LoadFromLastSource"), QString());
    settle(200);
    EXPECT_EQ(host.messageBox->prompts.value(0), QStringLiteral("Processed 3 records, encountered no errors"));
    // Three records but two firms: Orchard Lane Dairy occurs twice and must become one customer.
    // The join below would also count 2 if the firm were stored twice with one contact each, so
    // this line is the one that catches a duplicate.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), customers + 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contact c INNER JOIN Customer m ON m.Customer = c.Customer "
                    "WHERE m.Customer_Name = 'Orchard Lane Dairy' AND m.City = 'Kendal' AND c.Contact_Name IN ('Ann Orchard', 'Bill Orchard')"),
              2);
    // The other firm also proves the Telephone mapping, with the leading zero and the space of the
    // number kept.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contact c INNER JOIN Customer m ON m.Customer = c.Customer "
                    "WHERE m.Customer_Name = 'Moss Side Forge' AND m.Phone = '01229 000002' AND c.Contact_Name = 'Cara Moss'"),
              1);
}

}  // namespace
