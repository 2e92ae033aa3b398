// The enquiry editor on the demonstration database, offscreen: the three tabs and their clause
// controls, a filter typed, picked and run, saving and loading the enquiry file, Clear, Run with a
// refused value, a failed Run, the menu's buttons, the tips, and what a typed filter value does to
// the SQL. Pictures go to /tmp/editquery-*.png. A program of its own: the value picker's screen tests
// expect to open the first database session of their process.
#include "enquiry/EnquiryFixture.h"
#include "clauses/ClausesSupport.h"
#include "support/ListColumn.h"
#include "support/ValuePickerAnswer.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/clauses/Edit_DataClause.h"
#include "framework/clauses/Edit_DataClausePresenter.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/Edit_FixedClausePresenter.h"
#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/frmSelectValues.h"
#include "framework/core/KGUI_IEnquiryFiles.h"
#include "framework/core/KGUI_ITipsWindow.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/enquiry/KGUI_EnquiryRoad.h"
#include "framework/views/KGUI_EditQueryWindow.h"
#include "framework/views/KGUI_EnquiryFiles.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_RtfToHtml.h"
#include "framework/views/KGUI_TipsWindow.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmHelp.h"
#include "framework/views/frmResults.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>

namespace {

using namespace enquirytest;

// A message box that takes the focus while it is up, as a real one does, and records its prompts.
class FocusTakingBox : public rt::IMessageBox {
public:
    QStringList prompts;
    // A QPointer turns null when its widget is destroyed, so show() can test it before moving the
    // focus.
    QPointer<QWidget> takeFocusTo;
    // Returns at once with a constant answer, so the test goes on without a user.
    int show(const QString& prompt, int, const QString&) override
    {
        prompts << prompt;
        if (takeFocusTo)
            takeFocusTo->setFocus(Qt::ActiveWindowFocusReason);
        // Lets events queued by the focus change run while the caller is still inside its message
        // box call; a second report of the same value would arise here.
        QApplication::processEvents();
        return 1;
    }
};

// Records what the command road is asked to do.
class RecordingHandler : public rt::Object, public QX_ICommandHandler {
public:
    QStringList calls;
    int Assess(const QString&, const QString&) override { return 0; }
    // Notes the call as "command | text" and reports it as handled without running anything.
    bool Execute(const QString& c, const QString& t) override
    {
        calls << c + QStringLiteral(" | ") + t;
        return true;
    }
};

// Works the editor as a user would: openEditor shows it, focusRow and typeKeys fill a filter row,
// answerPicker arms the reply to the next value picker, and the editor's buttons run or save the
// enquiry. Results are judged by the list windows that appeared since a snapshot taken before the
// run, by the recorded message prompts, and by the expressions in the editor's description. Editor
// and filter pointers are fetched anew after steps that may replace the window.
class EditQueryTest : public EnquiryTest {
protected:
    void SetUp() override
    {
        // The four names differ only around their third character, to expose wildcards leaking
        // into the SQL. As LIKE patterns, 50% Off would also match 500 Off, and 50_Off would also
        // match 50XOff. The menu rows further down serve the footnote and value list test.
        extraSql << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (9001, '50% Off', 'Kingsholt')")
                 << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (9002, '500 Off', 'Kingsholt')")
                 << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (9003, '50_Off', 'Kingsholt')")
                 << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (9004, '50XOff', 'Kingsholt')")
                 << QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command, Params) VALUES ('FilterNote', "
                                   "'Sub_MnuFilterTest', 10, 'FootNote', 'Customers of one city only')")
                 // The value-list rows are read by the parameter types of a command of that name.
                 << QStringLiteral("INSERT OR IGNORE INTO ZuRez_Commands (Command, Command_Desc, Type_Param1, Type_Param2) VALUES "
                                   "('ListOfValues', 'Value list of a filter', 'Variable', 'Description')")
                 << QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command, Params) VALUES ('FilterCities', "
                                   "'Sub_MnuFilterTest', 20, 'ListOfValues', 'City; get (City) @(Region=\"North\")')");
        EnquiryTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the installs below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        KGUI_ParamPrompting::Install();
        files = KGUI_EnquiryFiles::create();
        // Stands in for the save options dialog, which would wait for a user: it accepts at once
        // and hands the parameters back unchanged.
        files->setSaveOptionsDialog([](const QVector<KGUI_SaveWhatChoice::Param>& params) {
            KGUI_SaveWhatChoice choice;
            choice.OKPressed = true;
            choice.Params = params;
            return choice;
        });
        // Loading an enquiry file ends here. The road is looked up at the time of the call, so
        // whichever one is installed then opens the enquiry.
        files->setOpener([](const OP_DescriptionPtr& d, const QString& title) {
            KGUI_EnquiryRoad::Installed()->LoadQueryWithParam(d, title);
        });
        KGUI_IEnquiryFiles::Install(files);
        KGUI_ITipsWindow::Install(std::make_shared<KGUI_TipsWindow>());
    }
    // Help windows go first, then the windows in the MDI area, and only then the base TearDown.
    // screen is tested because a failed SetUp may have left it null.
    void TearDown() override
    {
        if (screen)
            for (auto* help : screen->findChildren<frmHelp*>())
                help->Unload();
        // FrameworkState is shared by the whole process, so tips left on would carry over into the
        // next test.
        FrameworkState::instance().TipsOn = false;
        // subWindowList() returns a list of its own, so unloading windows does not disturb the
        // loop. Each Unload gets its own tryRun, and windows without a handle are skipped.
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                if (auto h = KGUI_Interface::instance().HandleFor(sub->widget()))
                    rt::tryRun([&] { h->Unload(); });
        // Events queued by the unloads are handled while the screen still exists.
        QApplication::processEvents();
        KGUI_ParamPrompting::Reset();
        // The next test starts with no active window, as a fresh process does.
        QApplication::setActiveWindow(nullptr);
        EnquiryTest::TearDown();
    }

    // Picks windows by the real type of the widget inside each MDI sub-window. screen and its MDI
    // area must exist; nothing is checked here.
    template <class Form>
    QList<Form*> windows() const
    {
        QList<Form*> out;
        // A closed window may wait for its deletion: only those still shown count.
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* w = dynamic_cast<Form*>(sub->widget()); w && w->isVisible())
                out << w;
        return out;
    }
    // The list windows opened since before (the demonstration database opens its customer list at start).
    QList<frmResults*> newLists(const QList<frmResults*>& before) const
    {
        // Only addresses are compared, so before may hold windows that have closed since.
        QList<frmResults*> out;
        for (frmResults* w : windows<frmResults>())
            if (!before.contains(w))
                out << w;
        return out;
    }
    // subWindowList() is in order of creation by default, so the last one is the newest editor.
    // Null when none is visible.
    frmEditQuery* editor() const
    {
        const auto all = windows<frmEditQuery>();
        return all.isEmpty() ? nullptr : all.last();
    }
    std::shared_ptr<KGUI_EditQueryWindow> handle() const
    {
        return std::dynamic_pointer_cast<KGUI_EditQueryWindow>(KGUI_Interface::instance().HandleFor(editor()));
    }
    // Without a text it goes through the command for a new enquiry; with one it hands the parsed
    // enquiry to the road, outside parameter mode. May return null, so callers assert on it.
    frmEditQuery* openEditor(const QString& text = QString())
    {
        if (text.isEmpty())
            Commands::create()->ExecCommand(QStringLiteral("cmdNewQuery"), QString());
        else
            KGUI_IEnquiryRoad::Current()->EditQuery(enquiry(text), QStringLiteral("Customers"), false);
        // The editor is looked up only after pending work has settled, as the window may not be
        // showing when the call returns.
        settle();
        frmEditQuery* e = editor();
        if (e) {
            // Focus rules need an active window.
            QApplication::setActiveWindow(screen.get());
            QApplication::processEvents();
        }
        return e;
    }
    // Clause widgets count from 1 and tabs from 0: the filter is clause 2 on tab 1, and the data
    // clause is clause 1 on tab 0.
    static Edit_FixedClause* filterOf(frmEditQuery* e) { return dynamic_cast<Edit_FixedClause*>(e->ClauseWidget(2)); }
    static std::shared_ptr<Edit_DataClausePresenter> dataOf(frmEditQuery* e)
    {
        auto* w = dynamic_cast<Edit_DataClause*>(e->ClauseWidget(1));
        return w ? w->presenter() : nullptr;
    }
    // The user's choice in the data tab, as the control reports it.
    static void chooseData(frmEditQuery* e, const QString& enquiryText)
    {
        // The text is only a handy way to write the choice: it is parsed as a whole enquiry and
        // just its data part is used.
        const auto desc = enquiry(enquiryText);
        const auto data = dataOf(e);
        data->setDataSelected(OP_Lib::OP_FormList(desc->Data()));
        // Setting the selection is the control's side; this notification is the report a real
        // choice would send to the editor. Both are made here, in that order.
        data->Notification()->NotifyDataChanged();
    }
    // Puts the focus into row n's text box, the window made active first (focus needs it).
    void focusRow(Edit_FixedClause* filter, int n)
    {
        // The order matters: first the main window becomes active, then the editor within it, and
        // only then can the text box take the focus. Events run in between so that each change has
        // taken effect.
        QApplication::setActiveWindow(screen.get());
        if (const auto h = handle())
            h->SetFocus();
        QApplication::processEvents();
        filter->Txt(n)->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        // With everything selected, the keys that follow replace what the row held, such as the ?
        // of an open value or the text of an earlier case.
        filter->Txt(n)->selectAll();
    }
    // The events go straight to target whether or not it has the focus, and carry only text, with
    // 0 as the key code. Events run after each character, so completion can change the box between
    // two keys, as it does between the letters of "Kin".
    static void typeKeys(QWidget* target, const QString& text)
    {
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &release);
            QApplication::processEvents();
        }
    }
    // Sends a press and a release at the widget's centre, so the click passes through its mouse
    // handlers, which click() on a button would bypass. The release reports no button as still
    // held, as a real one does.
    static void mouseClick(QWidget* w)
    {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
        QApplication::processEvents();
    }
    // When the picker shows, marks the rows reading as one of want and presses OK; listed gets every row.
    void answerPicker(const QStringList& want, QStringList* listed, bool* seen)
    {
        // Call this before the click that opens the picker: the callers check seen right after the
        // click, so the answer has to come while the click is still being handled.
        testsupport::AnswerValuePicker(screen.get(), want, seen, listed);
    }
    // A column of the rows a list window shows.
    static QStringList listColumn(frmResults* list, const QString& column) { return testsupport::ListColumn(list, column); }
    static void save(QWidget* w, const QString& name)
    {
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QStringLiteral("/tmp/editquery-") + name + QStringLiteral(".png")));
    }
    // Reads the first column of each row over a connection of its own, so expected values do not
    // pass through the code under test. No rows give an empty list.
    QStringList rowsOf(const QString& sql)
    {
        QStringList out;
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        auto rs = db->OpenRecordset(sql);
        while (!rs->Eof()) {
            out << rs->Fields(0)->Value().toString();
            rs->MoveNext();
        }
        rs->Close();
        db->Close();
        return out;
    }

    std::shared_ptr<KGUI_EnquiryFiles> files;
};

