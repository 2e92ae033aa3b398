// User reports end to end on a copy of the demonstration database: a new report from the modal
// editor's text, editing it through the three report rows, saving with and without prompts, the
// preview over short and long tables, the tips window, and removal that never reaches system rows.
#include "lists/ListsFixture.h"

#include "contacts/app/frmTips2.h"
#include "contacts/app/modUserReports.h"
#include "datalib/expr/OP_Constant.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "framework/views/frmEditQuery.h"
#include <QApplication>
#include <QPushButton>
#include "datalib/expr/OP_Lib.h"
#include <QLabel>

using Clientbook::frmTips2;

namespace {

// A command handler that records what it is sent and answers the modal editor as the user did.
class ModalEditorAnswers : public SentCommands {
public:
    // What Execute returns for the modal editor: true for a save, false for closing it without
    // one.
    bool saved = true;
    QString edited;  // the text the user saved
    // Saved text travels back through a global, as a form constant under the name
    // EditedQueryGlobal() gives, while the return value says whether there was a save. Other
    // commands are only recorded and reported as done.
    bool Execute(const QString& cmdControl, const QString& cmdTag) override
    {
        SentCommands::Execute(cmdControl, cmdTag);
        if (cmdControl != QLatin1String("cmdEditQueryModal"))
            return true;
        // After a cancel the global keeps whatever it held, so only the return value tells the
        // caller that there is no new text.
        if (saved)
            QX_LibGlobals2::QX_SetGlobal(Clientbook::modUserReports::EditedQueryGlobal(),
                                         OP_Lib::OP_FormConstant(rt::Variant(edited), -1));
        return saved;
    }
};

}  // namespace

// Replaces the plain recorder with ModalEditorAnswers, so the tests here read editor->sent and not
// the inherited sent. A report made by addReport takes the next free number, which is why the
// first in each test is MnuReportCustomer010.
class UserReportsTest : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        openDemo();
        // The tests number and count reports from none: the demonstration's own report goes.
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM ZuRez_Menus WHERE IsUserReport <> 0"), dao::dbFailOnError);
        // Comes after openDemo, which starts a recording of its own, so that this handler is the
        // one in place when the test begins.
        editor = std::make_shared<ModalEditorAnswers>();
        QX_LibGlobals::setQX_CommandHandler(editor);
    }
    void TearDown() override
    {
        // The tips window is found through Current() and not held by the fixture. Deleting it here
        // keeps a window of one test from being taken for that of the next.
        if (frmTips2* tips = frmTips2::Current())
            delete tips;
        ListsFixture::TearDown();
    }
    // ReportAdd as the menu row runs it, the user saving text and naming the report.
    void addReport(const QString& text, const QString& name)
    {
        // Both replies must be ready before the command starts, as it asks for the text and then
        // for the name within one call.
        editor->edited = text;
        host.inputBox->answers.enqueue(name);
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(exec("ReportAdd"));
    }
    // Tells a missing row, "<no row>", from a row whose Params are null, which column() gives as
    // "<null>".
    static QString params(const char* item)
    {
        const QStringList v = column(QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem = '") + QLatin1String(item) + QLatin1Char('\''));
        return v.isEmpty() ? QStringLiteral("<no row>") : v.first();
    }
    // Does for exec what errorOf does for run, and fills the same lastError. ReportAdd and
    // ReportDelete go this way, while ReportEdit, ReportUpdate and ReportPreview are called on the
    // clsReports object.
    int reportError(const QString& command, const QString& parameters)
    {
        try {
            exec(command, parameters);
        } catch (const rt::RuntimeError& e) {
            lastError = e.description();
            return e.number();
        }
        return 0;
    }
    // A missing window gives a text of its own, so a comparison fails with a readable message and
    // no null pointer is followed.
    static QString tipsText() { return frmTips2::Current() ? frmTips2::Current()->Label2->text() : QStringLiteral("<no window>"); }
    // A window that exists but is hidden counts as not shown.
    static bool tipsShown() { return frmTips2::Current() && frmTips2::Current()->isVisible(); }

    std::shared_ptr<ModalEditorAnswers> editor;
};

