// The command road: the order in which the active window, its control object, the framework command
// table, the menu rows and the command definitions are offered a command; the guards against
// re-entry; failures; and the menu states that follow every command.
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Operator.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/RoadFixture.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_View.h"
#include "framework/core/OpLibBridge.h"
#include "framework/core/TraceStack.h"
#include <QDir>
#include <QFile>

namespace {

// Sends commands through app->Execute or the main window's click handler and compares what the
// fakes wrote into Journal() with the expected order. A test first sets up the active window, the
// command definitions and the command objects, then runs the command, then reads the journal, the
// message box prompts, the log or the menu items. The journal, prompts and log pile up within a
// test, so a test that runs several cases clears them in between. The later tests check what has
// to hold once a command ends, even a failed one: an empty trace stack, no busy flag, and menu
// items that match the active window. The last test stands apart and reads single values out of a
// fixed clause without a window.
class CommandRoadTest : public RoadFixture {};

TEST_F(CommandRoadTest, ActiveWindowThenTableThenMenuRows)
{
    // None leaves the part out altogether, while No puts it in place and lets it decline. The
    // journal tells them apart: a part that declines still leaves its entry, a part that is left
    // out does not.
    enum { None = -1, No = 0, Yes = 1 };
    struct Case {
        const char* name;
        int formHandler;   // the window's form handler answers
        int window;        // the window itself is a command handler answering
        int control;       // its control object is one answering
        bool visible;
        const char* command;
        bool answer;
        QStringList journal;
    } cases[] = {
        {"a command the form handler takes goes no further", Yes, Yes, None, true, "cmdFreeze", true,
         {"formHandler cmdFreeze t"}},
        {"the window after its form handler", No, Yes, None, true, "cmdX", true, {"formHandler cmdX t", "window cmdX t"}},
        {"the control object when the window is none", No, None, Yes, true, "cmdX", true,
         {"formHandler cmdX t", "ctlObject cmdX t"}},
        {"the window itself before its control object", None, Yes, Yes, true, "cmdX", true, {"window cmdX t"}},
        {"a hidden window's form handler only", No, Yes, Yes, false, "cmdX", true,
         {"formHandler cmdX t", "View_Command cmdX t"}},
        {"then the command table", No, No, None, true, "cmdKillJob", true,
         {"formHandler cmdKillJob t", "window cmdKillJob t", "KillJob t"}},
        {"then the menu rows", None, No, No, true, "cmdZ", true, {"window cmdZ t", "View_Command cmdZ t"}},
    };
    // The runner answers for the menu rows: its entries are the View_Command lines, and in the
    // cases below that reach it the answer is true.
    KGUI_ICommandRunner::Install(std::make_shared<FakeRunner>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        std::shared_ptr<FakeFormWindow> window;
        // A FakeHandlerWindow answers commands itself; a plain FakeFormWindow does not, which is
        // what lets the third case reach the control object. With window set to No the control
        // object is passed over as well, so the type of the window matters and not just its
        // answer.
        if (c.window != None) {
            auto w = std::make_shared<FakeHandlerWindow>();
            w->answer = c.window == Yes;
            window = w;
        } else {
            window = std::make_shared<FakeFormWindow>();
        }
        window->visible = c.visible;
        // For None the handler stays unset, so the fourth case starts straight at "window cmdX t"
        // with no formHandler entry before it.
        if (c.formHandler != None) {
            window->fh = std::make_shared<FakeFormHandler>();
            window->fh->answer = c.formHandler == Yes;
        }
        if (c.control != None) {
            auto ctl = std::make_shared<FakeCommandHandler>();
            ctl->answer = c.control == Yes;
            window->ctl = ctl;
        }
        activate(window);
        EXPECT_EQ(app->Execute(c.command, "t"), c.answer);
        EXPECT_EQ(Journal(), c.journal);
    }
    // Without an active window the table and the menu rows are asked.
    Journal().clear();
    // The last case left a window active. With it gone, the same cmdZ that gave two entries there
    // gives just the View_Command one.
    main->active = nullptr;
    EXPECT_TRUE(app->Execute("cmdZ", "t"));
    EXPECT_EQ(Journal(), QStringList{"View_Command cmdZ t"});
}

TEST_F(CommandRoadTest, CommandDefinitionsRunTheirCommandObjectByName)
{
    // The kinds listed here decide how the parameter text is read: "get (Name); Letter" becomes a
    // Description, journalled as (Name), and a text, journalled as "Letter" in quotes.
    define("cmdMerge", {"Description", "text"}, "clsOperations");
    auto ops = addCommandObject("clsOperations");
    EXPECT_TRUE(app->Execute("cmdMerge", "get (Name); Letter"));
    EXPECT_EQ(Journal(), QStringList{"ExecCommand cmdMerge [(Name), \"Letter\"]"});
    EXPECT_EQ(host.messageBox->prompts, QStringList());

    // The command object's answer is the road's answer.
    ops->answer = false;
    // The parameters are parted by a comma here and by a semicolon above. Just the false answer is
    // checked, not the journal.
    EXPECT_FALSE(app->Execute("cmdMerge", "get (Name), Memo"));

    // A definition without an object, or run remotely, is not run here.
    define("cmdLocal", {"text"});
    // clsOperations is still registered from above, so it is the last argument, not a missing
    // object, that keeps cmdRemote from running.
    define("cmdRemote", {"text"}, "clsOperations", true);
    Journal().clear();
    EXPECT_FALSE(app->Execute("cmdLocal", "x"));
    EXPECT_FALSE(app->Execute("cmdRemote", "x"));
    EXPECT_TRUE(Journal().isEmpty());
}

// Each case checks one failure in two places: the box, which must open with the prompt and hold no
// enquiry text, and the log, which must hold the number and the full text.
TEST_F(CommandRoadTest, CommandDefinitionFailuresAreReported)
{
    define("cmdMerge", {"Description", "text"}, "clsOperations");
    define("cmdOrphan", {"text"}, "clsMissing");
    // Numbers up to 11000 are shown as system errors, the others with their text.
    const QString systemError = "SYSTEM ERROR ENCOUNTERED ";
    // 13000 and 13100 lie above 11000 and show their own text; 9788 and 9200 lie below, so the box
    // opens with the system error text and the real reason is found in the log. The first row
    // gives one parameter where cmdMerge has two, hence "Parameter 2". The last row fails because
    // this test does not define cmdSetStandardFont, although the command table knows it.
    struct Case {
        const char* command;
        const char* param;
        QString prompt;
        QString logged;
    } cases[] = {
        {"cmdMerge", "get (Name)", " Parameter 2 not specified", "(13000)  Parameter 2 not specified"},
        // The enquiry text of a failure goes to the log, not into the box.
        {"cmdMerge", "get (Nobody)", "Error parsing parameter 1", "(13100)  Error parsing parameter 1 after get (Nobody"},
        {"cmdOrphan", "x", systemError, "(9788) Command object clsMissing not found"},
        {"cmdSetStandardFont", "(StdFontSize = 12)", systemError, "(9200) Command cmdSetStandardFont not found"},
    };
    // With the object present, the two cmdMerge rows can fail on their parameters alone and not on
    // a missing object.
    addCommandObject("clsOperations")->failWith = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + std::string(" ") + c.param);
        // Cleared for each case, since the count of one below and the search in the log would
        // otherwise also see what earlier cases left.
        host.messageBox->prompts.clear();
        clearLog();
        EXPECT_FALSE(app->Execute(c.command, c.param));
        // Has to be an ASSERT: with an empty list the test must stop before prompts[0] is read.
        ASSERT_EQ(host.messageBox->prompts.size(), 1);
        EXPECT_TRUE(host.messageBox->prompts[0].startsWith(c.prompt)) << host.messageBox->prompts[0].toStdString();
        EXPECT_FALSE(host.messageBox->prompts[0].contains(QLatin1String("get ("))) << host.messageBox->prompts[0].toStdString();
        EXPECT_TRUE(logText().contains(c.logged)) << logText().toStdString();
    }
    // The failures come before the command object is called, so it has written nothing.
    EXPECT_TRUE(Journal().isEmpty());
    // Whatever the failing commands pushed on the trace stack must have been taken off again; a
    // leftover entry would show up in later traces.
    EXPECT_TRUE(TraceStack::instance().CallStack().isEmpty());
}