// Follows one enquiry all the way: fields, filter by picker, run, save, unload the results, load
// the file, run again. The second run must show the same customers as the first, which proves that
// the file kept the filter.
TEST_F(EditQueryTest, ANewEnquiryFilteredByAPickedCityRunsSavesAndLoadsAgain)
{
    frmEditQuery* e = openEditor();
    ASSERT_TRUE(e);
    ASSERT_EQ(e->SSTab1->count(), 3);
    EXPECT_EQ(e->SSTab1->tabText(0), QStringLiteral("&Fields Displayed"));
    EXPECT_EQ(e->SSTab1->tabText(1), QStringLiteral("Filter &By"));
    EXPECT_EQ(e->SSTab1->tabText(2), QStringLiteral("&Group By"));
    EXPECT_TRUE(dataOf(e)->AllowChangeEntity);
    EXPECT_EQ(KGUI_Interface::instance().ActiveWindow()->TypeName(), QStringLiteral("frmEditQuery"));
    // The bar holds the road's buttons.
    for (const char* name : {"cmdClear", "cmdSave", "cmdOK", "cmdClose"})
        EXPECT_TRUE(e->picButtonbar->findChild<QPushButton*>(QLatin1String(name))) << name;

    // The data comes first because the filter tab offers the fields of the record type chosen
    // here.
    chooseData(e, QStringLiteral("get (Customer Details (Customer_Name, City))"));
    save(screen.get(), QStringLiteral("fields"));

    e->SSTab1->setCurrentIndex(1);
    settle();
    Edit_FixedClause* filter = filterOf(e);
    ASSERT_TRUE(filter);
    EXPECT_TRUE(clausestest::texts(filter->presenter()->availableFilters()).contains(QStringLiteral("City")));
    EXPECT_TRUE(filter->cmdFilterMore->isVisible());
    EXPECT_EQ(filter->lblHelp->text(), QStringLiteral("Press Also Filter by button to select a filter\n"));

    // "Also filter by ...": City.
    QStringList offered;
    bool seen = false;
    // Armed before the button is pressed; offered and seen are filled while the picker is up.
    answerPicker({QStringLiteral("City")}, &offered, &seen);
    filter->cmdFilterMore->click();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(offered.contains(QStringLiteral("City")));
    // Filter rows count from 1, and this one exists only because City was just picked. Its label
    // starts with "&1 ", which makes Alt+1 its shortcut.
    ASSERT_TRUE(filter->Txt(1));
    EXPECT_TRUE(filter->Lbl(1)->text().startsWith(QStringLiteral("&1 ")));

    // "S*" typed, then "...": only the matching cities are offered; one is chosen.
    focusRow(filter, 1);
    ASSERT_EQ(QApplication::focusWidget(), filter->Txt(1));
    typeKeys(filter->Txt(1), QStringLiteral("S*"));
    QStringList cities;
    // Still true from the first picker, so it must be reset or the check below would prove
    // nothing.
    seen = false;
    answerPicker({QStringLiteral("Skallholm")}, &cities, &seen);
    mouseClick(filter->cmd(1));
    ASSERT_TRUE(seen) << host.messageBox->prompts.join(" / ").toStdString();
    // The typed S* narrows the offer to the cities starting with S, and the comparison is exact,
    // so an unfiltered list would fail.
    EXPECT_EQ(cities, (QStringList{"Saltcombe Bay", "Skallholm"}));
    // The chosen value has replaced the typed pattern: the filter reads City="Skallholm", with no
    // trace of S*.
    EXPECT_EQ(clausestest::textOf(e->descript()->Fixed()->item(1)), QStringLiteral("City=\"Skallholm\""));
    save(screen.get(), QStringLiteral("filter"));
    e->SSTab1->setCurrentIndex(2);
    settle();
    save(screen.get(), QStringLiteral("groupby"));
    // Back to the filter tab, so the run starts from there and not from the tab shown only for its
    // picture.
    e->SSTab1->setCurrentIndex(1);
    settle();

    // Run: a list of those customers.
    QStringList expected = rowsOf(QStringLiteral("SELECT Customer_Name FROM Customer WHERE City = 'Skallholm'"));
    // Both sides are sorted the same way before comparing, since the order of the list window is
    // not what is tested here.
    expected.sort(Qt::CaseInsensitive);
    // If the database held no such customer, an empty list window would pass the comparison below.
    ASSERT_FALSE(expected.isEmpty());
    // The program already shows a customer list at start, so new lists are counted against this
    // snapshot.
    const QList<frmResults*> atStart = windows<frmResults>();
    e->cmdOK->click();
    settle();
    ASSERT_EQ(newLists(atStart).size(), 1) << host.messageBox->prompts.join(" / ").toStdString();
    QStringList shown = listColumn(newLists(atStart).last(), QStringLiteral("Customer_Name"));
    shown.sort(Qt::CaseInsensitive);
    EXPECT_EQ(shown, expected);
    // The editor stays open after a run.
    EXPECT_EQ(windows<frmEditQuery>().size(), 1);

    // Save writes the enquiry file.
    const QString file = dir.filePath(QStringLiteral("skallholm.enq"));
    // The file dialog takes its answer from this queue, so the path must be there before Save is
    // pressed.
    host.fileDialog->answers.enqueue({file});
    editor()->cmdSave->click();
    settle();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << host.messageBox->prompts.join(" / ").toStdString();
    const QString line = QString::fromUtf8(saved.readLine()).trimmed();
    EXPECT_TRUE(line.contains(QStringLiteral("Skallholm"))) << line.toStdString();

    // Enquiry > Load opens it in the editor again, and Run opens the same list.
    for (frmResults* list : newLists(atStart))
        KGUI_Interface::instance().HandleFor(list)->Unload();
    settle();
    // The path goes along with the command, so no dialog answer is queued this time.
    Commands::create()->ExecCommand(QStringLiteral("cmdLoad"), file);
    settle();
    frmEditQuery* loaded = editor();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(clausestest::textOf(loaded->descript()->Fixed()->item(1)), QStringLiteral("City=\"Skallholm\""));
    // A fresh snapshot: the lists of the first run are unloaded, and only what the loaded enquiry
    // opens may count.
    const QList<frmResults*> beforeLoaded = windows<frmResults>();
    loaded->cmdOK->click();
    settle();
    ASSERT_EQ(newLists(beforeLoaded).size(), 1) << host.messageBox->prompts.join(" / ").toStdString();
    shown = listColumn(newLists(beforeLoaded).last(), QStringLiteral("Customer_Name"));
    shown.sort(Qt::CaseInsensitive);
    EXPECT_EQ(shown, expected);
}

