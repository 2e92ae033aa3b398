// The home screen on the demonstration database, through the shell's main window and the real command
// road: the program opens on it, a department button opens the customer list, the quick search bar's
// letter B lists the customers whose last name begins with B, the field picker switches the search
// field, a button opens the sub-menu window, and a new database shows the welcome window once. User
// reports: a new one shows in the reports' menus by its caption and opens there, "Edit a report" takes
// it from a list of captions or by a typed caption, and the Search Field button lists the customer fields.
// Pictures of the windows go to the folder named by CB_HOME_IMAGES when it is set.
#include "home/HomeFakes.h"
#include "platform/runtime/Product.h"

#include "contacts/app/frmNewDBDone.h"
#include "contacts/app/frmQuickSearch.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "contacts/app/frmSwitchboard.h"
#include "contacts/app/frmSwitchboard2.h"
#include "contacts/records/ImpExp.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/KGUI_ClauseControls.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/views/frmSpecifyParams.h"
#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/frmSelectValues.h"
#include "framework/views/frmEditQuery.h"
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <functional>
#include "datalib/engine/QX_DataMember.h"
#include "framework/core/Commands.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_IParamPrompting.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/core/modRefreshData.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListWindow.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/frmResults.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/runtime/Locale.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"
#include "support/MainScreenSetup.h"
#include <QApplication>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <xlsxwriter.h>

using Clientbook::frmQuickSearch;
using Clientbook::frmSwitchboard;

namespace {

// The value picker: answers the field it is told.
class HomeFieldPicker : public KGUI_IParamPrompting {
public:
    // Handed back as the user's choice whatever the list holds, even a name that is not in it. A
    // test sets it before the click, because the picker is asked and answers within that click.
    QString answer;
    // One "typeName|selectType" entry per call, such as "ListOfValues|Constant". The picker does
    // not clear it, so comparing the whole list also proves how often the picker was asked.
    QStringList asked;
    QStringList offered;  // the names of the list the picker was given last
    // Stands in for a modal window by answering at once: it notes what was asked, replaces the
    // offered names with those of this list, and writes the answer into values. The caller gets
    // its choice before the method returns.
    void SelectValues(const QString& typeName, const OP_ExpressionPtr& list, rt::Variant& values, const QString& selectType) override
    {
        asked << typeName + QLatin1Char('|') + selectType;
        offered.clear();
        // Covers both a null list and a list without arguments; in either case offered stays empty
        // and the answer is still given.
        if (const OP_ExpressionsPtr items = list ? list->Arguments() : nullptr)
            for (const OP_ExpressionPtr& item : *items)
                offered << OP_Expression::textOf(item);
        values = rt::Variant(answer);
    }
};

// Base of the home screen tests. SetUp builds the main window but opens no database, so that a
// test can first write the library's ini file or pass SQL statements to openDemo. The window
// searches below start from the main window's document area.
class HomeDemoTest : public ContactsFixture {
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here; otherwise the main window would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        // Fixes the language and formats the tests compare with, instead of taking those of the
        // machine they run on.
        rt::Locale::setCurrent(rt::Locale::englishUK());
        ASSERT_TRUE(testsupport::CopyShippedPictures(program));

        screen = std::make_unique<MainScreen>();
        handle = testsupport::ShowMainScreen(*screen, app);
        picker = std::make_shared<HomeFieldPicker>();
    }
    // Takes things down in the reverse of their use: the picker, the quick search bar, the
    // session, the home screen, the main window, and then the base fixture. Each step copes with a
    // test that stopped early and never made the object.
    void TearDown() override
    {
        // The installed picker is shared by the whole process, so one left in place would answer
        // the prompts of the next test.
        KGUI_IParamPrompting::Install(nullptr);
        if (auto* bar = frmQuickSearch::Current())
            delete bar;
        // Null when a test failed before it opened a database, as when the help pages could not be
        // copied first.
        if (session)
            rt::tryRun([&] { session->CloseSession(); });
        // Events posted while the session closed are delivered while the home screen and the main
        // window still exist.
        QApplication::processEvents();
        if (auto* home = frmSwitchboard::Current())
            delete home;
        testsupport::HideMainScreen(screen, handle);
        ContactsFixture::TearDown();
    }

    // Opens a working copy of the demonstration database, named demo.mdb, with the given SQL
    // statements applied to it. What a test changes for the opening itself, such as the row that
    // decides on the welcome window, has to be passed here; a change made afterwards comes too
    // late.
    void openDemo(const QStringList& statements = {})
    {
        opensOnHomeScreen = true;
        openCopy("demo.mdb", statements, QStringLiteral("Database/VurAvazeDevu.mdb"));
        settle();
    }
    // Idle time, the home screen's timer included.
    static void settle(int ms = 0)
    {
        // The loop tests the time at its end, so settle() with 0 still makes one full pass of
        // events and requests. With 400 it repeats the passes until at least 400 ms have gone by,
        // which gives timers the time to fire.
        QElapsedTimer t;
        t.start();
        do {
            // The 20 is an upper limit in milliseconds; the call comes back sooner when no event
            // is waiting, and the loop then simply goes round again.
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            // The refresh queue is driven by hand here, after each round of events. The work a
            // click has queued, such as opening a list, gets done in this step, so a test has to
            // settle before it looks for the result.
            if (auto queue = KGUI_IRefreshQueue::Current())
                rt::tryRun([&] { queue->ProcessRequests(); });
        } while (t.elapsed() < ms);
    }
    // The result windows in the document area in the order they were made, hidden ones included.
    // The home screen is a window of the same area, but fails the cast and is left out; that is
    // why a size of 1 means one customer or report list.
    QList<frmResults*> lists() const
    {
        QList<frmResults*> out;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* l = qobject_cast<frmResults*>(sub->widget()))
                out << l;
        return out;
    }
    // From the Qt window to the framework's handle of it, through which the tests reach the record
    // count and the title. Null when the window has no handle or one of another kind.
    static std::shared_ptr<KGUI_ListWindow> listHandle(frmResults* list)
    {
        return std::dynamic_pointer_cast<KGUI_ListWindow>(KGUI_Interface::instance().HandleFor(list));
    }
    // The shipped help pages in the program folder.
    bool copyHelpPages() const
    {
        const QString shippedHelp = shipped(QStringLiteral("help/Clientbook"));
        const QString target = program + QStringLiteral("/help/Clientbook");
        // mkpath also succeeds when the folder exists already, so this fails only if the folder
        // cannot be made.
        if (!QDir().mkpath(target))
            return false;
        const QStringList pages = QDir(shippedHelp).entryList({QStringLiteral("*.html")}, QDir::Files);
        for (const QString& name : pages)
            QFile::copy(shippedHelp + QLatin1Char('/') + name, target + QLatin1Char('/') + name);
        // Tells whether the shipped folder held a page at all. An empty or missing folder gives an
        // empty list and so false, which stops the calling test at its assertion.
        return !pages.isEmpty();
    }
    // Looks a button up by its Tag, not by its position. Since it must also be visible, the result
    // is null unless the department on show has that function: a test shows department 5 before it
    // asks for SwbDxLoadCustomers and department 4 before SwbMoreReports.
    static QPushButton* button(frmSwitchboard* home, const QString& tag)
    {
        for (QPushButton* b : home->Command)
            if (b->property("Tag").toString() == tag && b->isVisible())
                return b;
        return nullptr;
    }
    // Without the environment variable this returns before it touches the window, so no test may
    // count on a side effect of it. A picture of the same name is overwritten:
    // fieldmap-prompt.png, for instance, is saved by each test that calls openFieldMaps.
    static void picture(QWidget* w, const char* name)
    {
        const QByteArray folder = qgetenv("CB_HOME_IMAGES");
        if (folder.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        w->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
    }
    // Opens a new snapshot on each call, so it sees what was stored before the call. A COUNT(*)
    // without grouping gives one row even when nothing matches, so no match reads as 0; the -1
    // stands for a query that returned no row.
    static long count(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? -1 : r->value(0).toLong();
    }

    std::unique_ptr<MainScreen> screen;
    std::shared_ptr<MainScreenHandle> handle;
    // Made for each test but active only after the test calls Install with it. The shared pointer
    // lets the test go on changing the answer and reading the lists of the object the prompting
    // uses.
    std::shared_ptr<HomeFieldPicker> picker;
};