// After a true answer an input file gets ".bak" added to its name, so a.txt becomes a.txt.bak. A
// file that already ends in .bak keeps its name: b.bak does not become b.bak.bak.
TEST_F(CommandRoadTest, InputFilesAreRenamedOnlyAfterATrueAnswer)
{
    define("cmdImport", {"InFiles"}, "clsOperations");
    auto ops = addCommandObject("clsOperations");
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.bak");
    // Opening for writing creates the empty file, and the QFile closes it at the end of each pass,
    // so no handle is open when the rename comes.
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The two-argument form of arg() fills both places in one pass, so a percent sign in the first
    // path cannot be taken for a placeholder.
    const QString files = QStringLiteral("(\"%1\", \"%2\")").arg(a, b);
    // The false answer has to come first: it leaves both files in place for the second run, which
    // renames one.
    ops->answer = false;
    EXPECT_FALSE(app->Execute("cmdImport", files));
    EXPECT_TRUE(QFile::exists(a));
    ops->answer = true;
    EXPECT_TRUE(app->Execute("cmdImport", files));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), QStringList({"a.txt.bak", "b.bak"}));
}

TEST_F(CommandRoadTest, CommandsAreIgnoredWhileEventsAreLetThrough)
{
    auto window = activate(std::make_shared<FakeHandlerWindow>());
    window->answer = true;
    // Runs inside CheckEvents. The window would answer true, so the false can come just from the
    // guard.
    host.eventPump->onProcess = [&] { EXPECT_FALSE(app->Execute("cmdLost", "")); };
    app->CheckEvents();
    // Taken off before the next command, because the hook expects a false answer and would fail if
    // it ran again outside CheckEvents.
    host.eventPump->onProcess = nullptr;
    EXPECT_TRUE(app->Execute("cmdKept", ""));
    // cmdLost is missing here, so the command was dropped and not kept for later; cmdKept shows
    // that the guard ends with CheckEvents.
    EXPECT_EQ(Journal(), QStringList{"window cmdKept "});
}