// Runs the same filter with four typed values, and each run must find exactly one of the four
// similar names added in SetUp.
TEST_F(EditQueryTest, TypedValuesReachTheSqlAsConstantsWithPercentAndUnderscoreLiteral)
{
    struct Case {
        QString typed;
        QStringList names;
    };
    // The first two are whole names. The quoted ones end in *, which does act as a wildcard:
    // "50%*" must find only 50% Off. Were its % a wildcard too, all four names starting with 50
    // would match.
    const QList<Case> cases = {
        {QStringLiteral("50% Off"), {"50% Off"}},
        {QStringLiteral("50_Off"), {"50_Off"}},
        {QStringLiteral("\"50%*\""), {"50% Off"}},
        {QStringLiteral("\"50_*\""), {"50_Off"}},
    };
    // The ? leaves the value open, and an enquiry with an open value shows the filter tab first,
    // as the check on the tab index confirms.
    frmEditQuery* e = openEditor(QStringLiteral("get (Customer Details (Customer_Name, City)) @(Customer_Name=?)"));
    ASSERT_TRUE(e);
    ASSERT_EQ(e->SSTab1->currentIndex(), 1);
    Edit_FixedClause* filter = filterOf(e);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        focusRow(filter, 1);
        typeKeys(filter->Txt(1), c.typed);
        const QList<frmResults*> before = windows<frmResults>();
        e->cmdOK->click();
        settle();
        ASSERT_EQ(newLists(before).size(), 1) << host.messageBox->prompts.join(" / ").toStdString();
        frmResults* list = newLists(before).last();
        EXPECT_EQ(listColumn(list, QStringLiteral("Customer_Name")), c.names);
        // Closes this case's list before the next one takes its snapshot.
        KGUI_Interface::instance().HandleFor(list)->Unload();
        settle();
        // The pointers are fetched again and the main window made active again, because unloading
        // a window can move the activation, and the next focusRow needs it.
        e = editor();
        filter = filterOf(e);
        QApplication::setActiveWindow(screen.get());
    }
}

