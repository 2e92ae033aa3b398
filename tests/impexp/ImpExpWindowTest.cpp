// The import set-ups through the framework's own command road on a copy of the demonstration
// database, with the shell's main window: the mapping screen opens on the map that the options name,
// with the source's headings in the value list of its external field; map rows entered there feed
// the load, from a text file and from a contacts folder of the mail store.
#include "detailtabs/Details2Fixture.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/ImpExp.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/Edit_FixedClausePresenter.h"
#include "framework/clauses/Edit_Infiles.h"
#include "framework/clauses/Edit_InfilesPresenter.h"
#include "framework/clauses/KGUI_ClauseControls.h"
#include "framework/core/Commands.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/views/KGUI_SpecifyParamsWindow.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/WrapTabStrip.h"
#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include "platform/runtime/FakeHostServices.h"
#include "platform/widgets/SSColumn.h"
#include "platform/widgets/SSColumns.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "support/ParamWindowSteps.h"

namespace {

// Runs import set-ups as a user's commands would and checks what reaches the Customer table. The
// fixture registers the libraries, puts a fresh ImpExp object among the command objects and writes
// a settings file naming the mail store. Each test then runs a set-up command, finds the mapping
// screen among the MDI windows, inserts rows into SetMapping and sends LoadFromLastSource. That
// command carries no parameter, so it depends on the source remembered from the set-up before it;
// the fixture clears that memory before and after each test. Results are read from the recorded
// prompts and by SQL.
class ImpExpWindowTest : public details2test::Details2Test {
protected:
    void SetUp() override
    {
        Details2Test::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so the failure
        // has to be asked for here before its state is used.
        if (HasFatalFailure())
            return;
        RunRegistrationEntryOf("libClientbook.so");
        RunRegistrationEntryOf("libZant_Import.so");
        // The library's settings file lies in the program folder.
        QX_LibGlobals2::QX_SetGlobal("AppName", OP_Pair::create("AppName", "Clientbook"));
        QX_LibGlobals2::QX_SetGlobal("AppPath", OP_Pair::create("AppPath", program));
        Clientbook::modGlobals::Main();
        // The load stamps this user on new customers; the sample import test looks for 'joe' in
        // CreatedBy and Salesperson.
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "joe"));
        // The dictionary was read before the library was registered: its command object now.
        const rt::CollectionPtr objects = QX_LibGlobals::QX_CommandObjects();
        ASSERT_TRUE(objects);
        // An entry already under this key is taken out first, so that the key leads to the object
        // created on the next line.
        if (objects->Exists(QStringLiteral("Clientbook.ImpExp")))
            objects->Remove(rt::Variant(QStringLiteral("Clientbook.ImpExp")));
        objects->Add(rt::Variant(rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.ImpExp"))), QStringLiteral("Clientbook.ImpExp"));
        // The remembered source is static state and outlives a test object, so a source from an
        // earlier test could otherwise feed this one's load.
        Clientbook::ImpExp::ForgetSource();
        mailRoot = dir.filePath(QStringLiteral("Mail"));
        QFile ini(program + QLatin1Char('/') + Clientbook::LibraryState::instance().ApplicationName +
                  QStringLiteral(".INI"));
        // The path is kept because the QFile is local and TearDown has to delete the file.
        iniPath = ini.fileName();
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The section carries the application's name, as the file does. The folder named here is
        // not created at this point; the contacts test makes it when it needs it.
        ini.write(("[" + Clientbook::LibraryState::instance().ApplicationName + "]\r\nMailStore=" + mailRoot + "\r\n").toUtf8());
    }
    void TearDown() override
    {
        Clientbook::ImpExp::ForgetSource();
        QFile::remove(iniPath);
        Details2Test::TearDown();
        RunRegistrationEntryOf("libClientbook.so");
    }
    // A command through the framework's command handler, as a menu row sends it.
    void send(const QString& command, const QString& parameter = QString())
    {
        QX_LibGlobals::QX_CommandHandler()->Execute(command, parameter);
        settle();
    }
    // Finds the open list window that belongs to a menu item, or null when there is none. It also
    // makes the window found the active one, so commands sent afterwards act with that list in
    // front.
    frmResults* listOf(const QString& menuItem)
    {
        settle();
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* l = qobject_cast<frmResults*>(sub->widget()); l && l->MenuName() == menuItem) {
                screen->mdiArea()->setActiveSubWindow(sub);
                return l;
            }
        return nullptr;
    }
    // Headings as the user sees them: hidden columns are passed over, and the order is that of the
    // column index from 0.
    static QStringList captions(frmResults* list)
    {
        QStringList out;
        const auto grid = list->Grid()->grid();
        for (int c = 0; c < grid->Columns().Count(); ++c)
            if (grid->Columns().Item(c).Visible())
                out << grid->Columns().Item(c).Caption();
        return out;
    }
    // Saves a picture of the main window for a person to look at. The result of save is not
    // checked, so a picture that cannot be written does not fail the test.
    void shoot(const QString& name)
    {
        settle();
        screen->grab().save(QStringLiteral("/tmp/i56-") + name + QStringLiteral(".png"));
    }
    // Stands in for a row typed on the mapping screen: it writes the table directly, with Customer
    // fixed as the entity. field is the column to fill and extField the source's heading to fill
    // it from. An open list does not learn of the row by itself and has to be refreshed.
    static void mapRow(const QString& map, const QString& field, const QString& extField)
    {
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField) VALUES (?, 'Customer', ?, ?)"),
                                        dao::Params{rt::Variant(map), rt::Variant(field), rt::Variant(extField)});
    }
    // First column of the first row as a number, or 0 when the query gives no row. It serves for
    // any single number, such as MAX(Customer) below, not just for counts.
    static long count(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? 0 : r->value(0).toLong();
    }
    // The fake message box records its prompts instead of waiting for an answer. With none
    // recorded this gives an empty string, so it can also be used in failure messages.
    QString lastPrompt() const { return host.messageBox->prompts.isEmpty() ? QString() : host.messageBox->prompts.last(); }

    QString mailRoot;
    QString iniPath;
};