TEST_F(HomeDemoTest, TheProgramOpensOnTheHomeScreen)
{
    openDemo();
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home) << "the AutoExec row runs ShowSwitchboard";
    // The home screen is an ordinary document window whose parent is its sub-window; activation,
    // maximizing and closing are properties of that parent, not of the form.
    auto* sub = qobject_cast<QMdiSubWindow*>(home->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(screen->mdiArea()->activeSubWindow(), sub);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_TRUE(lists().isEmpty()) << "no customer list opens by itself any more";
    EXPECT_FALSE(frmQuickSearch::Current()) << "the quick search bar is off: no hidden bar is made";

    const QStringList departments{"Filing", "Sales", "Mailings", "Analysis", "Data Exchange", "Set-up"};
    // The form's arrays are used from index 1, the list here from 0: for i = 4, Label[4] is
    // compared with departments[3], "Analysis". The demonstration database fills six departments,
    // and slots 7 to 9 exist but stay hidden.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(home->Label[i]->text(), departments[i - 1]);
        EXPECT_TRUE(home->Label[i]->isVisible()) << i;
        EXPECT_FALSE(home->Picture[i]->pixmap().isNull()) << "picture of department " << i;
    }
    for (int i = 7; i <= 9; ++i)
        EXPECT_FALSE(home->Label[i]->isVisible()) << i;
    EXPECT_EQ(home->lblTitle->text(), "Larkspur & Finch Trading");
    ASSERT_TRUE(button(home, "SwbCustList"));
    // In a Qt button text the ampersand marks the access key, so the button shows just the digit 1
    // and answers to Alt+1.
    EXPECT_EQ(button(home, "SwbCustList")->text(), "&1");
    EXPECT_TRUE(home->findChild<QFrame*>(QStringLiteral("UUU0"))) << "the heading Lists";
    // The product's name and its one licence statement, as the about box shows them.
    EXPECT_EQ(home->lblNotice->text(), rt::Product::Title() + ": customers, contacts and sales.\n" + rt::Product::Licence());

    // The close box leaves the home screen open.
    sub->close();
    // Events run before the check, so a close that takes effect only later would be noticed as
    // well.
    settle();
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(frmSwitchboard::Current(), home);
    picture(screen.get(), "home-screen.png");

    // Department 4 is Analysis. No expectation follows; this part serves the picture.
    home->Presenter().ShowDepartment(4);
    settle();
    picture(screen.get(), "home-analysis.png");
}

TEST_F(HomeDemoTest, ADepartmentButtonOpensTheCustomerList)
{
    openDemo();
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home);
    QPushButton* list = button(home, "SwbCustList");
    ASSERT_TRUE(list);
    list->click();
    // Checked before any event is processed: the click may only queue the command. If the list
    // opened within the click, the button's own handler would still be running under it.
    EXPECT_TRUE(lists().isEmpty()) << "nothing runs inside the click";
    settle(400);
    ASSERT_EQ(lists().size(), 1);
    const auto opened = listHandle(lists().first());
    ASSERT_TRUE(opened && opened->list());
    // The list has to hold the whole table, so the count also shows that the button opens it
    // without a filter.
    EXPECT_EQ(opened->list()->RecordCount(), count("SELECT COUNT(*) FROM Customer"));
}

TEST_F(HomeDemoTest, TheLoadCustomersButtonOfDataExchangeLoadsTheChosenWorkbook)
{
    openDemo();
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home);
    // Department 5 is Data Exchange. Its buttons can be found only while it is the department on
    // show.
    home->Presenter().ShowDepartment(5);
    settle();
    QPushButton* load = button(home, "SwbDxLoadCustomers");
    ASSERT_TRUE(load) << "the Data Exchange department shows its loads";
    EXPECT_TRUE(button(home, "SwbDxLoadComms"));
    EXPECT_TRUE(button(home, "SwbDxLoadSales"));
    picture(screen.get(), "home-data-exchange.png");

    // The workbook: a heading row and two customers, written as the spreadsheet program saves one.
    const QString workbook = dir.filePath("new customers.xlsx");
    {
        // The library takes the path as a plain character string, so the name is first turned into
        // the encoding the system uses for file names.
        lxw_workbook* wb = workbook_new(QFile::encodeName(workbook).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        const char* rows[3][3] = {{"Name", "City", "E-mail"},
                                  {"Harbour Lights Ltd", "Whitby", "office@harbour.example"},
                                  {"Moor Top Farm", "Hawes", "farm@moortop.example"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), rows[r][c], nullptr);
        // Nothing is on disk until the workbook is closed; closing writes the file and frees the
        // workbook with its sheet. It has to come before the load, and the block keeps both
        // pointers from being used afterwards.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    // The dialogs are answered from queues while the load runs, so the answers must be in place
    // before the click. The message box takes them in order: the 7 goes to the first question, the
    // 1 to the second.
    host.fileDialog->answers.enqueue(QStringList{workbook});
    host.messageBox->answers.enqueue(7);  // no check against stored customers
    host.messageBox->answers.enqueue(1);  // go on without the columns the sheet lacks
    // Read before the click, so that the test checks the growth by two records and does not depend
    // on how many customers the demonstration database holds.
    const long before = count("SELECT COUNT(*) FROM Customer");
    load->click();
    settle(400);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), before + 2);
    // Name and city are looked for in one row, which shows that the sheet's columns went to the
    // right fields and that its rows were not mixed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'Moor Top Farm' AND City = 'Hawes'"), 1);
    ASSERT_FALSE(host.messageBox->prompts.isEmpty());
    // The earlier prompts are the two questions answered above; the load's summary is the one
    // shown last.
    EXPECT_EQ(host.messageBox->prompts.last(),
              "2 records were processed. No data errors were detected.\r\nAll records were added as new customers.");
}

TEST_F(HomeDemoTest, TheLetterBListsTheCustomersWhoseLastNameBeginsWithB)
{
    // Written before the opening, because the program decides then whether to make the bar.
    // Without this setting there is no bar after opening, as the first test checks.
    writeLibraryIni(QStringLiteral("Clientbook"), {QStringLiteral("Quick Search Bar=On")});
    openDemo();
    frmQuickSearch* bar = frmQuickSearch::Current();
    ASSERT_TRUE(bar);
    // The 22 characters are the fixed part of the title, its last space included; the field name
    // that follows is not compared here.
    EXPECT_EQ(bar->windowTitle().left(22), "Quick Search on field ");
    picture(bar, "quick-search.png");
    // The pattern uses the database's own wildcard, the asterisk, not the percent sign of other
    // SQL dialects.
    const long expected = count("SELECT COUNT(*) FROM Customer WHERE CNLastName LIKE 'B*'");
    ASSERT_GT(expected, 0);
    // With a count above zero and below the whole table, the comparison further down can be met
    // neither by an empty list nor by an unfiltered one.
    ASSERT_LT(expected, count("SELECT COUNT(*) FROM Customer"));

    // The letters count from 0, so 1 is B.
    bar->Presenter().letter_Click(1);
    settle(100);
    ASSERT_EQ(lists().size(), 1);
    const auto found = listHandle(lists().first());
    ASSERT_TRUE(found && found->list());
    EXPECT_EQ(found->list()->RecordCount(), expected);
    EXPECT_EQ(found->TitleStr(), "Customers Found");
}