TEST_F(CommandRoadTest, ClicksAreDroppedWhileBusyOrWhileTheSameItemRuns)
{
    main->items.insert("cmdNext", true);
    // Gives the main window the handler that the clicks below go through, so it must come before
    // them.
    KGUI_Application::SetMenuHandlers(main, app);
    auto window = activate(std::make_shared<FakeFormWindow>());
    auto ctl = std::make_shared<FakeCommandHandler>();
    window->ctl = ctl;
    QStringList stacks;
    ctl->onExecute = [&] {
        // cmdNext comes back to this same control object, so without this test the hook would
        // click again from within itself. It works because the stack saved on the first pass is
        // not empty.
        if (stacks.isEmpty()) {
            stacks = TraceStack::instance().CallStack();
            main->handler("cmdEditCopy", "again");  // the same item: dropped
            main->handler("cmdNext", "");            // another item runs
        }
    };
    main->handler("cmdEditCopy", "x");
    EXPECT_EQ(Journal(), QStringList({"ctlObject cmdEditCopy x", "ctlObject cmdNext "}));
    // Taken while the outer command runs: one entry, holding the command and its parameter.
    EXPECT_EQ(stacks, QStringList{"clsApplication::QX_ICommandHandler_Execute(cmdEditCopy x)"});

    KGUI_Interface::instance().setBusy(true);
    main->handler("cmdEditCopy", "busy");
    // Reset before the next click, so that "unbound" is dropped for its own sake and not because
    // of the busy flag.
    KGUI_Interface::instance().setBusy(false);
    main->handler("unbound", "");
    // Still the two entries from above: neither the busy click nor the unbound one reached the
    // control object.
    EXPECT_EQ(Journal().size(), 2);
}