TEST_F(ImpExpWindowTest, ATextFileSetUpOpensTheMappingScreenAndTheLoadUsesItsRows)
{
    QFile csv(dir.filePath("web.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Full Name,Town,Telephone\r\nOrchard Lane Dairy,Kendal,01539 000001\r\nMoss Side Forge,Ulverston,01229 000002\r\n");
    // Closing flushes the buffered text, so the command finds the whole file on the disk.
    csv.close();
    // The first group names the file, the second gives the options. Delimiter 2 is the comma, and
    // with firstRowHeadings the first of the three lines supplies headings, which leaves the two
    // records counted after the load.
    send("FieldMapFromText", "(\"" + csv.fileName() + "\"), (Map=\"Web\", TxtDelimiter=2, firstRowHeadings=True)");
    frmResults* list = listOf("MnuDisplayFieldMap");
    ASSERT_TRUE(list) << "the mapping screen opens on the map";
    EXPECT_TRUE(captions(list).contains("External Field")) << captions(list).join('|').toStdString();
    EXPECT_TRUE(QFile::exists(csv.fileName())) << "the set-up leaves its file for the load";
    shoot("fieldmap-empty");

    // The rows the user enters on the screen; the list shows them with their headings.
    mapRow("Web", "Customer_Name", "Full Name");
    mapRow("Web", "City", "Town");
    mapRow("Web", "Phone", "Telephone");
    // The rows went into the table behind the screen's back, so the value list and the grid are
    // refreshed before the picture is taken.
    send("cmdRefreshEntity", "Map");
    list->Grid()->grid()->Refresh();
    shoot("fieldmap-rows");

    send("LoadFromLastSource");
    EXPECT_EQ(lastPrompt(), "Processed 2 records, encountered no errors");
    // All three mapped columns are tested on one row, so a value that landed in the wrong field
    // gives 0 instead of 1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name='Moss Side Forge' AND City='Ulverston' AND Phone='01229 000002'"), 1);
}

TEST_F(ImpExpWindowTest, TheShippedTextImportLoadsTheSampleCustomersWhole)
{
    // The real parameter window and its clause controls, as the menu row opens them.
    KGUI_ClauseControls::Register(rt::ComponentRegistry::instance());
    KGUI_ParamPrompting::Install();
    const QString sample = dir.filePath(QStringLiteral("customers.csv"));
    // The import works on a copy in the test's own folder, which leaves the sample beside the
    // program as it is.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Database/customers.csv"), sample));

    Commands::create()->ExecCommand(QStringLiteral("cmdExec"), QStringLiteral("SwbMapFromText"));
    settle();
    frmSpecifyParams* prompt = nullptr;
    // Other windows may be open in the same area, so the prompt is picked by its type and by being
    // visible.
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        if (auto* f = dynamic_cast<frmSpecifyParams*>(sub->widget()); f && f->isVisible())
            prompt = f;
    ASSERT_TRUE(prompt) << "Import Text File asks for its file and options";
    const auto handle = std::dynamic_pointer_cast<KGUI_SpecifyParamsWindow>(KGUI_Interface::instance().HandleFor(prompt));
    ASSERT_TRUE(handle);
    // Control 1 is the file chooser and control 2 the options clause. A control that is no
    // KGUI_Window gives null, which the casts below pass on to their ASSERT.
    auto controlOf = [&](int i) {
        const auto window = std::dynamic_pointer_cast<KGUI_Window>(prompt->Control(i));
        return window ? window->qObject() : nullptr;
    };

    // The file: its folder opened, then the file clicked in the list.
    auto* files = dynamic_cast<Edit_Infiles*>(controlOf(1));
    ASSERT_TRUE(files);
    ASSERT_TRUE(testsupport::ChooseInfile(files, dir.path(), QStringLiteral("customers.csv"), [] { settle(); }));
    screen->grab().save(QStringLiteral("/tmp/readers-text-files.png"));
    EXPECT_EQ(prompt->SSTab1->Tabs(), 2);
    EXPECT_EQ(prompt->SSTab1->TabCaption(1), "Options");
    // A second tab is still to come, so the button offers Next; the same button is clicked again
    // later to finish.
    EXPECT_EQ(prompt->cmdOK->text(), "&Next");
    QTest::mouseClick(prompt->cmdOK, Qt::LeftButton);
    settle();

    // The options: the text qualifier is offered as a double quote; the map's name and the comma typed.
    auto* options = dynamic_cast<Edit_FixedClause*>(controlOf(2));
    ASSERT_TRUE(options);
    ASSERT_TRUE(prompt->SSTab1->isVisible());
    const int mapRowAt = testsupport::RowLabelled(options, QStringLiteral("Map"));
    const int delimiterRowAt = testsupport::RowLabelled(options, QStringLiteral("Delimiter"));
    const int qualifierRowAt = testsupport::RowLabelled(options, QStringLiteral("Qualifier"));
    // Row numbers are used as truth values: 0 means that no row bears the label. The message then
    // lists the rows that are there.
    ASSERT_TRUE(mapRowAt && delimiterRowAt && qualifierRowAt) << options->presenter()->items()->toString().toStdString();
    EXPECT_EQ(options->Txt(qualifierRowAt)->text(), "\"");
    // Qt gives keyboard focus within the active window, and the typing below depends on a box
    // gaining focus by the click and losing it by Tab.
    QApplication::setActiveWindow(screen.get());
    const auto type = [&](QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        settle();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);  // leaving the box reads the value typed
        settle();
    };
    type(options->Txt(mapRowAt), QStringLiteral("Sample"));
    type(options->Txt(delimiterRowAt), QStringLiteral("2"));  // the key of the row "Comma"
    EXPECT_TRUE(prompt->Title->text().contains(QLatin1String("Sample"))) << prompt->Title->text().toStdString();
    screen->grab().save(QStringLiteral("/tmp/readers-text-setup.png"));
    QTest::mouseClick(prompt->cmdOK, Qt::LeftButton);
    settle();
    ASSERT_TRUE(listOf("MnuDisplayFieldMap")) << "the mapping screen opens: " << lastPrompt().toStdString();

    // Pairs of Customer column and heading in the sample file. They differ in many places, as in
    // CPostCode and "Postcode", so the load has to go by the map and not by equal names.
    const struct {
        const char* field;
        const char* heading;
    } map[] = {{"Customer_Name", "Name"}, {"CNSalutation", "Salutation"}, {"CNFirstName", "First Name"},
               {"CNLastName", "Last Name"},        {"Company", "Company"},       {"CAddress", "Address"},
               {"City", "City"},                   {"Region", "Region"},         {"CPostCode", "Postcode"},
               {"Country", "Country"},             {"Phone", "Phone"},           {"email", "E-mail"},
               {"Notes", "Notes"}};
    for (const auto& m : map)
        mapRow(QStringLiteral("Sample"), QLatin1String(m.field), QLatin1String(m.heading));
    // Both figures must be taken before the load: the first gives the number of added rows, the
    // second separates new customers, whose keys are higher, from those already there.
    const long before = count("SELECT COUNT(*) FROM Customer");
    const long lastKey = count("SELECT MAX(Customer) FROM Customer");
    send("LoadFromLastSource");
    EXPECT_EQ(lastPrompt(), "Processed 10 records, encountered no errors");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer") - before, 10);
    // Each new customer starts as one typed in does: created today by the user signed in.
    const QString today = QDate(1899, 12, 30).addDays(qint64(rt::HostServices::clock().now().serial)).toString(Qt::ISODate);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer > %1 AND date(CRDate) = '%2' AND CreatedBy = 'joe' "
                                   "AND Salesperson = 'joe'")
                        .arg(lastKey)
                        .arg(today)),
              10);
    // The marker tells a customer that was not loaded from one whose field is empty.
    const auto text = [](const QString& sql) {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? QStringLiteral("<none>") : r->value(0).toString();
    };
    EXPECT_EQ(text("SELECT CAddress || '|' || City || '|' || Region || '|' || email FROM Customer WHERE Customer_Name='Harrowgate Nurseries'"),
              "Unit 4, Mill Lane|Thornbury|Gloucestershire|wilma@harrowgate.example");
    // The values from here on hold a line break, double quotes, a comma and accented letters. They
    // must arrive whole, without being cut at the delimiter or split into further records.
    EXPECT_EQ(text("SELECT Notes FROM Customer WHERE Customer_Name='Quillon Garden Centre'"), "Two sites:\r\nBakewell and Matlock");
    EXPECT_EQ(text("SELECT Notes FROM Customer WHERE Customer_Name='Brindlemoor Estates'"),
              "Large order each spring; ask for \"the usual\" list");
    EXPECT_EQ(text("SELECT Company FROM Customer WHERE CNLastName='Greywether'"), "Greywether Landscapes, Design & Build");
    EXPECT_EQ(text(QString::fromUtf8("SELECT City || '|' || Country FROM Customer WHERE Customer_Name='S\xc3\xb3lveig Plant Hire'")),
              QString::fromUtf8("Reykjav\u00edk|Iceland"));
    // Pairs with Install at the start of the test, so the prompting set up here does not stay in
    // force for later tests.
    KGUI_ParamPrompting::Reset();
}

