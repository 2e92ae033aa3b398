// Running menu rows: the view commands, "cmdExec" and the Exec...Param commands, parameter
// replacement and confirmation, the globals a row publishes while its command runs, command objects
// with logged runs, and the input files a command has taken.
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/modOPLib.h"
#include "framework/MenuJobSupport.h"
#include "framework/core/OpLibBridge.h"
#include <QDir>
#include <QFile>

namespace {

// A command object that remembers what the running row published and the job number it was given.
class RecordingObject : public rt::Object {
public:
    bool answer = true;
    int failWith = 0;
    QStringList seen;
    long jobNo = 0;
    QString className() const override { return QStringLiteral("clsOperations"); }
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            using R = RecordingObject;
            t.method<R>("ExecCommand", [](R& o, rt::Args& a) {
                auto global = [](const char* name) {
                    const auto g = std::dynamic_pointer_cast<OP_Constant>(QX_LibGlobals2::QX_GetGlobal(QLatin1String(name)));
                    return g ? g->Value().toString() : QStringLiteral("<none>");
                };
                o.seen << a.value(0).toString() + " [" + a.value(1).toString() + "] " + global("TitleStr") + "|" +
                              global("curMenuName") + "|" + global("Style") + "|" + FrameworkState::instance().CurrentTitle;
                if (o.failWith)
                    rt::raise(o.failWith, "clsOperations::ExecCommand", "Command object failed");
                return rt::Variant(o.answer);
            });
            t.property<R>("JobNo", {}, [](R& o, const rt::Variant& v) { o.jobNo = v.toLong(); });
            return t;
        }();
        return &table;
    }
};

class MenuRunTest : public MenuJobFixture {
protected:
    static int raisedBy(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const rt::RuntimeError& e) {
            return e.number();
        }
        return 0;
    }
    void SetUp() override
    {
        MenuJobFixture::SetUp();
        addField(QStringLiteral("Customer"), 4);
        for (const char* name : {"cmdListView", "cmdListEdit", "cmdDetailsEdit", "cmdDetailsEdit1", "cmdDetailsEdit2",
                                 "cmdDetailsView2", "cmdGenEdit", "cmdGenView", "cmdView", "cmdEdit"})
            command(QLatin1String(name), {"Description", "FixedClause"});
        command("cmdFormEdit", {"Form", "FixedClause"});
        command("cmdFormView", {"Form", "FixedClause"});
        for (const char* name : {"cmdGeneralView", "cmdGeneralEdit", "cmdExec", "ExecNoParam", "ExecPromptParam", "ExecModalParam"})
            command(QLatin1String(name));
        command("cmdMerge", {"FixedClause", "text"}, "clsOperations");
        command("cmdImport", {"InFiles"}, "clsOperations");
        ops = std::make_shared<RecordingObject>();
        QX_LibGlobals::QX_CommandObjects()->Add(rt::Variant(rt::ObjectPtr(ops)), "clsOperations");
        addRows({
            {"MnuCust", "Menu_Dynamic_Operations", 10, "cmdListEdit", "&Customers", "get (Name, Town) @(), ()",
             "Customers", false, "Grid"},
            {"MnuMerge", "Menu_Dynamic_Tools", 10, "cmdMerge", "&Merge", "(Town=\"Leeds\"), Letter", "Merge letters",
             false, "Plain"},
            {"MnuMergeLogged", "Menu_Dynamic_Tools", 20, "cmdMerge", "Merge (logged)", "(Town=\"York\"), Memo", "Logged", true},
            {"MnuRunCust", "Menu_None", 10, "cmdExec", "", "MnuCust"},
        });
        menus->LoadMenuRecordSet();
        Journal().clear();
    }
    QString enquiry(const QString& text) const { return OP_Expression::textOf(modOPLib::OP_ReadDescription(text)); }

    std::shared_ptr<RecordingObject> ops;
};