TEST_F(CommandRoadTest, AFailureIsReportedAndTheStatusMenusAndResourcesStillFollow)
{
    auto window = activate(std::make_shared<FakeHandlerWindow>());
    window->states = {{"cmdEditCopy", cmdAvailable}};
    auto wait = std::make_shared<FakeWaitWindow>();
    TestWindows::current().wait = wait;
    app->ReportStatus("Working", false);
    // Makes sure the flag is set beforehand; otherwise finding it clear after the failure would
    // prove nothing.
    ASSERT_TRUE(KGUI_Interface::instance().Busy());

    // A command object that fails.
    define("cmdMerge", {"text"}, "clsOperations");
    // 17800 lies above 11000, so the box shows the text of the failure itself.
    addCommandObject("clsOperations")->failWith = 17800;
    EXPECT_FALSE(app->Execute("cmdMerge", "Letter"));
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Command object failed"});
    EXPECT_TRUE(logLines().contains("--- clsOperations::ExecCommand Error:  (17800) Command object failed"))
        << logText().toStdString();
    EXPECT_FALSE(KGUI_Interface::instance().Busy());
    EXPECT_FALSE(QX_LibGlobals::QX_Resources());
    // The test never calls UpdateStandardMenus itself, so the window's cmdAvailable can have
    // reached the main window just through the failed command.
    EXPECT_TRUE(main->items["cmdEditCopy"]);
    EXPECT_TRUE(main->ItemEnabled("cmdEditCopy"));
    EXPECT_TRUE(TraceStack::instance().CallStack().isEmpty());
}

// Names are matched without regard to case: "town" drops the entry kept under "Town" and leaves
// "County". "MenuItem" goes one step further and loads the menu rows after the refresh.
TEST_F(CommandRoadTest, RefreshEntityDropsTheCodeTableAndReloadsMenuRows)
{
    app->CodesToNames()->Add(rt::Variant("cached"), "Town");
    app->CodesToNames()->Add(rt::Variant("cached"), "County");
    EXPECT_TRUE(app->Execute("cmdRefreshEntity", "town"));
    EXPECT_FALSE(app->CodesToNames()->Exists("Town"));
    EXPECT_TRUE(app->CodesToNames()->Exists("County"));
    EXPECT_TRUE(app->Execute("cmdRefreshEntity", "MenuItem"));
    EXPECT_EQ(Journal(), QStringList({"RefreshEntity town", "RefreshEntity MenuItem", "LoadMenuRecordSet"}));
}