TEST_F(HomeDemoTest, TheFieldPickerSwitchesTheSearchFieldAndTypedTextFinds)
{
    openDemo();
    KGUI_IParamPrompting::Install(picker);
    // The bar is off by default, so this test brings it up by the command instead of the ini
    // setting.
    ASSERT_TRUE(exec("ShowQuickSearch"));
    frmQuickSearch* bar = frmQuickSearch::Current();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    const QString ini = state().ApplicationName;

    // The answer must be set first: the click asks the picker and takes over the field before it
    // returns, so the checks below need no settle().
    picker->answer = QStringLiteral("City");
    bar->cmdChooseField->click();
    EXPECT_EQ(picker->asked, QStringList{"ListOfValues|Constant"});
    EXPECT_EQ(bar->Presenter().SearchField(), "City");
    // The choice is also written to the library's ini file, under the application's name; the
    // file's text is printed if the line is missing.
    EXPECT_TRUE(readLibraryIni(ini).contains(QStringLiteral("Quick Search Field=City"))) << readLibraryIni(ini).toStdString();

    // The text box is bound to the search value through the framework's control object.
    const QString city = count("SELECT COUNT(*) FROM Customer") > 0
                             ? QX_LibGlobals::QX_DB()->OpenRecordset("SELECT City FROM Customer WHERE City IS NOT NULL ORDER BY Customer",
                                                                    dao::dbOpenSnapshot)->value(0).toString()
                             : QString();
    // An empty city would make the pattern a bare asterisk, which matches all rows with a city,
    // and the search would prove nothing.
    ASSERT_FALSE(city.isEmpty());
    // Three characters are enough to tell a search by beginning from one by the whole value:
    // Whitby, for example, would be searched as "Whi".
    const QString beginning = city.left(3);
    bar->cmbName->setText(beginning);
    bar->cmdFind->click();
    // setText only changes the widget. The check shows that the Find click has carried the text
    // over into the bound search value, from which the search is made.
    EXPECT_EQ(bar->Presenter().SearchValue()->Value().toString(), beginning);
    settle(100);
    ASSERT_EQ(lists().size(), 1);
    EXPECT_EQ(listHandle(lists().first())->list()->RecordCount(),
              count(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE City LIKE '%1*'").arg(beginning)));
}

// Every field the picker offers is searched by its beginning: the list holds what LIKE finds.
TEST_F(HomeDemoTest, EveryFieldThePickerOffersIsSearchedByItsBeginning)
{
    openDemo();
    KGUI_IParamPrompting::Install(picker);
    ASSERT_TRUE(exec("ShowQuickSearch"));
    frmQuickSearch* bar = frmQuickSearch::Current();
    ASSERT_TRUE(bar);
    // This first choice serves to fill the picker's list of offered names; CNLastName itself is
    // not searched at this point.
    picker->answer = QStringLiteral("CNLastName");
    bar->cmdChooseField->click();
    // A copy is needed, because each click in the loop makes the picker clear and refill its own
    // list while this one is still being walked through.
    const QStringList offered = picker->offered;
    ASSERT_GT(offered.size(), 3) << offered.join(QStringLiteral(", ")).toStdString();
    for (const QString& field : offered) {
        SCOPED_TRACE(field.toStdString());
        // The field name takes the place of each %1 in the text, so the row found is the first
        // customer with a value that is neither null nor empty in that field.
        const auto first = QX_LibGlobals::QX_DB()->OpenRecordset(
            QStringLiteral("SELECT TOP 1 %1 FROM Customer WHERE %1 IS NOT NULL AND %1 <> '' ORDER BY Customer").arg(field), dao::dbOpenSnapshot);
        // A field that no customer has filled in offers no text to search for and is passed over.
        if (first->Eof())
            continue;
        const QString beginning = first->value(0).toString().left(3);
        picker->answer = field;
        bar->cmdChooseField->click();
        ASSERT_EQ(bar->Presenter().SearchField(), field);
        bar->cmbName->setText(beginning);
        bar->cmdFind->click();
        settle(100);
        // No list is closed between the rounds, so a single one after each search also shows that
        // a new search does not leave the list of the previous field beside its own.
        ASSERT_EQ(lists().size(), 1);
        // Both texts go in with one call of arg, so a percent sign within the stored value is not
        // taken for a place marker.
        const long expected = count(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE %1 LIKE '%2*'").arg(field, beginning));
        // The beginning was taken from a stored row, so at least that customer has to match.
        EXPECT_GT(expected, 0);
        EXPECT_EQ(listHandle(lists().first())->list()->RecordCount(), expected) << beginning.toStdString();
    }
}

TEST_F(HomeDemoTest, AButtonOpensTheSubMenuWindow)
{
    openDemo();
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home);
    // The buttons change within this call, which is why the next line can look for one without a
    // settle().
    home->Presenter().ShowDepartment(4);
    QPushButton* more = button(home, "SwbMoreReports");
    ASSERT_TRUE(more);
    more->click();
    settle(400);
    auto* popup = home->Switchboard2();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->windowTitle(), "Further reports...");
    EXPECT_EQ(popup->TitleStr->text(), "Further Reports");
    ASSERT_EQ(popup->Command.size(), 4);
    // lblCommand and Command run side by side: the label at an index is the caption of the button
    // at the same index. The tests that search by caption rely on this.
    EXPECT_EQ(popup->lblCommand[0]->text(), "Possible duplicate customers");
    picture(popup, "sub-menu.png");
    // The second function of the sub-menu. Choosing it unloads the window, so popup must not be
    // used after the settle() that follows.
    popup->Command[1]->click();
    settle(100);
    EXPECT_FALSE(home->Switchboard2()) << "closed after the choice";
    ASSERT_EQ(lists().size(), 1);
}

TEST_F(HomeDemoTest, TheMenuItemEditorRenamesAUserReportAndItsSubMenuShowsTheNewName)
{
    openDemo();
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home);
    // Clicking a department's picture selects it, as ShowDepartment does, but by the road the user
    // takes.
    QTest::mouseClick(home->Picture[4], Qt::LeftButton);
    settle();
    picture(screen.get(), "home-analysis-reports.png");
    QPushButton* rows = button(home, "SwbReportRows");
    ASSERT_TRUE(rows) << "the Analysis department reaches the user reports' rows";
    QTest::mouseClick(rows, Qt::LeftButton);
    settle(400);
    ASSERT_EQ(lists().size(), 1);
    frmResults* list = lists().first();
    SSDBGridWidget* grid = list->Grid();
    // The column is found by its heading, so the test does not depend on the order of the columns;
    // -1 stays if there is none and fails the assertion after the loop.
    int caption = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Caption"))
            caption = c;
    ASSERT_GE(caption, 0);
    ASSERT_GE(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, caption).data().toString(), "Sales of a Salesperson by City") << "the demonstration's report";
    picture(screen.get(), "user-report-rows.png");

    // The caption typed over; the row is saved when the user leaves it.
    const QModelIndex at = grid->model()->index(0, caption);
    // visualRect gives the cell in coordinates of the viewport, so the click goes to the viewport
    // and not to the grid.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
    settle();
    // This keystroke only opens the editor. Its letter is selected by selectAll below and replaced
    // by the new caption.
    QTest::keyClicks(grid, "S");
    // Qt's item views make a cell's editor a child of the viewport, and it exists only while the
    // cell is being edited. The pointer is not used after the row is left.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor) << "typing opens the cell's editor";
    editor->selectAll();
    QTest::keyClicks(editor, "Sales by Town");
    QTest::keyClick(editor, Qt::Key_Down);
    settle(200);
    picture(screen.get(), "user-report-renamed.png");
    // No message box may appear on saving. Comparing with an empty list, rather than asking
    // whether it is empty, prints the messages if there are some.
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    // One query for the whole row: the title has followed the caption, while the menu and the mark
    // of a user report are still there. Without those two the report would drop out of the
    // sub-menu checked next.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem = 'MnuReportCustomer001' AND Caption = 'Sales by Town' "
                    "AND Title = 'Sales by Town' AND Menu = 'Menu_Dynamic_Database' AND IsUserReport = 1"),
              1);

    // The department's sub-menu of the user reports shows the report under its new name.
    QTest::mouseClick(home->Picture[4], Qt::LeftButton);
    settle();
    QPushButton* mine = button(home, "Dynamic_Database");
    ASSERT_TRUE(mine);
    QTest::mouseClick(mine, Qt::LeftButton);
    settle(400);
    auto* popup = home->Switchboard2();
    ASSERT_TRUE(popup);
    QStringList shown;
    // The window may have more labels than functions to show, so hidden ones are left out of the
    // comparison.
    for (QLabel* l : popup->lblCommand)
        if (l->isVisible())
            shown << l->text();
    EXPECT_EQ(shown, QStringList{"Sales by Town"});
    picture(popup, "my-reports.png");
}