TEST_F(UserReportsTest, ReportAddMakesTheNextReportRowFromTheEditedEnquiry)
{
    addReport("get (Customer Details (Customer_Name, City)) @(City=?)", "Customers of a city");
    // The editor starts from the main entity's details with an empty filter.
    EXPECT_EQ(editor->sent.first(), "cmdEditQueryModal [get (Customer Details) @()]");
    EXPECT_EQ(host.inputBox->prompts, QStringList{"How would you like to call your report ?"});
    // The key is made of MnuReport, the main entity and the number in three digits, and the same
    // number is the Seq_No. The name typed by the user serves as both title and caption.
    EXPECT_EQ(column("SELECT MenuItem || '|' || Menu || '|' || Seq_No || '|' || Title || '|' || Caption || '|' || Command || '|' || IsUserReport "
                     "FROM ZuRez_Menus WHERE IsUserReport <> 0"),
              QStringList{"MnuReportCustomer010|Menu_Dynamic_Database|10|Customers of a city|Customers of a city|cmdView|1"});
    // A condition without a value is a prompt: City=? leaves the filter, which becomes @(), and
    // moves to the second pair of brackets, where ?(Customer) follows it.
    EXPECT_EQ(params("MnuReportCustomer010"), "get (Customer Details (Customer_Name, City)) @(), (City=?, ?(Customer))");
    EXPECT_EQ(editor->sent.last(), "cmdRefreshEntity [MenuItem]");

    // The next one counts on by ten; without prompts the brackets hold only the main entity's.
    addReport("get (Customer Details (Customer_Name)) @()", "All 'quoted' names");
    // The blank before ?(Customer) is part of the stored text when the report has no prompts of
    // its own.
    EXPECT_EQ(params("MnuReportCustomer020"), "get (Customer Details (Customer_Name)) @(), ( ?(Customer))");
    // Quotes in a name have to reach the row unchanged, neither ending the SQL text early nor
    // staying doubled.
    EXPECT_EQ(column("SELECT Title FROM ZuRez_Menus WHERE MenuItem = 'MnuReportCustomer020'"), QStringList{"All 'quoted' names"});
}