TEST_F(EditQueryTest, TheFilterOfferFollowsTheRecordTypeChosenBeforeTheTabChanges)
{
    frmEditQuery* e = openEditor();
    ASSERT_TRUE(e);
    // An empty field list is enough: the record type alone decides which filters are offered.
    chooseData(e, QStringLiteral("get (Customer Details ())"));
    e->SSTab1->setCurrentIndex(1);
    settle();
    const QStringList customerOffer = clausestest::texts(filterOf(e)->presenter()->availableFilters());
    EXPECT_TRUE(customerOffer.contains(QStringLiteral("City"))) << customerOffer.join(", ").toStdString();
    e->SSTab1->setCurrentIndex(0);
    settle();
    chooseData(e, QStringLiteral("get (Product Details ())"));
    e->SSTab1->setCurrentIndex(1);
    settle();
    const QStringList productOffer = clausestest::texts(filterOf(e)->presenter()->availableFilters());
    // Product_Name alone could also appear if the new fields were merely added to the old offer.
    // This check only rules out an offer that stayed as it was.
    EXPECT_NE(productOffer, customerOffer);
    EXPECT_TRUE(productOffer.contains(QStringLiteral("Product_Name"))) << productOffer.join(", ").toStdString();
}

// Uses two rows to show two kinds of help while typing: completion of a text value, and the
// rewriting of a comparison sign.
TEST_F(EditQueryTest, TypingInARowCompletesFromTheDatabaseAndTurnsGreaterIntoAComparison)
{
    frmEditQuery* e = openEditor(QStringLiteral("get (Customer Details (Customer_Name, City)) @(City=?, Customer=?)"));
    ASSERT_TRUE(e);
    Edit_FixedClause* filter = filterOf(e);
    ASSERT_TRUE(filter && filter->Txt(2));
    focusRow(filter, 1);
    ASSERT_EQ(QApplication::focusWidget(), filter->Txt(1));
    // Focus selects the whole text: what is typed replaces it.
    EXPECT_EQ(filter->Txt(1)->selectedText(), QStringLiteral("?"));
    typeKeys(filter->Txt(1), QStringLiteral("Kin"));
    EXPECT_EQ(filter->Txt(1)->text(), QStringLiteral("Kingsholt"));
    // Three letters were typed and six were added. The added part is selected, so the next key
    // would replace it and typing can go on past the suggestion.
    EXPECT_EQ(filter->Txt(1)->selectedText(), QStringLiteral("gsholt"));

    focusRow(filter, 2);
    typeKeys(filter->Txt(2), QStringLiteral(">5"));
    // A typed > becomes >=, and the 5 then lands after it, so the rewriting must leave the cursor
    // at the end.
    EXPECT_EQ(filter->Txt(2)->text(), QStringLiteral(">=5"));
    // Leaving the row reads both values.
    e->cmdOK->setFocus();
    settle();
    // The second text reads oddly but is right: the field, an equals sign, then the value >=5. The
    // city is quoted as text, the number is not.
    EXPECT_EQ(clausestest::texts(e->descript()->Fixed()), (QStringList{"City=\"Kingsholt\"", "Customer=>=5"}))
        << host.messageBox->prompts.join(" / ").toStdString();
}