TEST_F(MenuRunTest, ViewCommandsGiveTheirEnquiryWindowAndReadOnlyFlag)
{
    struct Case {
        const char* command;
        const char* params;
        const char* formType;
        bool readOnly;
        const char* enquiry;  // empty: the text of the window's class
    } cases[] = {
        {"cmdListView", "get (Name) @(Town=\"Leeds\"), (Customer=5)", "frmResults", true, "get (Name) @(Town=\"Leeds\", Customer=5)"},
        {"cmdListEdit", "get (Name) @(), (Customer=5)", "frmResults", false, "get (Name) @(Customer=5)"},
        {"cmdDetailsEdit1", "get (Name) @(), ()", "frmDetails1", false, "get (Name) @()"},
        {"cmdDetailsEdit", "get (Name) @(), ()", "frmDetails2", false, "get (Name) @()"},
        {"cmdDetailsEdit2", "get (Name) @(), ()", "frmDetails2", false, "get (Name) @()"},
        {"cmdDetailsView2", "get (Name) @(), ()", "frmDetails2", true, "get (Name) @()"},
        {"cmdGenEdit", "get (Name) @(), ()", "frmResultsGen", false, "get (Name) @()"},
        {"CMDGENVIEW", "get (Name) @(), ()", "frmResultsGen", true, "get (Name) @()"},
        {"cmdView", "get (Name) @(), ()", "", true, "get (Name) @()"},
        {"cmdEdit", "get (Name) @(), ()", "", false, "get (Name) @()"},
        {"cmdFormView", "frmCustomer, (Customer=5)", "frmCustomer", true, ""},
        {"cmdFormEdit", "frmCustomer, (Customer=5)", "frmCustomer", false, ""},
        {"cmdGeneralEdit", "get (Name) @(Town=\"Hull\")", "Auto", false, "get (Name) @(Town=\"Hull\")"},
        {"cmdGeneralView", "get (Name) @()", "Auto", true, "get (Name) @()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        OP_DescriptionPtr description;
        QString formType = "unset";
        bool readOnly = !c.readOnly;
        ASSERT_TRUE(runner->ParseViewCommand(c.command, c.params, description, formType, readOnly));
        EXPECT_EQ(formType, c.formType);
        EXPECT_EQ(readOnly, c.readOnly);
        ASSERT_TRUE(description);
        if (*c.enquiry)
            EXPECT_EQ(description->toString(), enquiry(c.enquiry));
        else
            EXPECT_TRUE(description->toString().contains("Form")) << description->toString().toStdString();
    }

    // A definition whose first parameter is a data clause builds the enquiry from two lists.
    command("cmdListView", {"DataClause", "FixedClause"});
    OP_DescriptionPtr description;
    QString formType;
    bool readOnly = false;
    ASSERT_TRUE(runner->ParseViewCommand("cmdListView", "(Name, Town), (Town=\"Leeds\")", description, formType, readOnly));
    EXPECT_EQ(description->toString(), enquiry("get (Name, Town) @(Town=\"Leeds\")"));

    // Not a view command; a general view that is no enquiry.
    EXPECT_FALSE(runner->ParseViewCommand("cmdMerge", "()", description, formType, readOnly));
    try {
        runner->ParseViewCommand("cmdGeneralView", "Name, Town", description, formType, readOnly);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 9877);
        EXPECT_EQ(e.description(), "Cannot parse parameter string: Name, Town");
    }
}

TEST_F(MenuRunTest, AClickedRowOpensItsEnquiryWithItsTitle)
{
    // The shell passes the element's tag as the command.
    EXPECT_TRUE(app->Execute("MnuCust", ""));
    EXPECT_EQ(Journal(), QStringList{"LoadQuery " + enquiry("get (Name, Town) @()") + " editable [Customers] [frmResults]"});
    // The title and tag hold only while the command runs.
    EXPECT_EQ(FrameworkState::instance().CurrentTitle, "");
    EXPECT_EQ(FrameworkState::instance().CurrentMenuItem, "");

    // "cmdExec" runs another row: here with a replacement filter and no prompting.
    Journal().clear();
    EXPECT_TRUE(app->Execute("cmdExec", "MnuCust,NoParamPrompt;Customer=5"));
    EXPECT_EQ(Journal(), QStringList{"LoadQuery " + enquiry("get (Name, Town) @(Customer=5)") + " editable [Customers] [frmResults]"});
    // A row whose command is "cmdExec" runs the row named in its params (the answer is false).
    Journal().clear();
    EXPECT_FALSE(runner->View_Command("MnuRunCust", "", nullptr));
    EXPECT_EQ(Journal().size(), 1);
    // "ExecNoParam" runs a row without prompting.
    Journal().clear();
    EXPECT_TRUE(app->Execute("ExecNoParam", "MnuCust; Customer=7"));
    EXPECT_EQ(Journal(), QStringList{"LoadQuery " + enquiry("get (Name, Town) @(Customer=7)") + " editable [Customers] [frmResults]"});

    // Names of fixed menu items and unknown tags are no rows.
    Journal().clear();
    EXPECT_FALSE(runner->View_Command("Menu_Dynamic_Operations", "", nullptr));
    EXPECT_FALSE(runner->View_Command("cmd_Dynamic_Operations", "", nullptr));
    EXPECT_TRUE(Journal().isEmpty());
}