TEST_F(CommandRoadTest, MenuStatesFollowTheActiveWindow)
{
    EXPECT_EQ(app->Assess("cmdEditCopy", ""), cmdUnavaliable);

    auto window = activate(std::make_shared<FakeHandlerWindow>());
    // cmdAvailable gives a visible, enabled item, cmdDisabled a visible one that is greyed,
    // cmdUnavaliable a hidden one. The window has no state for cmdEditCopySpecial, and that item
    // ends up hidden too.
    window->states = {{"cmdEditCopy", cmdAvailable}, {"cmdEditPaste", cmdDisabled}, {"cmdPrint", cmdUnavaliable}};
    // Starts out visible, so that finding it hidden below is the work of the update.
    main->items["cmdPrint"] = true;
    window->items.insert("cmdPrintPreview", false);  // not on the main window: the active window's own
    main->items.remove("cmdPrintPreview");
    window->states.insert("cmdPrintPreview", cmdAvailable);
    KGUI_View::UpdateStandardMenus();
    struct Item {
        const char* name;
        bool visible, enabled;
    } expected[] = {{"cmdEditCopy", true, true}, {"cmdEditPaste", true, false}, {"cmdPrint", false, false},
                    {"cmdEditCopySpecial", false, false}};
    for (const Item& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(main->ItemVisible(e.name), e.visible);
        EXPECT_EQ(main->ItemEnabled(e.name), e.enabled);
    }
    EXPECT_TRUE(window->ItemVisible("cmdPrintPreview"));

    // A window that answers no commands hides them all.
    activate(std::make_shared<FakeFormWindow>());
    KGUI_View::UpdateStandardMenus();
    EXPECT_FALSE(main->ItemVisible("cmdEditCopy"));
    EXPECT_FALSE(main->ItemEnabled("cmdEditCopy"));
}

// A print item alone does not bring up Menu_Print; it also takes cmdCloseDatabase or a dynamic
// file item. Menu_Exit shows for cmdPrint alone but not for cmdPrintPreview alone, so the two
// print items are not interchangeable.
TEST_F(CommandRoadTest, PrintAndExitSeparatorsFollowTheirItems)
{
    struct Case {
        QStringList shown;
        bool print, exit;
    } cases[] = {
        {{"cmdCloseDatabase", "cmdPrintPreview"}, true, true},
        {{"Menu_Dynamic_File2", "cmdPrint"}, true, true},
        {{"cmdPrintPreview"}, false, false},
        {{"Menu_Dynamic_File1"}, false, true},
        {{"cmdPrint"}, false, true},
        {{}, false, false},
    };
    auto window = activate(std::make_shared<FakeHandlerWindow>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.join(",").toStdString());
        for (const char* item : {"cmdCloseDatabase", "Menu_Dynamic_File1", "Menu_Dynamic_File2"})
            main->items[item] = c.shown.contains(item);
        // Set as states of the window and not on the main window, because UpdateStandardMenus
        // takes these two from the active window and would overwrite a value put there directly.
        for (const char* item : {"cmdPrint", "cmdPrintPreview"})
            window->states[item] = c.shown.contains(item) ? cmdAvailable : cmdUnavaliable;
        KGUI_View::UpdateStandardMenus();
        EXPECT_EQ(main->ItemVisible("Menu_Print"), c.print);
        EXPECT_EQ(main->ItemVisible("Menu_Exit"), c.exit);
    }
}

// The last matching item wins and case does not count: "StdFontName" finds Arial first, then
// Verdana under "stdfontname", and gives Verdana.
TEST(OpLibBridgeTest, SoleValueOfAVariableInAFixedClause)
{
    auto fixed = OP_Expressions::create();
    auto item = [](const char* var, const OP_ExpressionPtr& value) {
        return OP_Operation::create(OP_Equals, {OP_Variable::create(var), value});
    };
    fixed->Add(item("StdFontName", OP_Constant::create("Arial")));
    fixed->Add(item("StdFontSize", OP_List::create()));
    fixed->Add(item("stdfontname", OP_Constant::create("Verdana")));
    EXPECT_EQ(OpLibBridge::SoleValueFromFixed(fixed, "StdFontName").toString(), "Verdana");
    // Null and empty differ: a variable that is present with an empty list gives null, while one
    // that does not occur, or a missing clause, gives empty.
    EXPECT_TRUE(OpLibBridge::SoleValueFromFixed(fixed, "StdFontSize").isNull());
    EXPECT_TRUE(OpLibBridge::SoleValueFromFixed(fixed, "StdCharSet").isEmpty());
    EXPECT_TRUE(OpLibBridge::SoleValueFromFixed(nullptr, "StdCharSet").isEmpty());
}

}  // namespace