TEST_F(HomeDemoTest, ANewDatabaseShowsTheWelcomeOnce)
{
    // The missing UsedDB row is what makes the demonstration database count as new; the program
    // puts the row back with the value Yes, as checked below.
    openDemo({QStringLiteral("DELETE FROM ZuRez_Parameters WHERE ParamName='UsedDB'")});
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home);
    Clientbook::frmNewDBDone* welcome = home->Welcome();
    ASSERT_TRUE(welcome);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_EQ(welcome->windowTitle(), "Welcome to your new database!");
    // The functions as this home screen shows them.
    EXPECT_EQ(welcome->Label2->text(), "To change the set of fields in your database, use the Set-up department, function "
                                       "\"Fields, duplicates and exports...\", then \"Fields\".");
    EXPECT_EQ(welcome->lblEnter->text(), "To enter the data manually, use the Filing department, function \"List of customers\", "
                                         "and type a new row at the end of the list.");
    EXPECT_EQ(welcome->lblLoad->text(), "To load the data from existing databases and programs, use the Data Exchange department.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Parameters WHERE ParamName='UsedDB' AND ParamValue='Yes'"), 1);
    picture(welcome, "welcome.png");
    // A click on a button unloads the welcome window.
    button(home, "SwbCustList")->click();
    // The welcome window goes only once the events have run, so welcome must not be used from here
    // on; the home screen is asked again instead.
    settle();
    EXPECT_FALSE(home->Welcome());
    // The home screen again: no second welcome.
    ASSERT_TRUE(exec("ShowSwitchboard"));
    // The row stored at the first showing keeps the welcome from coming back when the command runs
    // a second time.
    settle();
    EXPECT_FALSE(home->Welcome());
}

TEST_F(HomeDemoTest, TheWelcomeAndTheHelpPagesSpeakTheLanguageOfTheTranslationTable)
{
    // The table is keyed by the original text and has a column named after the language, so the
    // Language parameter picks the German column. Everything goes in at the opening because the
    // welcome window takes its texts when it is made.
    openDemo({QStringLiteral("DELETE FROM ZuRez_Parameters WHERE ParamName='UsedDB'"),
              QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = 'German' WHERE ParamName = 'Language'"),
              QStringLiteral("INSERT INTO ZuRez_Translations (NativeLang, German) VALUES "
                             "('Welcome to your new database!', 'Willkommen in Ihrer neuen Datenbank!'), "
                             "('To load the data from existing databases and programs, use the Data Exchange department.', "
                             "'Daten aus anderen Programmen laden Sie in der Abteilung Datenaustausch.'), "
                             "('The home screen', 'Der Startbildschirm'), ('Keys', 'Tasten')")});
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home);
    Clientbook::frmNewDBDone* welcome = home->Welcome();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->windowTitle(), "Willkommen in Ihrer neuen Datenbank!");
    EXPECT_EQ(welcome->lblLoad->text(), "Daten aus anderen Programmen laden Sie in der Abteilung Datenaustausch.");
    // A text the table does not hold stays as it is.
    EXPECT_TRUE(welcome->lblEnter->text().startsWith("To enter the data manually")) << welcome->lblEnter->text().toStdString();
    picture(welcome, "welcome-german.png");

    // The help page opened is a copy with the table's texts; the links stay among the copies.
    ASSERT_TRUE(copyHelpPages());
    // Drops what was opened before, so that the size of 1 below counts this command alone.
    host.desktopOpen->opened.clear();
    ASSERT_TRUE(exec("HelpContext", "1"));
    ASSERT_EQ(host.desktopOpen->opened.size(), 1);
    const QString opened = host.desktopOpen->opened.first();
    // Translated pages go to a folder named after the language; in the untranslated test that
    // follows, the pages are opened straight from the program's help folder.
    EXPECT_TRUE(opened.endsWith("/German/Clientbook/1.html")) << opened.toStdString();
    QFile page(opened);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains("<title>Der Startbildschirm</title>") && html.contains("<h2>Tasten</h2>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<a href=\"2.html\">Filing</a>"));
    // The link is relative, so it leads to a page in the same folder. The neighbouring page has to
    // be there as a copy too, although only page 1 was asked for.
    EXPECT_TRUE(QFile::exists(QFileInfo(opened).dir().filePath("2.html")));
}

TEST_F(HomeDemoTest, HelpButtonsAndF1OpenThePageOfTheCommandAndOfTheActiveWindow)
{
    ASSERT_TRUE(copyHelpPages());
    openDemo();
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home);
    home->Presenter().ShowDepartment(1);
    settle();
    QPushButton* list = button(home, "SwbCustList");
    ASSERT_TRUE(list);
    // A function's button and its help button are tied together by the Index property: the value
    // leads to the matching entry of cmdHelp. The size is checked before it is used.
    const int index = list->property("Index").toInt();
    ASSERT_LT(index, home->cmdHelp.size());
    QPushButton* help = home->cmdHelp[index];
    EXPECT_TRUE(help->isVisible());
    picture(home, "home-help-buttons.png");
    host.desktopOpen->opened.clear();
    QTest::mouseClick(help, Qt::LeftButton);
    settle();
    // Without a translation the shipped page itself is opened. Page 10 belongs to the customer
    // list, so the help button here and the active list window below lead to the same file.
    EXPECT_EQ(host.desktopOpen->opened, QStringList{program + "/help/Clientbook/10.html"});

    // The list it opens, in front: F1 gives the list window's page, as the Help menu's first row does.
    QTest::mouseClick(list, Qt::LeftButton);
    settle(300);
    ASSERT_EQ(lists().size(), 1);
    auto* topic = screen->findChild<QAction*>("cmdHelpTopic");
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->shortcut(), QKeySequence(Qt::Key_F1));
    host.desktopOpen->opened.clear();
    // Triggering the action avoids sending a real F1, which would depend on the window having the
    // keyboard focus. The key itself is checked by the shortcut above.
    topic->trigger();
    settle();
    EXPECT_EQ(host.desktopOpen->opened, QStringList{program + "/help/Clientbook/10.html"});
}