TEST_F(ImpExpWindowTest, AContactsFolderSetUpAndLoad)
{
    // Personal is the store and Suppliers a folder in it; the set-up below names the folder alone.
    QDir().mkpath(mailRoot + "/Personal/Suppliers");
    QFile cards(mailRoot + "/Personal/Suppliers/suppliers.vcf");
    ASSERT_TRUE(cards.open(QIODevice::WriteOnly));
    // The parts of ADR are split at semicolons: two empty ones, the street "Yard 2", then the town
    // "Windermere", which MailingAddressCity should give.
    cards.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Fellside Timber\r\nADR;TYPE=WORK:;;Yard 2;Windermere;;LA23 1AA;UK\r\n"
                "TEL;TYPE=WORK,VOICE:015394 00003\r\nEND:VCARD\r\n");
    cards.close();
    // These rows can be written before the set-up because a contact's external fields are fixed
    // property names, not headings read from a file.
    mapRow("Cards", "Customer_Name", "FileAs");
    mapRow("Cards", "City", "MailingAddressCity");
    mapRow("Cards", "Phone", "BusinessTelephoneNumber");
    send("FieldMapOutlContact", "(Map=\"Cards\", OutlookFolder=\"Suppliers\")");
    ASSERT_TRUE(listOf("MnuDisplayFieldMap")) << lastPrompt().toStdString();
    shoot("fieldmap-cards");
    send("LoadFromLastSource");
    EXPECT_EQ(lastPrompt(), "Processed 1 records, encountered no errors");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name='Fellside Timber' AND City='Windermere'"), 1);
}

}  // namespace