// Covers three ways of giving up: the editor closed without saving, the name box cancelled, and a
// name of blanks only. Each raises 18000 and leaves no row behind.
TEST_F(UserReportsTest, ReportAddCancelledAddsNothing)
{
    editor->saved = false;
    EXPECT_EQ(reportError("ReportAdd", QString()), 18000);
    // Without a saved enquiry there is nothing to name, so the name must not be asked for.
    EXPECT_TRUE(host.inputBox->prompts.isEmpty());
    editor->saved = true;
    editor->edited = "get (Customer Details) @()";
    // An empty optional stands for the box being cancelled, as distinct from a text that was
    // entered.
    host.inputBox->answers.enqueue(std::nullopt);
    EXPECT_EQ(reportError("ReportAdd", QString()), 18000);
    host.inputBox->answers.enqueue(QStringLiteral("   "));
    EXPECT_EQ(reportError("ReportAdd", QString()), 18000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus WHERE IsUserReport <> 0"), 0);
}

TEST_F(UserReportsTest, ReportEditPutsTheReportIntoTheEditingRowsAndOpensTheEditor)
{
    addReport("get (Customer Details (Customer_Name, City)) @(City=?)", "Customers of a city");
    // addReport has left its own commands in the record; they go, so that the comparison below
    // sees only those of the edit.
    editor->sent.clear();
    ASSERT_TRUE(run("clsReports", "ReportEdit", "(MenuItem=\"MnuReportCustomer010\")"));
    // The stored "@(), (City=?, ?(Customer))" is folded back to "@(City=?, ?(Customer))", the
    // reverse of the split made by ReportAdd, because the editor shows a single filter. The
    // refresh is sent before the editor opens.
    EXPECT_EQ(editor->sent, (QStringList{"cmdRefreshEntity [MenuItem]",
                                         "CusReport_Edit_Query [get (Customer Details (Customer_Name, City)) @(City=?, ?(Customer))]"}));
    // The prompts come back into the filter.
    EXPECT_EQ(column("SELECT DISTINCT Title || '|' || Params FROM ZuRez_Menus WHERE MenuItem IN ('CusReport_Edit_Query', 'CusReport_Run', "
                     "'CusReport_Save')"),
              QStringList{"Customers of a city|get (Customer Details (Customer_Name, City)) @(City=?, ?(Customer))"});
    // Asserted, since the picture below is taken from the window without another test for null.
    ASSERT_TRUE(tipsShown());
    EXPECT_TRUE(tipsText().startsWith("Fields Displayed - select fields that you wish to display or edit.\r\n")) << tipsText().toStdString();
    EXPECT_TRUE(tipsText().contains("the same values in the specified fields\r\n\r\nWhen ready, \r\n")) << tipsText().toStdString();
    EXPECT_TRUE(tipsText().endsWith("to see up to 100 records and edit layout"));
    // The picture is saved only when the environment names a folder, so an ordinary run writes no
    // file.
    if (const QByteArray folder = qgetenv("CB_SCREENSHOT_DIR"); !folder.isEmpty())
        frmTips2::Current()->grab().save(QString::fromLocal8Bit(folder) + "/tips2-edit.png");
}

// The row is inserted without Params, so the enquiry has to come from the row's Command: a view
// starts on the main entity's details, a statistics view on nothing at all.
TEST_F(UserReportsTest, ABlankReportOpensOnItsDefaultEnquiry)
{
    struct Case {
        const char* command;
        const char* enquiry;
    };
    // As the editor's text prints them.
    const Case cases[] = {{"cmdView", "get (Customer Details ()) @()"}, {"cmdStatsView", "get () @()"}};
    for (const Case& c : cases) {
        // Both cases use the same key, so the row of the first has to go before the second can be
        // inserted.
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM ZuRez_Menus WHERE MenuItem = 'MnuReportCustomer500'"));
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, IsUserReport) "
                                                       "VALUES ('MnuReportCustomer500', 'Menu_Dynamic_Database', 500, 'Blank', 'Blank', '") +
                                        QLatin1String(c.command) + QStringLiteral("', 1)"));
        ASSERT_TRUE(run("clsReports", "ReportEdit", "(MenuItem=\"MnuReportCustomer500\")")) << c.command;
        EXPECT_EQ(params("CusReport_Edit_Query"), QLatin1String(c.enquiry)) << c.command;
    }
}

TEST_F(UserReportsTest, ReportEditAndDeleteReachOnlyUserReports)
{
    addReport("get (Customer Details) @()", "One");
    addReport("get (Customer Details) @()", "Two");
    struct Case {
        const char* command;
        const char* items;
        int error;
        const char* text;
    };
    // One unsuitable row refuses the whole choice: MnuReportCustomer010 is a user report, but
    // named together with MnuCustList it is not deleted either. Two user reports can be deleted
    // together but not edited together, which has an error number of its own.
    const Case cases[] = {
        {"ReportEdit", "(MenuItem=\"MnuEnableSecurity\")", 18500, "Report not found"},
        {"ReportEdit", "(MenuItem=\"NoSuchRow\")", 18500, "Report not found"},
        {"ReportEdit", "(MenuItem=(\"MnuReportCustomer010\", \"MnuReportCustomer020\"))", 18650,
         "Please selected a single report to edit, then try again"},
        {"ReportDelete", "(MenuItem=\"MnuEnableSecurity\")", 18500, "Report not found"},
        {"ReportDelete", "(MenuItem=(\"MnuReportCustomer010\", \"MnuCustList\"))", 18500, "Report not found"},
        {"ReportDelete", "(MenuItem=\"NoSuchRow\")", 18500, "Report not found"},
        // A caption counts only as a user report's: that of a system row, or a row's own name, finds none.
        {"ReportEdit", "(MenuItem=\"Edit a report\")", 18500, "Report not found"},
        {"ReportDelete", "(MenuItem=\"Customers\")", 18500, "Report not found"},
    };
    // Taken after both reports were added, so the comparison in the loop covers user reports and
    // system rows alike.
    const int rows = count("SELECT COUNT(*) FROM ZuRez_Menus");
    for (const Case& c : cases) {
        editor->sent.clear();
        boxes().prompts.clear();
        // The two commands are reached by different roads, but both helpers leave the message in
        // lastError.
        const int error = QLatin1String(c.command) == QLatin1String("ReportEdit") ? errorOf("clsReports", c.command, c.items)
                                                                                   : reportError(c.command, c.items);
        EXPECT_EQ(error, c.error) << c.command << " " << c.items;
        EXPECT_EQ(lastError, QLatin1String(c.text)) << c.command << " " << c.items;
        EXPECT_TRUE(editor->sent.isEmpty()) << c.command << " " << c.items;
        EXPECT_TRUE(boxes().prompts.isEmpty()) << c.command << " " << c.items;
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus"), rows) << c.command << " " << c.items;
    }
    // An unchanged total could hide one row lost and another gained, so the system row is looked
    // up by its key as well.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem = 'MnuEnableSecurity'"), 1);
}

