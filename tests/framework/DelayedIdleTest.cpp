// The delayed-command slot and the idle routine: what waits for an empty call stack, what each
// delayed command does, and the idle routine's decisions on tips, freeze and window arrangement.
#include "framework/RoadFixture.h"
#include "framework/core/Commands.h"
#include "framework/core/KGUI_IEditQuery.h"
#include "framework/core/clsTracer.h"
#include "framework/core/modCommands.h"
#include <QDir>

namespace {

// The tests fill the one command slot in FrameworkState, through app->Execute or by hand, run an
// idle pass, and compare Journal() with the calls expected in that order. The journal is cleared
// between steps so that a comparison covers one pass.
class DelayedIdleTest : public RoadFixture {};

// A pending command passes through three idle passes: held back, carried out, and gone.
TEST_F(DelayedIdleTest, ADelayedCommandRunsFromIdleOnceNoTracedProcedureIsActive)
{
    // Execute reports success although nothing has happened yet; the empty journal shows that the
    // command was just put aside.
    EXPECT_TRUE(app->Execute("cmdOpenDatabase", "/db/a.mdb"));
    EXPECT_TRUE(Journal().isEmpty());
    {
        // The tracer counts as an active procedure for as long as this object lives, so the end of
        // the block is what lets the command run.
        auto busy = clsTracer::Enter("clsTest", "LongRun");
        modCommands::OnIdle();
        EXPECT_EQ(Journal(), QStringList{"ProcessRequests"});  // the rest of the idle routine goes on
    }
    Journal().clear();
    modCommands::OnIdle();
    // The pass that carries out the command does not reach ProcessRequests; the refresh queue gets
    // its turn in the next pass.
    EXPECT_EQ(Journal(), QStringList({"OpenSession /db/a.mdb", "SetMainCaption"}));
    EXPECT_TRUE(FrameworkState::instance().DelayedCommand.isEmpty());
    Journal().clear();
    modCommands::OnIdle();
    EXPECT_EQ(Journal(), QStringList{"ProcessRequests"});
}

// There is one slot and not a queue: the close overwrites the open, so no OpenSession appears in
// the journal.
TEST_F(DelayedIdleTest, ALaterDelayedCommandReplacesAPendingOne)
{
    auto window = activate(std::make_shared<FakeHandlerWindow>());
    window->answer = false;
    EXPECT_TRUE(app->Execute("cmdOpenDatabase", "/db/a.mdb"));
    EXPECT_TRUE(app->Execute("cmdCloseDatabase", ""));
    Journal().clear();
    Commands::create()->Idle();
    EXPECT_EQ(Journal(), QStringList{"CloseSession"});
}

TEST_F(DelayedIdleTest, EachDelayedCommandsEffect)
{
    // journal and prompts are compared in full, so an unexpected extra call fails the case too.
    // check is optional: an empty std::function tests as false and is skipped.
    struct Case {
        const char* command;
        const char* param;
        QStringList journal;
        QStringList prompts;
        std::function<void()> check;
    } cases[] = {
        {"cmdOpen2Database", "", {"PromptODBCConnect", "OpenSession ODBC;DSN=Sales", "SetMainCaption"}, {}, {}},
        {"cmdReconnect", "", {"ReconnectDatabase"}, {"Successfully re-connected"}, {}},
        {"cmdOpenDatabase", "/db/b.mdb", {"OpenSession /db/b.mdb", "SetMainCaption"}, {}, {}},
        {"cmdReOpenDatabase", "", {"OpenSession /data/clients.mdb", "SetMainCaption"}, {}, {}},
        {"cmdCloseDatabase", "", {"CloseSession"}, {}, [&] { EXPECT_EQ(main->unloadCount, 0); }},
        {"cmdEndSession", "", {"CloseSession"}, {}, [&] { EXPECT_EQ(main->unloadCount, 1); }},
        {"cmdRestart", "", {"CloseSession"}, {},
         [&] {
             EXPECT_EQ(main->unloadCount, 1);
             // currentPath() comes back with symbolic links resolved, so the expected folder has
             // to be made canonical as well.
             EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
             // An assertion, because the lines below index the list. It leaves this lambda and not
             // the whole test, so the current folder is still put back at the end.
             ASSERT_EQ(starter->runs.size(), 1);
             EXPECT_EQ(starter->runs[0].program, dir.path() + "/Orvo");
             // The command string is handed on as a single argument with its quotation marks kept.
             EXPECT_EQ(starter->runs[0].arguments, QStringList{"\"Tallybook\" TBK"});
         }},
        {"cmdClose", "now", {"window cmdClose now"}, {}, {}},
        {"cmdSomethingElse", "", {}, {}, {}},
    };
    // cmdRestart changes the current folder of the whole process, which would otherwise carry over
    // into later tests.
    const QString cwd = QDir::currentPath();
    QX_LibGlobals2::QX_SetGlobal("CommandString", OP_Pair::create("CommandString", "\"Tallybook\" TBK"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Journal().clear();
        host.messageBox->prompts.clear();
        main->unloadCount = 0;
        starter->runs.clear();
        activate(std::make_shared<FakeHandlerWindow>());
        // The slot is filled directly and ExecDelayedCommand called without the idle routine, so
        // this test covers the effects alone and not the waiting.
        FrameworkState::instance().DelayedCommand = c.command;
        FrameworkState::instance().DelayedParam = c.param;
        Commands::create()->ExecDelayedCommand();
        EXPECT_EQ(Journal(), c.journal);
        EXPECT_EQ(host.messageBox->prompts, c.prompts);
        // The slot is emptied even for a command that nothing handles; left in place, it would
        // come up again in later idle passes.
        EXPECT_TRUE(FrameworkState::instance().DelayedCommand.isEmpty());
        if (c.check)
            c.check();
    }
    QDir::setCurrent(cwd);
}

// The slot has to be emptied although the command fails, or each idle pass would show the same
// message again.
TEST_F(DelayedIdleTest, AFailedDelayedCommandIsReportedOnceAndTheStatusCleared)
{
    auto wait = std::make_shared<FakeWaitWindow>();
    TestWindows::current().wait = wait;
    session->failOpenWith = 17800;
    FrameworkState::instance().DelayedCommand = "cmdReOpenDatabase";
    app->ReportStatus("Working", false);
    // Makes sure that the status is really set; otherwise the check for not busy after the idle
    // pass would prove nothing.
    ASSERT_TRUE(KGUI_Interface::instance().Busy());
    modCommands::OnIdle();
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Session failed"});
    EXPECT_FALSE(KGUI_Interface::instance().Busy());
    Journal().clear();
    modCommands::OnIdle();
    EXPECT_EQ(Journal(), QStringList{"ProcessRequests"});  // not retried
}

// In an idle pass the active tracer would hold the command back. ExecDelayedCommand itself does
// not look at the call stack, so the command still runs while the main window unloads.
TEST_F(DelayedIdleTest, TheShellRunsThePendingCommandAtUnloadEvenInsideATracedProcedure)
{
    FrameworkState::instance().DelayedCommand = "cmdEndSession";
    auto busy = clsTracer::Enter("frmMainScreen", "Form_Unload");
    // The method is looked up by its text name, so renaming it would break this call at run time
    // and not at compile time.
    rt::CallByName(Commands::create(), "ExecDelayedCommand");
    EXPECT_EQ(Journal(), QStringList{"CloseSession"});
    EXPECT_EQ(main->unloadCount, 1);
}

TEST_F(DelayedIdleTest, IdleEnablesTipsAndFreezeFromTheActiveWindow)
{
    FrameworkState& fs = FrameworkState::instance();
    // Freeze is enabled when the window has a form handler that is not frozen: 0 enables it, 1 and
    // -1 do not. Tips are loaded when the window gives them and TipsOn is set, but the menu item
    // depends on the window alone.
    struct Case {
        const char* name;
        bool tips;             // the active window gives tips
        int formHandler;       // -1 none, 0 not frozen, 1 frozen
        bool tipsOn;
        bool tipsEnabled, freezeEnabled;
        QStringList journal;
    } cases[] = {
        {"a window with tips and tips on", true, 0, true, true, true, {"ProcessRequests", "tips Load"}},
        {"a window with tips, tips off", true, 1, false, true, false, {"ProcessRequests"}},
        {"a window without tips", false, -1, true, false, false, {"ProcessRequests"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        fs.TipsOn = c.tipsOn;
        std::shared_ptr<FakeFormWindow> window;
        if (c.tips)
            window = std::make_shared<FakeHandlerWindow>();
        else
            window = std::make_shared<FakeFormWindow>();
        // With -1 the handler pointer stays null, which the idle routine has to cope with.
        if (c.formHandler >= 0) {
            window->fh = std::make_shared<FakeFormHandler>();
            window->fh->frozen = c.formHandler == 1;
        }
        activate(window);
        modCommands::OnIdle();
        EXPECT_EQ(main->ItemEnabled("cmdDisplayTips"), c.tipsEnabled);
        EXPECT_EQ(main->ItemEnabled("cmdFreeze"), c.freezeEnabled);
        EXPECT_EQ(Journal(), c.journal);
    }
    // Without an active child only the refresh queue runs.
    Journal().clear();
    main->active = nullptr;
    // The last case left both items disabled. Cleared here, the list shows whether a pass without
    // an active window disables them again.
    main->disabled.clear();
    modCommands::OnIdle();
    EXPECT_EQ(Journal(), QStringList{"ProcessRequests"});
    EXPECT_TRUE(main->ItemEnabled("cmdFreeze"));
}

TEST_F(DelayedIdleTest, IdleCarriesOutAPendingArrangement)
{
    FrameworkState& fs = FrameworkState::instance();
    // A pending request ends in one of three ways: carried out, dropped without tiling (editor,
    // parameter window, busy), or left for a later pass (mode 0, a traced procedure).
    struct Case {
        const char* name;
        int mode;
        QString activeType;
        bool busy;
        bool traced;             // a traced procedure is active
        QList<int> arrangements;
        bool stillPending;
    } cases[] = {
        {"automatic tiling tiles vertically", 1, "frmResults", false, false, {KGUI_IMainWindow::vbTileVertical}, false},
        {"horizontal split tiles horizontally", 2, "frmResults", false, false, {KGUI_IMainWindow::vbTileHorizontal}, false},
        {"vertical split tiles vertically", 3, "frmResults", false, false, {KGUI_IMainWindow::vbTileVertical}, false},
        {"no automatic mode: nothing, still pending", 0, "frmResults", false, false, {}, true},
        {"the enquiry editor is never arranged", 1, "frmEditQuery", false, false, {}, false},
        {"the parameter window is never arranged", 1, "frmSpecifyParams", false, false, {}, false},
        {"nothing while busy", 1, "frmResults", true, false, {}, false},
        {"waits while a traced procedure runs", 1, "frmResults", false, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main->arrangements.clear();
        fs.ArrangeMode = c.mode;
        fs.ArrangePending = true;
        activate(std::make_shared<FakeFormWindow>(c.activeType));
        KGUI_Interface::instance().setBusy(c.busy);
        {
            // Declared outside the if so that the tracer lives through OnIdle. It ends with the
            // block, before the call stack is checked for being empty.
            std::shared_ptr<QX_ITracer> tracer;
            if (c.traced)
                tracer = clsTracer::Enter("clsTest", "LongRun");
            modCommands::OnIdle();
        }
        // Reset before the checks, so that the busy case does not affect the next one.
        KGUI_Interface::instance().setBusy(false);
        // Compared as standard vectors: comparing two empty lists trips the sanitizer inside Qt.
        EXPECT_EQ(std::vector<int>(main->arrangements.begin(), main->arrangements.end()),
                  std::vector<int>(c.arrangements.begin(), c.arrangements.end()));
        EXPECT_EQ(fs.ArrangePending, c.stillPending);
        // The guard must be down again after each pass; if it stayed set, later idle passes would
        // return at once, as the end of this test shows.
        EXPECT_FALSE(fs.IdleBusy);
        EXPECT_TRUE(TraceStack::instance().CallStack().isEmpty());
    }
    // While the arrangement step runs, the idle routine does nothing more.
    fs.IdleBusy = true;
    Journal().clear();
    modCommands::OnIdle();
    EXPECT_TRUE(Journal().isEmpty());
}

}  // namespace