// The last argument of EditQuery turns on parameter mode, in which only the values may be changed
// and the record type is fixed.
TEST_F(EditQueryTest, InParameterModeTheRecordTypeStaysAndANewEditorReplacesTheOld)
{
    KGUI_IEnquiryRoad::Current()->EditQuery(enquiry("get (Customer Details (Customer_Name, City)) @(City=?)"),
                                            QStringLiteral("Customers"), true);
    settle();
    frmEditQuery* e = editor();
    ASSERT_TRUE(e);
    EXPECT_FALSE(dataOf(e)->AllowChangeEntity);
    EXPECT_EQ(e->SSTab1->currentIndex(), 1);
    // Only one editor at a time: a new one replaces it and may change the record type again.
    frmEditQuery* again = openEditor();
    // From here on e belongs to the replaced editor, so the checks use again.
    settle();
    EXPECT_EQ(windows<frmEditQuery>().size(), 1);
    EXPECT_TRUE(dataOf(again)->AllowChangeEntity);
}

// Two refusals in a row: a value that does not fit its field, then an enquiry with no data at all.
// Neither may open a list.
TEST_F(EditQueryTest, RunWithARefusedValueRunsNothingAndClearThenRunIsRefused)
{
    frmEditQuery* e = openEditor(QStringLiteral("get (Customer Details (Customer_Name, City)) @(Customer=?)"));
    ASSERT_TRUE(e);
    Edit_FixedClause* filter = filterOf(e);
    ASSERT_TRUE(filter && filter->Txt(1));
    focusRow(filter, 1);
    ASSERT_EQ(QApplication::focusWidget(), filter->Txt(1));
    typeKeys(filter->Txt(1), QStringLiteral("abc"));
    // Emptied just before the step under test, so the count below covers that step alone.
    host.messageBox->prompts.clear();
    const QList<frmResults*> before = windows<frmResults>();
    mouseClick(e->cmdOK);
    settle();
    // Pressing Run both leaves the row and reads the filter, two chances to refuse the same text,
    // yet the user must be told once.
    EXPECT_EQ(host.messageBox->prompts.size(), 1) << host.messageBox->prompts.join(" / ").toStdString();
    EXPECT_TRUE(newLists(before).isEmpty());
    // The user lands back in the refused row with the typed text intact, ready to correct it.
    EXPECT_EQ(QApplication::focusWidget(), filter->Txt(1));
    EXPECT_EQ(filter->Txt(1)->text(), QStringLiteral("abc"));

    host.messageBox->prompts.clear();
    e->cmdClear->click();
    settle();
    EXPECT_EQ(e->descript()->Data()->Count(), 0);
    e->cmdOK->click();
    settle();
    // Exactly one message, about the missing data: the abc refused earlier went with Clear and
    // must not be reported again.
    ASSERT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_TRUE(host.messageBox->prompts[0].contains(
        QStringLiteral("Please specify what data you want to see in the 'Fields Displayed' tab")))
        << host.messageBox->prompts[0].toStdString();
    EXPECT_TRUE(newLists(before).isEmpty());
}