TEST_F(UserReportsTest, ReportDeleteAsksThenRemovesTheChosenReports)
{
    addReport("get (Customer Details) @()", "One");
    addReport("get (Customer Details) @()", "Two");
    addReport("get (Customer Details) @()", "Three");
    boxes().answers.enqueue(rt::vbCancel);
    // Cancelling here is no error: the command returns true and removes nothing, whereas ReportAdd
    // raises 18000 when it is cancelled.
    ASSERT_TRUE(exec("ReportDelete", "(MenuItem=(\"MnuReportCustomer010\", \"MnuReportCustomer030\"))"));
    EXPECT_EQ(boxes().prompts, QStringList{"You are about to remove 2 report(s). \r\nDo you wish to proceed ?"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus WHERE IsUserReport <> 0"), 3);

    // A report is named by its row or by its caption, in any case.
    editor->sent.clear();
    // "one" finds the first report by its caption "One", and the other is found by its key, so
    // only the second report remains. With no answer queued, the default reply lets the removal go
    // ahead.
    ASSERT_TRUE(exec("ReportDelete", "(MenuItem=(\"one\", \"MnuReportCustomer030\"))"));
    EXPECT_EQ(column("SELECT MenuItem FROM ZuRez_Menus WHERE IsUserReport <> 0"), QStringList{"MnuReportCustomer020"});
    EXPECT_EQ(editor->sent, QStringList{"cmdRefreshEntity [MenuItem]"});
}

TEST_F(UserReportsTest, ReportUpdateStoresTheEnquiryWithAndWithoutPrompts)
{
    // Before any report is edited nothing is written.
    ASSERT_TRUE(run("clsReports", "ReportUpdate", "get (Customer Details (City)) @()"));
    // Looks for the enquiry in the form in which an update would have stored it, with the empty
    // second brackets added.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus WHERE Params = 'get (Customer Details (City)) @(), ()'"), 0);
    EXPECT_EQ(boxes().prompts, QStringList{"Report saved!"});

    addReport("get (Customer Details) @()", "Mine");
    // This edit decides which report the updates below are written to; ReportUpdate itself is
    // given nothing but the enquiry.
    ASSERT_TRUE(run("clsReports", "ReportEdit", "(MenuItem=\"MnuReportCustomer010\")"));
    struct Case {
        const char* enquiry;
        const char* stored;
    };
    // Only conditions without a value move to the second brackets, so Country="UK" stays in the
    // filter. The main entity's prompt is added when there is at least one other prompt; without
    // any the brackets stay empty, unlike the "( ?(Customer))" that ReportAdd stores.
    const Case cases[] = {
        {"get (Customer Details (Customer_Name, City)) @()", "get (Customer Details (Customer_Name, City)) @(), ()"},
        {"get (Customer Details (Customer_Name)) @(City=?, Salesperson=?)",
         "get (Customer Details (Customer_Name)) @(), (City=?, Salesperson=?, ?(Customer))"},
        {"get (Customer Details (Customer_Name)) @(Country=\"UK\", City=?)",
         "get (Customer Details (Customer_Name)) @(Country=\"UK\"), (City=?, ?(Customer))"},
        // The editor's text as the edit gave it: the main entity's prompt is not doubled.
        {"get (Customer Details (Customer_Name)) @(City=?, ?(Customer))",
         "get (Customer Details (Customer_Name)) @(), (City=?, ?(Customer))"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run("clsReports", "ReportUpdate", QLatin1String(c.enquiry))) << c.enquiry;
        EXPECT_EQ(params("MnuReportCustomer010"), QLatin1String(c.stored)) << c.enquiry;
    }
    // The editing rows are not the report: they keep what the edit put there.
    EXPECT_EQ(params("CusReport_Save"), "get (Customer Details ()) @(?(Customer))");
}

// A preview stores the enquiry as ReportUpdate does, then runs the report's row, with a limit on
// the main entity's key if the table is long. The tips window follows the row's Command.
TEST_F(UserReportsTest, ReportPreviewRunsTheFirstHundredOrSoRecordsAndShowsTheTipsOfItsWindow)
{
    addReport("get (Customer Details) @()", "Mine");
    ASSERT_TRUE(run("clsReports", "ReportEdit", "(MenuItem=\"MnuReportCustomer010\")"));
    // The limit is used only on a table long enough, so the demonstration data has to have more
    // customers than it lets through.
    ASSERT_GT(count("SELECT COUNT(*) FROM Customer"), 101);
    const QStringList keys = column("SELECT Customer FROM Customer ORDER BY Customer");
    ASSERT_GT(keys.size(), 101);
    // The condition is <=, so the customer at this position is included and 101 records are run.
    // The limit is a key value, not a number of rows, and so still fits when keys have gaps.
    const QString limit = keys[100];  // position 100 counted from 0

    // A view command of neither kind: the tips window goes.
    editor->sent.clear();
    ASSERT_TRUE(run("clsReports", "ReportPreview", "get (Customer Details (City)) @()"));
    EXPECT_EQ(params("MnuReportCustomer010"), "get (Customer Details (City)) @(), ()");
    // The refresh comes before the run, and ExecNoParam is given the report's row together with
    // the limit on Customer.
    EXPECT_EQ(editor->sent, (QStringList{"cmdRefreshEntity [MenuItem]", "ExecNoParam [MnuReportCustomer010, Customer=(<=" + limit + ")]"}));
    // ReportEdit had opened the window and the new report's command is cmdView, so this preview
    // must have taken it away.
    EXPECT_FALSE(tipsShown());

    struct Case {
        const char* command;
        const char* first;  // the tips' first line
    };
    const Case cases[] = {{"cmdListView", "This is what your report will look like."},
                          {"cmdDetailsEdit", "This is what your screen will look like."}};
    for (const Case& c : cases) {
        // Only the row's Command changes between the cases, so the tips have to be chosen from the
        // row as it stands at each preview.
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Command = '") + QLatin1String(c.command) +
                                        QStringLiteral("' WHERE MenuItem = 'MnuReportCustomer010'"));
        ASSERT_TRUE(run("clsReports", "ReportPreview", "get (Customer Details (City)) @()")) << c.command;
        ASSERT_TRUE(tipsShown()) << c.command;
        EXPECT_TRUE(tipsText().startsWith(QLatin1String(c.first) + QStringLiteral("\r\n"))) << tipsText().toStdString();
    }
    if (const QByteArray folder = qgetenv("CB_SCREENSHOT_DIR"); !folder.isEmpty())
        frmTips2::Current()->grab().save(QString::fromLocal8Bit(folder) + "/tips2-preview.png");

    // A short table runs whole.
    QX_LibGlobals::QX_DB()->Execute("DELETE FROM Customer WHERE Customer > " + keys[39]);
    editor->sent.clear();
    ASSERT_TRUE(run("clsReports", "ReportPreview", "get (Customer Details (City)) @()"));
    // keys[39] is the fortieth key, so 40 customers are left and the command carries no limit
    // after the row's name.
    EXPECT_EQ(editor->sent.last(), "ExecNoParam [MnuReportCustomer010]");
}

// Runs no command: it checks that the database itself has the rows that lead from a command name
// to its object, and the menu rows from which the user starts these commands.
TEST_F(UserReportsTest, ShippedRowsServeTheReports)
{
    struct Case {
        const char* sql;
        int rows;
    };
    // Where several names are listed the count equals their number, so a single missing or doubled
    // row fails the case.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM ZuRez_Commands WHERE CommandObject = 'Clientbook.Lists' AND Command IN ('ListAdd', 'ListRemove', 'LinkToPlan')", 3},
        {"SELECT COUNT(*) FROM ZuRez_Commands WHERE CommandObject = 'Clientbook.clsReports' AND Command IN ('ReportEdit', 'ReportPreview', "
         "'ReportUpdate')",
         3},
        {"SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem IN ('CusReport_Edit_Query', 'CusReport_Run', 'CusReport_Save')", 3},
        {"SELECT COUNT(*) FROM ZuRez_Menus WHERE Command IN ('ReportAdd', 'ReportEdit', 'ReportDelete')", 3},
        {"SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem = 'ShowCatalog'", 1},
        {"SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu = 'Menu_ShowCatalog' AND Command = 'ItemToSale'", 1},
        {"SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu = 'Menu_Dynamic_List_Customer' AND Command IN ('ListAdd', 'ListRemove', 'LinkToPlan')", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count(QLatin1String(c.sql)), c.rows) << c.sql;
}


// Follows the whole road through the real framework: the menu command opens the editor, and the
// editor's button stores the changed enquiry in the report's row.
TEST_F(UserReportsTest, TheEditorOpenedByReportEditSavesTheReportThroughItsButton)
{
    addReport("get (Customer Details (Customer_Name)) @(City=?)", "Customers of a city");
    // From here the framework runs what the library sends, with its enquiry road and prompting.
    KGUI_EnquiryLibrary::Install();
    KGUI_ParamPrompting::Install();
    // From now on the commands are carried out and no longer recorded, so the checks below look at
    // the form, the prompts and the table instead of editor->sent.
    QX_LibGlobals::setQX_CommandHandler(app);
    // The shipped button of the report editing, on the report chosen.
    app->Execute(QStringLiteral("SwbReportEdit"), QStringLiteral("(MenuItem=\"MnuReportCustomer010\")"));
    frmEditQuery* form = nullptr;
    // The command returns no handle to the form, so it is searched for among all widgets; hidden
    // editors are passed over.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* e = dynamic_cast<frmEditQuery*>(w); e && e->isVisible())
            form = e;
    ASSERT_NE(form, nullptr) << "the enquiry editor is open; " << boxes().prompts.join(" | ").toStdString();
    ASSERT_TRUE(form->descript());
    EXPECT_EQ(form->descript()->toString(), "get (Customer Details (Customer_Name)) @(City=?, ?(Customer))");
    QPushButton* save = nullptr;
    QStringList captions;
    for (QPushButton* b : form->findChildren<QPushButton*>()) {
        captions << b->text();
        // An ampersand in a Qt button's text marks its shortcut key and is not shown, so it is
        // removed before the comparison.
        if (b->text().remove(QLatin1Char('&')) == QLatin1String("Save Report"))
            save = b;
    }
    ASSERT_NE(save, nullptr) << captions.join(", ").toStdString();
    EXPECT_TRUE(captions.join(",").remove(QLatin1Char('&')).contains("Save and Preview")) << captions.join(", ").toStdString();
    if (const QByteArray folder = qgetenv("CB_SCREENSHOT_DIR"); !folder.isEmpty())
        form->window()->grab().save(QString::fromLocal8Bit(folder) + "/report-editor.png");

    // The user narrows the report and saves it.
    form->setDescript(std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription("get (Customer Details (Customer_Name, City)) @(City=?, ?(Customer))")));
    // Emptied so that "Report saved!" can come only from the save below.
    boxes().prompts.clear();
    // What the button hands on: the editor's enquiry to the button's menu row.
    form->Execute(QStringLiteral("RightClickCusReport_Save"), QString());
    // The column added in the editor is stored, and the filter is split again into an empty one
    // and the list of prompts.
    EXPECT_EQ(params("MnuReportCustomer010"), "get (Customer Details (Customer_Name, City)) @(), (City=?, ?(Customer))");
    // Looks for the message among the prompts and leaves room for others on the framework's road.
    EXPECT_TRUE(boxes().prompts.contains("Report saved!")) << boxes().prompts.join(" | ").toStdString();
    // The framework opened this window and the test holds only a plain pointer to it, so it is
    // closed before the fixture is taken down.
    form->window()->close();
}