// The set-up windows the departments reach, with the real parameter window and the import library's
// record sources: Set-up > Field maps asks for a map and lists the fields of its entities, external
// columns typed into the grid are saved row by row and feed a load.
class HomeFieldMapsTest : public HomeDemoTest {
protected:
    // Sets up the real prompting in place of the answering picker and then opens the demonstration
    // database, so the tests of this class and of those derived from it do not call openDemo
    // themselves.
    void SetUp() override
    {
        HomeDemoTest::SetUp();
        if (HasFatalFailure())
            return;
        // The test program runs its tests in one process, and the library's registration must not
        // be repeated there. The static flag is shared by all fixtures that come through this
        // SetUp.
        static bool registered = false;
        if (!registered) {
            registered = true;
            RunRegistrationEntryOf("libZant_Import.so");
        }
        KGUI_ClauseControls::Register(rt::ComponentRegistry::instance());
        KGUI_ParamPrompting::Install();
        // The last import source outlives a test. It is forgotten before and after, so that
        // LoadFromLastSource cannot pick up a file from another test.
        Clientbook::ImpExp::ForgetSource();
        openDemo();
    }
    void TearDown() override
    {
        Clientbook::ImpExp::ForgetSource();
        // The windows are unloaded through their handles while the session is still open; the base
        // TearDown closes it. subWindowList returns a copy, so windows may go away during the
        // loop.
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto h = KGUI_Interface::instance().HandleFor(sub->widget()))
                rt::tryRun([&] { h->Unload(); });
        QApplication::processEvents();
        // Undoes the Install of SetUp once the windows that may use the prompting are gone.
        KGUI_ParamPrompting::Reset();
        HomeDemoTest::TearDown();
    }
    // Tells the result windows apart by the menu item that opened them. The mapping screen reached
    // from the home screen is SwbFieldMaps, the one a load brings up is MnuDisplayFieldMap, and
    // both can be open at once.
    frmResults* listOf(const char* menuItem) const
    {
        for (frmResults* l : lists())
            if (l->isVisible() && l->MenuName() == QLatin1String(menuItem))
                return l;
        return nullptr;
    }
    // A click as a hand makes it: the press, the events it lets through (the text box left reads its
    // value), the release.
    static void press(QWidget* w)
    {
        // Press and release are sent apart because a text box hands over its value when it loses
        // the focus. In a single mouseClick, the button could act before the events in between had
        // run.
        QTest::mousePress(w, Qt::LeftButton);
        settle();
        QTest::mouseRelease(w, Qt::LeftButton);
        settle(200);
    }
    // Set-up > Fields, duplicates and exports... > Field maps, the map's name typed into the prompt and
    // Run: the mapping screen.
    frmResults* openFieldMaps(const QString& map)
    {
        // Failures are noted with EXPECT and a null return, since the ASSERT macros cannot be used
        // in a function that returns a value. Callers have to assert on the result.
        frmSwitchboard* home = frmSwitchboard::Current();
        if (!home)
            return nullptr;
        QTest::mouseClick(home->Picture[6], Qt::LeftButton);
        settle();
        QPushButton* more = button(home, "SwbSetupMore");
        EXPECT_TRUE(more) << "the Set-up department's sub-menu";
        if (!more)
            return nullptr;
        QTest::mouseClick(more, Qt::LeftButton);
        settle(400);
        Clientbook::frmSwitchboard2* popup = home->Switchboard2();
        QPushButton* maps = nullptr;
        // The condition also covers a sub-menu that did not open: the loop is skipped, maps stays
        // null, and the method returns before popup is used.
        for (int i = 0; popup && i < popup->lblCommand.size(); ++i)
            if (popup->lblCommand[i]->text() == QStringLiteral("Field maps"))
                maps = popup->Command[i];
        EXPECT_TRUE(maps);
        if (!maps)
            return nullptr;
        picture(popup, "setup-more.png");
        QTest::mouseClick(maps, Qt::LeftButton);
        settle(400);
        frmSpecifyParams* f = nullptr;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* p = dynamic_cast<frmSpecifyParams*>(sub->widget()); p && p->isVisible())
                f = p;
        EXPECT_TRUE(f) << "the prompt for the map: " << host.messageBox->prompts.join('|').toStdString();
        // The filter for the map is control 2 of this prompt, whereas filterOf, for the report
        // prompt, takes control 1. The control comes as a handle; its qObject is the widget behind
        // it.
        const auto control = f ? std::dynamic_pointer_cast<KGUI_Window>(f->Control(2)) : nullptr;
        auto* filter = control ? dynamic_cast<Edit_FixedClause*>(control->qObject()) : nullptr;
        EXPECT_TRUE(filter) << "the prompt's filter of the map";
        if (!filter)
            return nullptr;
        QTest::mouseClick(filter->Txt(1), Qt::LeftButton);
        // Select all, so that the typed name replaces whatever the prompt has filled in.
        QTest::keyClick(filter->Txt(1), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(filter->Txt(1), map);
        picture(screen.get(), "fieldmap-prompt.png");
        // The full press with its events in between is needed here, because the map's name was
        // typed just before and must be read before Run acts.
        press(f->cmdOK);
        return listOf("SwbFieldMaps");
    }
    // Returns the first column with that heading, or -1. It looks at the heading as shown, so a
    // translated or renamed heading would no longer be found.
    static int column(frmResults* list, const QString& caption)
    {
        const QAbstractItemModel* model = list->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        return -1;
    }
    // The rows of the mapping screen as "entity.field".
    static QStringList screenRows(frmResults* list)
    {
        // One entry per model row, in the model's order. cell and typeExternal use the position in
        // this list as the row number in the grid, so no row may be skipped or sorted here.
        QStringList out;
        const QAbstractItemModel* model = list->Grid()->model();
        const int entity = column(list, QStringLiteral("Entity"));
        const int field = column(list, QStringLiteral("Field"));
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, entity).data().toString() + QLatin1Char('.') + model->index(r, field).data().toString();
        return out;
    }
    static QString cell(frmResults* list, const QString& entityField, const QString& caption)
    {
        const int row = screenRows(list).indexOf(entityField);
        // The marker keeps a missing row apart from an empty cell; an empty external field is a
        // valid result that the tests also check for.
        return row < 0 ? QStringLiteral("<no row>") : list->Grid()->model()->index(row, column(list, caption)).data().toString();
    }
    // Types text into the external column of a row (replacing what it holds) and leaves the row for the
    // next one, which saves it.
    static void typeExternal(frmResults* list, const QString& entityField, const QString& text)
    {
        // The assertions in this helper end the helper and not the test, which goes on with its
        // own checks.
        SSDBGridWidget* grid = list->Grid();
        const int row = screenRows(list).indexOf(entityField);
        ASSERT_GE(row, 0) << entityField.toStdString();
        const QModelIndex at = grid->model()->index(row, column(list, QStringLiteral("External Field")));
        // The cell may lie outside the visible part of the grid; it has to be scrolled in before
        // its rectangle can serve as the place to click.
        grid->scrollTo(at);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        settle();
        // The first character opens the editor; it is then selected and typed over with the full
        // text, so "Town" does not become "TTown".
        QTest::keyClicks(grid, text.left(1));
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor) << "typing opens the cell's editor";
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // Moving to another row is what saves the edit. The last row has none below it, so the one
        // above is taken: of 30 rows, row 29 is left for row 28. The Field column is clicked so
        // that no second external field is touched.
        const QModelIndex next = grid->model()->index(row + 1 < grid->model()->rowCount() ? row + 1 : row - 1,
                                                      column(list, QStringLiteral("Field")));
        grid->scrollTo(next);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(next).center());
        settle(100);
    }
};