// Moving the focus from inside the message box sets off the row's leaving code again while the
// first refusal is still being handled. That must not lead to a second message.
TEST_F(EditQueryTest, ARefusedValueIsReportedOnceWhileTheMessageBoxTakesTheFocus)
{
    frmEditQuery* e = openEditor(QStringLiteral("get (Customer Details (Customer_Name, City)) @(Customer=?)"));
    ASSERT_TRUE(e);
    Edit_FixedClause* filter = filterOf(e);
    auto box = std::make_shared<FocusTakingBox>();
    box->takeFocusTo = e->cmdOK;
    // The message box is shared through HostServices, so the fixture's own one is put back at the
    // end. The checks in between are all EXPECT, which do not return early, so the last line is
    // reached when one fails.
    rt::HostServices::setMessageBox(box);
    focusRow(filter, 1);
    typeKeys(filter->Txt(1), QStringLiteral("abc"));
    // Leaving the box with Tab reads it; the box refuses it once and the focus returns to the row.
    e->cmdClear->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    settle();
    EXPECT_EQ(box->prompts.size(), 1) << box->prompts.join(" / ").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), filter->Txt(1));
    EXPECT_EQ(filter->Txt(1)->text(), QStringLiteral("abc"));
    // Leaving it again reads it again.
    e->cmdClear->setFocus(Qt::TabFocusReason);
    settle();
    // The prompts are not cleared in between, so 2 means one more message for the second leaving:
    // the guard against repeats must not outlast the first.
    EXPECT_EQ(box->prompts.size(), 2);
    rt::HostServices::setMessageBox(host.messageBox);
}