TEST_F(MenuRunTest, ARowPublishesItsTitleTagAndStyleWhileItsCommandRuns)
{
    EXPECT_TRUE(runner->View_Command("MnuMerge", "", nullptr));
    ASSERT_EQ(ops->seen.size(), 1);
    EXPECT_EQ(ops->seen[0], "cmdMerge [(Town=\"Leeds\"), \"Letter\"] Merge letters|MnuMerge|Plain|Merge letters");
    EXPECT_EQ(FrameworkState::instance().CurrentTitle, "");
    EXPECT_EQ(FrameworkState::instance().CurrentMenuItem, "");
    EXPECT_TRUE(jobs().isEmpty());  // not logged: no job

    // Attributes given keep their values over the row's columns; a replacement filter takes the place
    // of the row's.
    auto attributes = rt::Collection::create();
    attributes->Add(rt::Variant(QStringLiteral("Other title")), "Title");
    EXPECT_TRUE(runner->View_Command("MnuMerge", "(Town=\"Hull\")", attributes));
    EXPECT_EQ(ops->seen[1], "cmdMerge [(Town=\"Hull\"), \"Letter\"] Other title|MnuMerge|Plain|Other title");

    // A fixed clause goes on as one list, without its open parameters.
    EXPECT_TRUE(runner->DispatchCommand(nullptr, "cmdMerge",
                                        OpLibBridge::GetParameters("cmdMerge", "(Town=\"York\", Customer=?), Memo")));
    EXPECT_TRUE(ops->seen[2].startsWith("cmdMerge [(Town=\"York\"), \"Memo\"] ")) << ops->seen[2].toStdString();
}

TEST_F(MenuRunTest, ALoggedRunIsAJobThatEndsCompleteOrFailed)
{
    struct Case {
        bool answer;
        int failWith;
        const char* status;
    } cases[] = {{true, 0, "COMPLETE"}, {false, 0, "FAILED"}, {true, 17001, "FAILED"}};
    long job = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ++job;
        ops->answer = c.answer;
        ops->failWith = c.failWith;
        sent();
        int raised = 0;
        try {
            EXPECT_EQ(runner->View_Command("MnuMergeLogged", "", nullptr), c.answer);
        } catch (const rt::RuntimeError& e) {
            raised = e.number();
        }
        EXPECT_EQ(raised, c.failWith);  // the command's error travels on
        EXPECT_EQ(ops->jobNo, job);
        EXPECT_EQ(jobs().last(), QStringLiteral("%1 ann cmdMerge %2 0 (Town=\"York\"), \"Memo\"").arg(job).arg(c.status));
        // The run never waits as "SUBMITTED", where a job list could take it.
        EXPECT_FALSE(sent().join('\n').contains("SUBMITTED"));
    }
    // A logged row whose command object is missing ends failed as well.
    command("cmdOrphan", {}, "clsMissing");
    addRows({{"MnuOrphan", "Menu_None", 10, "cmdOrphan", "Orphan", "", "", true}});
    menus->LoadMenuRecordSet();
    EXPECT_EQ(raisedBy([&] { runner->View_Command("MnuOrphan", "", nullptr); }), 9788);
    EXPECT_EQ(jobs().last(), "4 ann cmdOrphan FAILED 0");

    // Through the command road the error is reported and the job still ends failed.
    ops->failWith = 17001;
    host.messageBox->prompts.clear();
    EXPECT_FALSE(app->Execute("MnuMergeLogged", ""));
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Command object failed"});
    EXPECT_TRUE(jobs().last().contains("FAILED"));
}

TEST_F(MenuRunTest, InputFilesTakenByTheCommandBecomeBak)
{
    QDir(dir.path()).mkpath("in");
    const QString a = dir.filePath("in/a.csv"), b = dir.filePath("in/b.bak"), c = dir.filePath("in/c");
    for (const QString& f : {a, b, c}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString files = QStringLiteral("(\"%1\", \"%2\", \"%3\")").arg(a, b, c);
    ops->answer = false;
    EXPECT_FALSE(runner->DispatchCommand(nullptr, "cmdImport", OpLibBridge::GetParameters("cmdImport", files)));
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b) && QFile::exists(c));
    ops->answer = true;
    EXPECT_TRUE(runner->DispatchCommand(nullptr, "cmdImport", OpLibBridge::GetParameters("cmdImport", files)));
    EXPECT_EQ(QDir(dir.filePath("in")).entryList(QDir::Files), QStringList({"a.csv.bak", "b.bak", "c.bak"}));

    // An unknown command does nothing; a missing command object is an error.
    EXPECT_FALSE(runner->DispatchCommand(nullptr, "cmdNoSuch", OP_Expressions::create()));
    command("cmdOrphan", {}, "clsMissing");
    try {
        runner->DispatchCommand(nullptr, "cmdOrphan", OP_Expressions::create());
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 9788);
        EXPECT_EQ(e.description(), "Command object clsMissing not found");
    }
}

}  // namespace