TEST_F(HomeFieldMapsTest, EditingTheCityOfOneMapLeavesTheSameFieldOfAnotherMap)
{
    frmResults* list = openFieldMaps(QStringLiteral("Customers"));
    ASSERT_TRUE(list) << host.messageBox->prompts.join('|').toStdString();
    EXPECT_EQ(cell(list, QStringLiteral("Customer.City"), QStringLiteral("Field Map")), QStringLiteral("Customers"));
    // Both maps start with City as the external name, so the queries below can tell a change to
    // this map from one to the field in general.
    EXPECT_EQ(cell(list, QStringLiteral("Customer.City"), QStringLiteral("External Field")), QStringLiteral("City"));
    picture(screen.get(), "fieldmap-customers.png");

    typeExternal(list, QStringLiteral("Customer.City"), QStringLiteral("Town"));
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='Customers' AND Field='City' AND ExtField='Town'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='email' AND Field='City' AND ExtField='City'"), 1)
        << "the enquiry e-mails' label stays";
    // The other map keeps its seven rows: none was added or removed by the edit.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='email'"), 7);
    picture(screen.get(), "fieldmap-customers-town.png");
}

TEST_F(HomeFieldMapsTest, ANewMapFilledOnScreenLoadsATextFilesContacts)
{
    frmResults* list = openFieldMaps(QStringLiteral("Contacts"));
    ASSERT_TRUE(list) << host.messageBox->prompts.join('|').toStdString();
    // The designed fields of the main entity, then of the entities that refer to it, none mapped yet.
    const QStringList rows = screenRows(list);
    // One row for each designed field of the five entities. The expected number comes from the
    // table, so added fields do not break the check.
    EXPECT_EQ(rows.size(), count("SELECT COUNT(*) FROM SetFields WHERE Entity IN "
                                 "('Customer', 'Contact', 'Communication', 'Sale', 'Equipment')"));
    for (const char* row : {"Customer.Customer_Name", "Customer.HPhone", "Contact.Contact_Name", "Communication.Subject"})
        EXPECT_TRUE(rows.contains(QLatin1String(row))) << row;
    EXPECT_LT(rows.indexOf("Customer.Region"), rows.indexOf("Contact.Contact_Name")) << "parents first";
    EXPECT_EQ(cell(list, QStringLiteral("Customer.City"), QStringLiteral("External Field")), QString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='Contacts'"), 0) << "listing stores nothing";
    picture(screen.get(), "fieldmap-contacts-new.png");

    // A file of the people to import, one row per person, two of them of one firm.
    const QString file = dir.filePath(QStringLiteral("people.csv"));
    {
        // The file object lives only in this block; its end closes the file and writes out the
        // buffer before the load reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Firm,Town,Telephone,Person\r\n"
                                   "Orchard Lane Dairy,Kendal,01539 000001,Ann Orchard\r\n"
                                   "Orchard Lane Dairy,Kendal,01539 000001,Bill Orchard\r\n"
                "Moss Side Forge,Ulverston,01229 000002,Cara Moss\r\n");
    }
    // The text handed over has two bracketed groups: the file's path in quotes, then the named
    // settings. The map's name must be the one chosen above.
    QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("FieldMapFromText"),
                                                QStringLiteral("(\"") + file + QStringLiteral("\"), (Map=\"Contacts\", TxtDelimiter=2, firstRowHeadings=True)"));
    settle(200);
    // Asked for by its own menu item, because the mapping screen opened at the start is a
    // different window.
    frmResults* screenOfLoad = listOf("MnuDisplayFieldMap");
    ASSERT_TRUE(screenOfLoad) << host.messageBox->prompts.join('|').toStdString();
    typeExternal(screenOfLoad, QStringLiteral("Customer.Customer_Name"), QStringLiteral("Firm"));
    typeExternal(screenOfLoad, QStringLiteral("Customer.City"), QStringLiteral("Town"));
    typeExternal(screenOfLoad, QStringLiteral("Customer.Phone"), QStringLiteral("Telephone"));
    typeExternal(screenOfLoad, QStringLiteral("Contact.Contact_Name"), QStringLiteral("Person"));
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    // Four fields were given a column, and four rows are stored: the fields left blank add nothing
    // to the table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='Contacts'"), 4);
    EXPECT_EQ(cell(screenOfLoad, QStringLiteral("Contact.Contact_Name"), QStringLiteral("External Field")), QStringLiteral("Person"));
    picture(screen.get(), "fieldmap-contacts-filled.png");

    const long customers = count("SELECT COUNT(*) FROM Customer");
    // No file is named here. The command goes back to the source given with FieldMapFromText and
    // uses the map as it has been saved in the meantime.
    QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("LoadFromLastSource"), QString());
    settle(200);
    // value(0) gives an empty text when there was no message, so a missing one fails the
    // comparison without reading past the end of the list.
    EXPECT_EQ(host.messageBox->prompts.value(0), QStringLiteral("Processed 3 records, encountered no errors"));
    // Three rows but two firms: the two rows of Orchard Lane Dairy must end in one customer, so
    // the table grows by 2 and not by 3.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), customers + 2);
    // Both people of the shared firm are found through the join, so the second row added a contact
    // to the customer of the first one. This count alone would not notice a customer stored twice;
    // the one above does.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contact c INNER JOIN Customer m ON m.Customer = c.Customer "
                    "WHERE m.Customer_Name = 'Orchard Lane Dairy' AND m.City = 'Kendal' AND c.Contact_Name IN ('Ann Orchard', 'Bill Orchard')"),
              2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contact c INNER JOIN Customer m ON m.Customer = c.Customer "
                    "WHERE m.Customer_Name = 'Moss Side Forge' AND m.Phone = '01229 000002' AND c.Contact_Name = 'Cara Moss'"),
              1);
}

}  // namespace