// Puts a list window of the user's own next to the editor, then runs an enquiry that cannot be
// opened. One message is allowed; the set of list windows and the active editor must stay as they
// were.
TEST_F(EditQueryTest, AFailedRunLeavesTheEditorActiveAndTheUsersWindowsOpen)
{
    const QList<frmResults*> atStart = windows<frmResults>();
    KGUI_IEnquiryRoad::Current()->LoadQuery(enquiry("get (Customer Details (Customer_Name, City))"), true,
                                            QStringLiteral("Customers"), QString());
    settle();
    // Taken after the user's list has opened, so it holds that list as well as those from the
    // start.
    const QList<frmResults*> users = windows<frmResults>();
    ASSERT_EQ(newLists(atStart).size(), 1);
    // Free expressions grouped by a field open in a window that comes with the pivot handler.
    frmEditQuery* e = openEditor(QStringLiteral("get (Customer_Name, City) by City"));
    ASSERT_TRUE(e);
    host.messageBox->prompts.clear();
    e->cmdOK->click();
    settle();
    ASSERT_EQ(host.messageBox->prompts.size(), 1) << host.messageBox->prompts.join(" / ").toStdString();
    // Compares the windows themselves and their order, so closing one of them, or leaving a
    // half-opened one behind, would both fail.
    EXPECT_EQ(windows<frmResults>(), users);
    ASSERT_TRUE(editor());
    EXPECT_EQ(KGUI_Interface::instance().ActiveWindow()->TypeName(), QStringLiteral("frmEditQuery"));
}