// User reports through the home screen and the real windows: a report saved in the modal enquiry
// editor shows in the reports' menus by its caption and opens from there; "Edit a report" picks a
// report from a list of the reports' captions or takes a typed caption.
class HomeReportsTest : public HomeFieldMapsTest {
protected:
    void SetUp() override
    {
        HomeFieldMapsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Comes after the base SetUp, so the database is already open when the enquiry library is
        // installed.
        KGUI_EnquiryLibrary::Install();
    }
    void TearDown() override
    {
        // Editors that are windows of their own are closed here; those within the document area
        // are unloaded by the base TearDown.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<frmEditQuery*>(w))
                e->close();
        HomeFieldMapsTest::TearDown();
    }
    // Runs step once a visible top-level window of the class shows (inside the modal loop that shows it).
    template <class Window>
    static void whenShown(QTimer& poll, std::function<void(Window*)> step)
    {
        // A modal window keeps the click that opens it from returning, so the step has to come
        // from a timer running in that window's own event loop. Call this before the click, and
        // let the step close the window, or the test would hang. The timer is captured by
        // reference and has to stay alive until then.
        QObject::connect(&poll, &QTimer::timeout, [&poll, step] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* found = dynamic_cast<Window*>(w); found && found->isVisible()) {
                    // Stopped before the step runs, since the step may start event processing of
                    // its own, in which the timer would fire again and repeat it.
                    poll.stop();
                    step(found);
                    // The step may have destroyed windows, so the list of widgets is not looked at
                    // again.
                    return;
                }
        });
        poll.start(20);
    }
    // The Analysis department's button of the menu row.
    QPushButton* analysisButton(const char* tag)
    {
        frmSwitchboard* home = frmSwitchboard::Current();
        if (!home)
            return nullptr;
        // Selects the department anew on each call, so the result does not depend on which one the
        // test left on show.
        QTest::mouseClick(home->Picture[4], Qt::LeftButton);
        settle();
        return button(home, QLatin1String(tag));
    }
    // The captions of the sub-menu window, after "Run a report...".
    QStringList myReports()
    {
        QPushButton* run = analysisButton("Dynamic_Database");
        // A text in place of the captions, so that a failed comparison says what was missing. The
        // sub-menu window is left open for the caller to use.
        if (!run)
            return {QStringLiteral("<no button>")};
        QTest::mouseClick(run, Qt::LeftButton);
        settle(400);
        QStringList shown;
        if (auto* popup = frmSwitchboard::Current()->Switchboard2())
            for (QLabel* l : popup->lblCommand)
                if (l->isVisible())
                    shown << l->text();
        return shown;
    }
    static frmEditQuery* editor()
    {
        // Searches all widgets and not just top-level ones, because the editor may also sit inside
        // a document window.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* e = dynamic_cast<frmEditQuery*>(w); e && e->isVisible())
                return e;
        return nullptr;
    }
    // The open parameter window and its filter control.
    frmSpecifyParams* paramWindow() const
    {
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* p = dynamic_cast<frmSpecifyParams*>(sub->widget()); p && p->isVisible())
                return p;
        return nullptr;
    }
    // A report asks for its filters: Run with none.
    void runPrompted()
    {
        frmSpecifyParams* f = paramWindow();
        ASSERT_TRUE(f) << "the report's prompt";
        picture(screen.get(), "my-report-prompt.png");
        // A failed assertion above ends only this helper; the callers check afterwards how many
        // lists are open.
        press(f->cmdOK);
        settle(400);
    }
    // Closes the windows of the document area but the home screen.
    void closeWindows()
    {
        // The home screen stays, as the next step of a test starts from it again.
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (!qobject_cast<frmSwitchboard*>(sub->widget()))
                sub->close();
        settle();
    }
    static Edit_FixedClause* filterOf(frmSpecifyParams* f)
    {
        // Accepts null and passes null on, so a caller needs to assert on the result alone.
        const auto control = f ? std::dynamic_pointer_cast<KGUI_Window>(f->Control(1)) : nullptr;
        return control ? dynamic_cast<Edit_FixedClause*>(control->qObject()) : nullptr;
    }
};

TEST_F(HomeReportsTest, ANewReportShowsInTheReportsMenusByItsCaptionAndOpensFromThere)
{
    QPushButton* add = analysisButton("SwbReportAdd");
    ASSERT_TRUE(add);
    QTimer poll;
    bool saved = false;
    whenShown<QDialog>(poll, [&](QDialog* d) {
        // The poll has already stopped when this runs. If another dialog shows up first, the wait
        // is over, saved stays false, and the assertion after the click reports it.
        if (d->objectName() != QLatin1String("EditQueryModal"))
            return;
        picture(d, "report-new-editor.png");
        if (auto* save = d->findChild<QPushButton*>(QStringLiteral("cmdModalSave"))) {
            saved = true;
            save->click();
        }
    });
    // Queued before the click, since the program asks for the report's name while it carries out
    // the command.
    host.inputBox->answers.enqueue(QStringLiteral("Customers near me"));
    QTest::mouseClick(add, Qt::LeftButton);
    settle(600);
    ASSERT_TRUE(saved) << "the enquiry editor was shown: " << host.messageBox->prompts.join('|').toStdString();
    EXPECT_EQ(host.inputBox->prompts, QStringList{"How would you like to call your report ?"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem = 'MnuReportCustomer011' AND Menu = 'Menu_Dynamic_Database' "
                    "AND Caption = 'Customers near me' AND IsUserReport = 1"),
              1);

    // The home screen's reports: "Run a report..." lists it by its caption, and it opens from there.
    const QStringList shown = myReports();
    EXPECT_TRUE(shown.contains("Customers near me")) << shown.join('|').toStdString();
    auto* popup = frmSwitchboard::Current()->Switchboard2();
    ASSERT_TRUE(popup);
    picture(popup, "my-reports-new.png");
    // Found by caption, as a user would; the index of the label then gives the button beside it.
    QPushButton* mine = nullptr;
    for (int i = 0; i < popup->lblCommand.size(); ++i)
        if (popup->lblCommand[i]->text() == QStringLiteral("Customers near me"))
            mine = popup->Command[i];
    ASSERT_TRUE(mine);
    QTest::mouseClick(mine, Qt::LeftButton);
    settle(400);
    runPrompted();
    picture(screen.get(), "my-report-opened.png");
    ASSERT_EQ(lists().size(), 1) << host.messageBox->prompts.join('|').toStdString();
    EXPECT_GT(listHandle(lists().first())->list()->RecordCount(), 0);
    // Clears the document area, so that the single list counted at the end can only be the one
    // opened from the Reports menu.
    closeWindows();

    // The main window's Reports menu lists it by its caption too.
    QMenu* reports = screen->menuNamed(QStringLiteral("Menu_Dynamic_Reports"));
    ASSERT_TRUE(reports);
    QAction* item = nullptr;
    // The ampersand of the access key is removed before comparing. text() returns a copy, so the
    // menu item itself is not changed.
    for (QAction* a : reports->actions())
        if (a->isVisible() && a->text().remove(QLatin1Char('&')) == QStringLiteral("Customers near me"))
            item = a;
    ASSERT_TRUE(item) << "in the Reports menu";
    // Unlike exec, popup returns at once. The menu is shown for the picture and hidden again; the
    // item is then triggered directly.
    reports->popup(screen->mapToGlobal(QPoint(0, 0)));
    settle();
    picture(reports, "reports-menu.png");
    reports->hide();
    item->trigger();
    settle(400);
    runPrompted();
    EXPECT_EQ(lists().size(), 1) << host.messageBox->prompts.join('|').toStdString();
}

TEST_F(HomeReportsTest, EditAReportPicksTheReportByItsCaptionOrTakesATypedCaption)
{
    struct Case {
        const char* how;
        bool typed;
    };
    // Both rounds run in one test on the same database, so each ends by closing its windows and
    // clearing the messages for the next.
    for (const Case& c : {Case{"picked", false}, Case{"typed", true}}) {
        SCOPED_TRACE(c.how);
        QPushButton* edit = analysisButton("SwbReportEdit");
        ASSERT_TRUE(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        settle(400);
        frmSpecifyParams* f = paramWindow();
        ASSERT_TRUE(f) << host.messageBox->prompts.join('|').toStdString();
        Edit_FixedClause* filter = filterOf(f);
        ASSERT_TRUE(filter);
        if (c.typed) {
            QTest::mouseClick(filter->Txt(1), Qt::LeftButton);
            QTest::keyClick(filter->Txt(1), Qt::Key_A, Qt::ControlModifier);
            // Typed in small letters on purpose: the stored caption is "Sales of a Salesperson by
            // City", so the report must be found whatever the case of the letters.
            QTest::keyClicks(filter->Txt(1), "sales of a salesperson by city");
        } else {
            ASSERT_TRUE(filter->cmd(1) && filter->cmd(1)->isVisible()) << "the row has a value list";
            QStringList offered;
            QTimer poll;
            // Set up before the click that opens the picker. Each way out of the step closes the
            // window, by OK or by Cancel, because the click returns only after that.
            whenShown<frmSelectValues>(poll, [&](frmSelectValues* picker) {
                auto* lov = dynamic_cast<Edit_ListOfValues*>(picker->Ctl1());
                SSDBGridWidget* grid = lov ? lov->LstFrom() : nullptr;
                if (!grid) {
                    picker->CommandCancel_Click();
                    return;
                }
                const QAbstractItemModel* model = grid->model();
                int row = -1;
                for (int r = 0; r < model->rowCount(); ++r) {
                    // All cells of a row are gathered, so the caption is found in whichever column
                    // it stands; the joined text serves the checks and the failure messages.
                    QStringList cells;
                    for (int col = 0; col < model->columnCount(); ++col)
                        cells << model->index(r, col).data().toString();
                    offered << cells.join(QLatin1Char('/'));
                    if (cells.contains(QStringLiteral("Sales of a Salesperson by City")))
                        row = r;
                }
                picture(picker, "report-caption-picker.png");
                if (row < 0) {
                    picker->CommandCancel_Click();
                    return;
                }
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(row, 1)).center());
                QTest::mouseClick(picker->CommandOK, Qt::LeftButton);
                // An OK that was refused would leave the modal window open and the test waiting.
                // ADD_FAILURE records this without leaving the step, so that Cancel can still
                // close it.
                if (picker->isVisible()) {
                    ADD_FAILURE() << "OK left the picker open: " << host.messageBox->prompts.join('|').toStdString();
                    picker->CommandCancel_Click();
                }
            });
            QTest::mouseClick(filter->cmd(1), Qt::LeftButton);
            settle(200);
            // filter keeps the entries that contain the text, so a size of 1 means the report is
            // listed exactly once.
            EXPECT_EQ(offered.filter("Sales of a Salesperson by City").size(), 1) << offered.join('|').toStdString();
            EXPECT_TRUE(offered.join('|').contains("Sales of a Salesperson by City")) << offered.join('|').toStdString();
            EXPECT_FALSE(offered.join('|').contains("Edit a report")) << "only user reports";
        }
        picture(screen.get(), c.typed ? "report-edit-typed.png" : "report-edit-picked.png");
        press(f->cmdOK);
        settle(400);
        EXPECT_FALSE(host.messageBox->prompts.join('|').contains("Report not found")) << host.messageBox->prompts.join('|').toStdString();
        frmEditQuery* form = editor();
        ASSERT_TRUE(form) << "the report opens for editing: " << host.messageBox->prompts.join('|').toStdString();
        ASSERT_TRUE(form->descript());
        // The editor has to hold the chosen report's own enquiry: two totals, an open salesperson
        // filter and a grouping by city. An empty editor would pass the checks before this one.
        EXPECT_EQ(form->descript()->toString(), "get (Num_Sale, Ttl_Amount) @(Salesperson=?) by (City)");
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem = 'CusReport_Save' AND Title = 'Sales of a Salesperson by City'"), 1);
        picture(screen.get(), "report-edit-open.png");
        closeWindows();
        // Otherwise the second round would search the messages of the first for "Report not
        // found".
        host.messageBox->prompts.clear();
    }
}

TEST_F(HomeReportsTest, TheSearchFieldButtonListsTheCustomerFieldsAndACityFindsItsCustomers)
{
    // The database is already open from SetUp, and the real prompting is in place, so the field
    // picker here is the actual window.
    ASSERT_TRUE(exec("ShowQuickSearch"));
    frmQuickSearch* bar = frmQuickSearch::Current();
    ASSERT_TRUE(bar);
    QStringList offered;
    QTimer poll;
    whenShown<frmSelectValues>(poll, [&](frmSelectValues* picker) {
        auto* lov = dynamic_cast<Edit_ListOfValues*>(picker->Ctl1());
        SSDBGridWidget* grid = lov ? lov->LstFrom() : nullptr;
        if (!grid) {
            picker->CommandCancel_Click();
            return;
        }
        const QAbstractItemModel* model = grid->model();
        int city = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            // Each row becomes "field name/caption", as in "CNLastName/Last Name". The search for
            // City goes by the field name in column 0, which does not depend on the caption.
            offered << model->index(r, 0).data().toString() + QLatin1Char('/') + model->index(r, 1).data().toString();
            if (model->index(r, 0).data().toString() == QStringLiteral("City"))
                city = r;
        }
        picture(picker, "quick-search-fields.png");
        if (city < 0) {
            picker->CommandCancel_Click();
            return;
        }
        // The click lands on the caption column, but selects the row as a whole; the bar then has
        // to receive the field name, as checked below.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(city, 1)).center());
        QTest::mouseClick(picker->CommandOK, Qt::LeftButton);
        if (picker->isVisible()) {
            ADD_FAILURE() << "OK left the picker open: " << host.messageBox->prompts.join('|').toStdString();
            picker->CommandCancel_Click();
        }
    });
    // Returns once the step has closed the picker, so offered is filled when the checks begin.
    QTest::mouseClick(bar->cmdChooseField, Qt::LeftButton);
    settle(200);
    EXPECT_TRUE(offered.contains("City/City")) << offered.join('|').toStdString() << host.messageBox->prompts.join('|').toStdString();
    EXPECT_TRUE(offered.contains("CNLastName/Last Name")) << offered.join('|').toStdString();
    EXPECT_FALSE(offered.join('|').contains("CRDate")) << "a date is no search by beginning";
    EXPECT_EQ(bar->Presenter().SearchField(), "City");
    EXPECT_EQ(bar->windowTitle(), "Quick Search on field City");
    EXPECT_TRUE(readLibraryIni(state().ApplicationName).contains(QStringLiteral("Quick Search Field=City")));
    picture(bar, "quick-search-city.png");

    const QString city =
        QX_LibGlobals::QX_DB()->OpenRecordset("SELECT City FROM Customer WHERE City IS NOT NULL ORDER BY Customer", dao::dbOpenSnapshot)
            ->value(0)
            .toString();
    ASSERT_FALSE(city.isEmpty());
    QTest::mouseClick(bar->cmbName, Qt::LeftButton);
    // The whole name is typed this time, but the search is still by beginning: a city whose name
    // starts with the same text would be found too, which is why the expected count uses LIKE and
    // not equality.
    QTest::keyClicks(bar->cmbName, city);
    QTest::mouseClick(bar->cmdFind, Qt::LeftButton);
    settle(400);
    ASSERT_EQ(lists().size(), 1) << host.messageBox->prompts.join('|').toStdString();
    EXPECT_EQ(listHandle(lists().first())->list()->RecordCount(),
              count(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE City LIKE '%1*'").arg(city)));
    picture(screen.get(), "quick-search-city-found.png");
}