// Checks what the editor's handle promises the rest of the program: which commands it passes on,
// that it refuses Show, and the tips it gives.
TEST_F(EditQueryTest, MenuButtonsTipsAndTheResultsContract)
{
    frmEditQuery* e = openEditor(QStringLiteral("get (Customer Details (Customer_Name, City))"));
    ASSERT_TRUE(e);
    const auto h = handle();
    ASSERT_TRUE(h);
    // A "RightClick" button hands the enquiry text to its menu item's command.
    auto recorder = std::make_shared<RecordingHandler>();
    // The installed handler is kept and put back before the first ASSERT that follows, so a
    // failure there cannot leave the recorder in place.
    const auto road = QX_LibGlobals::QX_CommandHandler();
    QX_LibGlobals::setQX_CommandHandler(recorder);
    // The prefix is cut off and the rest, cmdMailMerge, goes to the command handler with the
    // enquiry's text. The return value is false even though the command was passed on.
    EXPECT_FALSE(h->Execute(QStringLiteral("RightClickcmdMailMerge"), QString()));
    // The prefix is matched by case, so this call passes nothing on and the recorder ends with one
    // call, not two.
    EXPECT_FALSE(h->Execute(QStringLiteral("rightclickcmdMailMerge"), QString()));
    QX_LibGlobals::setQX_CommandHandler(road);
    ASSERT_EQ(recorder->calls.size(), 1);
    EXPECT_EQ(recorder->calls[0], QStringLiteral("cmdMailMerge | ") + e->descript()->toString());
    EXPECT_EQ(h->Assess(QStringLiteral("cmdPrint"), QString()), 0);

    try {
        // Must throw; getting past this line is itself recorded as a failure.
        h->Show(e->descript());
        ADD_FAILURE() << "Show must be refused";
    } catch (const rt::RuntimeError& err) {
        EXPECT_EQ(err.number(), 9878);
        EXPECT_EQ(err.description(), QStringLiteral("Show operation not supported"));
    }
    // The refused Show has left the handle with the same description object.
    EXPECT_EQ(h->descript(), e->descript());

    // The tab strip's tips, one line each, name the record type.
    struct Case {
        int tab;
        QStringList lines;
    };
    const QList<Case> cases = {
        {0, {"Fields Displayed:", "Specify which fields from Customer records you want the system to display"}},
        {1, {"Filter by:", "Use the Also filter by button to select fields by which to filter the records"}},
        {2, {"Group By:", "Customer records with the same values in the selected fields will be shown together"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        const QString rtf = e->TabTips(c.tab);
        EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1"))) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains(QStringLiteral("\\par"))) << rtf.toStdString();
        // The tips are RTF, so they are turned into HTML and read back as plain text, in which
        // each paragraph is a line of its own.
        QTextBrowser browser;
        browser.setHtml(KGUI_RtfToHtml::Convert(rtf));
        const QStringList shown = browser.toPlainText().split(QLatin1Char('\n'));
        ASSERT_GE(shown.size(), c.lines.size()) << browser.toPlainText().toStdString();
        // Only the first 30 characters of a line are compared. "Fields Displayed:" is shorter and
        // counts in full, while the line under it is checked as far as "Specify which fields from
        // Cust".
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_TRUE(shown[i].trimmed().startsWith(c.lines[i].left(30))) << shown[i].toStdString();
    }
    // The tips window shows the tab's tips while the tab strip has the focus.
    e->SSTab1->setCurrentIndex(1);
    settle();
    // The tips depend on which part of the editor has the focus, so it is moved to the tab strip
    // before GetTips is asked.
    e->SSTab1->tabBar()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(h->GetTips().contains(QStringLiteral("Filter by:")));
    // Turned on only now, so that Refresh finds the right focus; TearDown turns it off again.
    FrameworkState::instance().TipsOn = true;
    KGUI_ITipsWindow::Current()->Refresh();
    settle();
    frmHelp* help = nullptr;
    // Hidden help windows may be among the children, so only a visible one is taken.
    for (auto* f : screen->findChildren<frmHelp*>())
        if (f->isVisible())
            help = f;
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->txt()->toPlainText().contains(QStringLiteral("Also filter by"))) << help->txt()->toPlainText().toStdString();
    save(help, QStringLiteral("tips"));
}

TEST_F(EditQueryTest, SaveReportsAFileItCouldNotWriteAndACancelStaysSilent)
{
    frmEditQuery* e = openEditor(QStringLiteral("get (Customer Details (Customer_Name, City))"));
    ASSERT_TRUE(e);
    host.messageBox->prompts.clear();
    // The folder does not exist under the test's directory, so the file cannot be created and the
    // write must fail.
    host.fileDialog->answers.enqueue({dir.filePath(QStringLiteral("missing/folder/x.enq"))});
    e->cmdSave->click();
    settle();
    ASSERT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_TRUE(host.messageBox->prompts[0].contains(QStringLiteral("Path/File access error"))) << host.messageBox->prompts[0].toStdString();
    host.messageBox->prompts.clear();
    // An empty answer is how the dialog reports Cancel.
    host.fileDialog->answers.enqueue({});
    e->cmdSave->click();
    settle();
    EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(" / ").toStdString();
}

// The menu rows inserted in SetUp sit under Sub_MnuFilterTest, while the control is given the name
// MnuFilterTest. One of them supplies the footnote, the other a value list for City.
TEST_F(EditQueryTest, TheMenusSubRowsGiveTheFilterAFootNoteAndAValueList)
{
    frmEditQuery* e = openEditor(QStringLiteral("get (Customer Details (Customer_Name, City)) @(City=?, Region=?)"));
    ASSERT_TRUE(e);
    Edit_FixedClause* filter = filterOf(e);
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->txt1FootNote->text().isEmpty());
    // The properties are set by name on the control object, clause 2 again, while the results are
    // read from the widget and its presenter.
    const rt::ObjectPtr control = e->ClauseControl(2);
    rt::CallByName(control, QStringLiteral("MenuName"), rt::CallType::Let, {rt::Variant(QStringLiteral("MnuFilterTest"))});
    // Assigns the selection its own value: the rows are already built, and setting them again
    // makes them pick up the menu named just before. The menu name therefore has to come first.
    rt::CallByName(control, QStringLiteral("DataSelected"), rt::CallType::Set,
                   {rt::CallByName(control, QStringLiteral("DataSelected"), rt::CallType::Get)});
    settle();
    EXPECT_EQ(filter->txt1FootNote->text(), QStringLiteral("Customers of one city only"));
    EXPECT_TRUE(filter->txt1FootNote->isVisible());
    // The footnote sits below "Also filter by ...".
    EXPECT_LT(filter->cmdFilterMore->geometry().bottom(), filter->txt1FootNote->geometry().top());
    const auto presenter = filter->presenter();
    // In the parameter text "City; get (City) @(Region="North")" the part before the semicolon
    // names the field and the rest is its offer, so the City row must carry an enquiry that
    // mentions North.
    ASSERT_TRUE(presenter->RowValueList(1)) << "the City row takes the menu's value list";
    EXPECT_TRUE(presenter->RowValueList(1)->toString().contains(QStringLiteral("North")))
        << presenter->RowValueList(1)->toString().toStdString();
    // Row 2 is Region, which the menu does not name, so it has no value list of its own.
    EXPECT_FALSE(presenter->RowValueList(2));
    // The footnote is tall enough for its text.
    EXPECT_GE(filter->txt1FootNote->height(), filter->txt1FootNote->fontMetrics().height());
    save(screen.get(), QStringLiteral("footnote"));
}

}  // namespace
