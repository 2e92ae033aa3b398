// The framework command table: each command's answer and what it does, with the later parts of the
// road faked into the journal.
#include "common/Proc.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/modOPLib.h"
#include "framework/RoadFixture.h"
#include "framework/core/modCommands.h"
#include "platform/runtime/FakeHostServices.h"
#include <QFileInfo>

namespace {

// Runs commands of the framework table and checks the answer, the journal, the prompts and the
// state each one leaves behind. Most go straight to modCommands::Xref_Command, which skips the
// active window's turn; the others take the whole way through app->Execute. SetUp makes a visible
// results window with a description the active one, and the query commands work on that
// description. FrameworkState and the translation switch are shared by the whole process, so tests
// set them before use. An answer of false is not a failure by itself: several commands do their
// work and still answer false.
class CommandTableTest : public RoadFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because the definitions and the window activation below build on
        // what it prepares.
        RoadFixture::SetUp();
        // Installs the member and not a temporary, so that a case can change the runner's answer
        // later.
        KGUI_ICommandRunner::Install(runner);
        // These commands have their parameters parsed by kind. Without its definition
        // cmdSetStandardFont would fail with "not found", as the road tests show.
        define("LoadQuery", {"Description"});
        define("cmdSelectValues", {"text", "text", "Description"});
        define("cmdSetStandardFont", {"FixedClause"});
        results = std::make_shared<FakeResultsWindow>();
        results->visible = true;
        // The cast gives null if the text does not read as a description, and cmdSaveQuery then
        // saves nothing. "get (Name)" is the text that comes back in the EditQuery and SaveQuery
        // entries.
        results->desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription("get (Name)"));
        activate(results);
        // Turns up in square brackets in the journal, as in "LoadQuery get (Town) @() readOnly
        // [Towns] []".
        FrameworkState::instance().CurrentTitle = "Towns";
        QX_Lib2::setTranslateAutoAdd(false);
    }
    void TearDown() override
    {
        // The switch outlives the test and some cases turn it on, so it is put back here as well
        // as in SetUp.
        QX_Lib2::setTranslateAutoAdd(false);
        RoadFixture::TearDown();
    }
    static QString selected()
    {
        auto c = std::dynamic_pointer_cast<OP_Constant>(QX_LibGlobals2::QX_GetGlobal("SelectedValues"));
        return c ? c->Value().toString() : QStringLiteral("<none>");
    }

    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::shared_ptr<FakeResultsWindow> results;
};

TEST_F(CommandTableTest, EachCommandsAnswerAndEffect)
{
    FrameworkState& fs = FrameworkState::instance();
    struct Case {
        const char* command;
        const char* param;
        bool answer;
        QStringList journal;
        QStringList prompts;
        // Runs after the common reset, so it can override it. For Menu_Compile_Table1 it queues
        // the input box's answer: "Clients" builds that list and shows "Done!", while
        // std::nullopt, no answer, builds nothing and shows nothing.
        std::function<void()> setup;
        std::function<void()> check;
    };
    // The order of the rows counts, since some state runs on from one to the next: the first
    // Menu_Log_Trace row reports ON and the one after it OFF. The lambdas capture by reference and
    // so see the state at the time they run, not when the table is built.
    const Case cases[] = {
        {"cmdCloseParamScreen", "", true, {}, {}, [&] { activate(std::make_shared<FakeWindow>("frmEditQuery"))->visible = true; },
         [&] { EXPECT_EQ(std::static_pointer_cast<FakeWindow>(main->active)->unloadCount, 1); }},
        {"cmdCloseParmScreen", "", true, {}, {}, [&] { activate(std::make_shared<FakeWindow>("frmResults")); },
         [&] { EXPECT_EQ(std::static_pointer_cast<FakeWindow>(main->active)->unloadCount, 0); }},
        {"cmdNewQuery", "", true, {"EditQuery nothing [] plain"}, {}, {}, {}},
        {"cmdEditQuery", "", true, {"EditQuery get (Name) @() [] plain"}, {}, {}, {}},
        {"Edit_Query_Special", "get (Town) @(Town = Leeds)", false, {"EditQuery get (Town) @(Town=\"Leeds\") [Towns] params"}, {}, {}, {}},
        {"LoadQuery", "get (Town)", true, {"LoadQuery get (Town) @() readOnly [Towns] []"}, {}, {}, {}},
        {"cmdSelectValues", "Town; List; get (Town)", true, {"SelectValues Town (Town) List"}, {}, {},
         [&] { EXPECT_EQ(selected(), "Leeds"); }},
        {"cmdAlert", "Backup done", true, {}, {"Backup done"}, {}, {}},
        {"cmdLoad", "/q/a.enq", true, {"SelectAndLoadQuery2 /q/a.enq"}, {}, {}, {}},
        {"Menu_Load", "", true, {"SelectAndLoadQuery2 "}, {}, {}, {}},
        {"cmdSaveQuery", "", true, {"SaveQuery get (Name) @()"}, {}, {}, {}},
        {"cmdSaveQuery", "", true, {}, {}, [&] { results->desc = nullptr; }, {}},
        {"Menu_Debug_Query", "", true, {}, {"Debugging queries is ON"}, {}, [&] { EXPECT_TRUE(fs.DebugQuery); }},
        {"Menu_Translate_Add", "", true, {}, {"Translation table population is ON"}, {},
         [&] { EXPECT_TRUE(QX_Lib2::TranslateAutoAdd()); }},
        {"Menu_Log_Trace", "", true, {}, {"Logging execution trace is ON"}, {}, [&] { EXPECT_TRUE(fs.LogTraceOn); }},
        {"Menu_Log_Trace", "", true, {}, {"Logging execution trace is OFF"}, {}, [&] { EXPECT_FALSE(fs.LogTraceOn); }},
        {"Menu_Log_Show", "", true, {}, {}, [] { Proc::WriteLog("line"); },
         [&] { EXPECT_EQ(host.desktopOpen->opened, QStringList{QFileInfo(logPath).absoluteFilePath()}); }},
        {"cmdKillJob", "Job=12", true, {"KillJob Job=12"}, {}, {}, {}},
        {"cmdExec", "T1, NoParamPrompt; Customer=5", true, {"ExecMenuCommand T1, NoParamPrompt; Customer=5"}, {}, {}, {}},
        {"ExecNoParam", "T2", false, {"ExecParamCommand T2 0 0"}, {}, [&] { runner->answer = false; }, {}},
        {"ExecPromptParam", "T2", true, {"ExecParamCommand T2 1 1"}, {}, {}, {}},
        {"ExecModalParam", "T2", true, {"ExecParamCommand T2 1 0"}, {}, {}, {}},
        {"cmdRefreshEntity", "Clients", true, {"RefreshEntity Clients"}, {}, {}, {}},
        {"cmdSetStandardFont", "(StdFontName = \"Times New Roman\", StdFontSize = 11)", true, {"GetParameter CharSet"}, {}, {},
         [&] {
             EXPECT_EQ(fs.StdFontName, "Times New Roman");
             EXPECT_EQ(fs.StdFontSize, 11);
             // The clause names no character set, so it is asked for, which is the "GetParameter
             // CharSet" entry, and 186 comes back. The next row names StdCharSet = 2 and leaves no
             // such entry.
             EXPECT_EQ(fs.StdCharSet, 186);
         }},
        {"cmdSetStandardFont", "(StdFontName = Verdana, StdFontSize = 8, StdCharSet = 2)", true, {}, {}, {},
         [&] { EXPECT_EQ(fs.StdCharSet, 2); }},
        {"cmdDisplayTips", "", true, {"tips Refresh"}, {}, [&] { main->items["cmdDisplayTips"] = true; },
         [&] { EXPECT_TRUE(fs.TipsOn); }},
        {"cmdDisplayTips", "", true, {}, {}, [&] { main->disabled["cmdDisplayTips"] = true; }, [&] { EXPECT_TRUE(fs.TipsOn); }},
        {"ShowTip", "", false, {}, {}, {}, {}},
        {"Menu_Compile_Table1", "", false, {"BuildFieldsList Clients"}, {"Done!"},
         [&] { host.inputBox->answers.enqueue(QStringLiteral("Clients")); }, {}},
        {"Menu_Compile_Table1", "", false, {}, {}, [&] { host.inputBox->answers.enqueue(std::nullopt); }, {}},
        {"Menu_Compile_Fields_List", "", true, {"BuildFieldsLists"}, {"Fields list refreshed"}, {}, {}},
        {"Menu_Programming", "", false, {}, {},
         [&] {
             // Set to on, off, on, so that the Log_Trace mark is seen to follow its own flag.
             fs.DebugQuery = true;
             fs.LogTraceOn = false;
             QX_Lib2::setTranslateAutoAdd(true);
         },
         [&] {
             EXPECT_EQ(main->checked.value("Menu_Debug_Query"), true);
             // The default of true makes a missing mark fail; a plain value() would read it as
             // false and pass.
             EXPECT_EQ(main->checked.value("Menu_Log_Trace", true), false);
             EXPECT_EQ(main->checked.value("Menu_Translate_Add"), true);
         }},
        {"Menu_Query", "", false, {}, {}, [&] { main->items["cmdSaveQuery"] = true; },
         [&] { EXPECT_TRUE(main->ItemEnabled("cmdSaveQuery")); }},
        {"Menu_Query", "", false, {}, {}, [&] { results->desc = nullptr; }, [&] { EXPECT_FALSE(main->ItemEnabled("cmdSaveQuery")); }},
        {"Form_Resize", "", false, {}, {}, {}, [&] { EXPECT_TRUE(fs.ArrangePending); }},
        {"Form_Resize", "", false, {"tips Reposition"}, {}, [&] { fs.TipsOn = true; }, {}},
        {"Menu_Window_Cascade", "", true, {}, {}, [&] { fs.ArrangeMode = 2; },
         [&] {
             // The setup had put the mode at 2, so the 0 shows that arranging by hand ends
             // automatic arranging.
             EXPECT_EQ(fs.ArrangeMode, 0);
             // The four manual commands leave their number here: 0 for cascade, 1 and 2 for
             // horizontal and vertical tiling, 3 for the icons.
             EXPECT_EQ(main->arrangements, QList<int>{0});
         }},
        {"Menu_Window_Tile_Hor", "", true, {}, {}, {}, [&] { EXPECT_EQ(main->arrangements, QList<int>{1}); }},
        {"Menu_Window_Tile_Ver", "", true, {}, {}, {}, [&] { EXPECT_EQ(main->arrangements, QList<int>{2}); }},
        {"Menu_Window_Arr_Icons", "", true, {}, {}, {}, [&] { EXPECT_EQ(main->arrangements, QList<int>{3}); }},
        {"Menu_Window_AutoTile", "", true, {}, {}, {},
         [&] {
             EXPECT_EQ(fs.ArrangeMode, 1);
             // Choosing an automatic mode just notes that arranging is due; the empty list below
             // shows that nothing is arranged inside the command.
             EXPECT_TRUE(fs.ArrangePending);
             EXPECT_TRUE(main->arrangements.isEmpty());
         }},
        {"menu_window_autohoriz", "", true, {}, {}, {}, [&] { EXPECT_EQ(fs.ArrangeMode, 2); }},
        {"Menu_Window_AutoVert", "", true, {}, {}, {}, [&] { EXPECT_EQ(fs.ArrangeMode, 3); }},
        {"Menu_Window", "", false, {}, {}, [&] { fs.ArrangeMode = 2; },
         [&] {
             // Mode 2 belongs to AutoHoriz. The whole map is compared, so a mark on another item
             // would fail too.
             EXPECT_EQ(main->checked, (QMap<QString, bool>{
                                          {"Menu_Window_AutoTile", false}, {"Menu_Window_AutoHoriz", true}, {"Menu_Window_AutoVert", false}}));
         }},
        {"SetAppTitle", "Ledger", true, {}, {}, {}, [&] { EXPECT_EQ(fs.AppTitle, "Ledger"); }},
        {"SetAppName", "LDG", true, {}, {}, {}, [&] { EXPECT_EQ(fs.AppName, "LDG"); }},
        {"cmdListEdit", "get (Town)", true, {"ParseViewCommand get (Town)", "LoadQuery  editable [Towns] [frmResults]"}, {}, {}, {}},
        {"T9", "Town=Leeds", true, {"View_Command T9 Town=Leeds"}, {}, {}, {}},
        {"T9", "", false, {"View_Command T9 "}, {}, [&] { runner->answer = false; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.param);
        // Each case starts from the same state.
        Journal().clear();
        host.messageBox->prompts.clear();
        main->arrangements.clear();
        main->checked.clear();
        main->disabled.clear();
        // DebugQuery and LogTraceOn are left out of this reset, and so are the main window's
        // items; a row that depends on them has to set them or rely on the rows before it.
        fs.ArrangeMode = 0;
        fs.ArrangePending = false;
        fs.TipsOn = false;
        // Zero differs from both 186 and 2, so a character set left by an earlier row cannot pass
        // for a new one.
        fs.StdCharSet = 0;
        runner->answer = true;
        // Built anew each time, because some rows set it to null.
        results->desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription("get (Name)"));
        // The first two rows make another window active, and later rows need the results window
        // back.
        activate(results);
        if (c.setup)
            c.setup();
        EXPECT_EQ(modCommands::Xref_Command(c.command, c.param), c.answer);
        EXPECT_EQ(Journal(), c.journal);
        EXPECT_EQ(host.messageBox->prompts, c.prompts);
        if (c.check)
            c.check();
    }
}

// Execute answers true although the command has merely been stored with its parameter. There is
// one slot: each command in the loop replaces the one before it, so a second request made before
// the first is carried out would displace it.
TEST_F(CommandTableTest, SessionCommandsWaitInTheDelayedSlot)
{
    for (const char* command : {"cmdReOpenDatabase", "cmdCloseDatabase", "cmdEndSession", "cmdOpen2Database",
                                "cmdOpenDatabase", "cmdRestart", "cmdReconnect"}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(app->Execute(command, "/db/a.mdb"));
        EXPECT_EQ(FrameworkState::instance().DelayedCommand, command);
        EXPECT_EQ(FrameworkState::instance().DelayedParam, "/db/a.mdb");
    }
    EXPECT_TRUE(Journal().isEmpty());  // nothing ran inside the event that asked
}

// The list is shown with the main window as owner before it is initialised, then gets its window
// state and the focus. A second call does not reuse it.
TEST_F(CommandTableTest, JobListIsMadeAnewOwnedByTheMainWindowAndRestored)
{
    EXPECT_FALSE(modCommands::Xref_Command("View_Jobs", ""));
    EXPECT_EQ(Journal(), QStringList({"jobs ShowModeless MainScreen", "jobs Init", "jobs WindowState 0", "jobs SetFocus"}));
    const auto first = TestWindows::current().jobs;
    Journal().clear();
    EXPECT_FALSE(modCommands::Xref_Command("View_Jobs", ""));
    // The old list is unloaded before the new one is made, so two are never shown side by side.
    EXPECT_EQ(Journal().first(), "jobs Unload");
    EXPECT_NE(TestWindows::current().jobs, first);
    // The framework state must point at the new list; otherwise it would go on holding the
    // unloaded one.
    EXPECT_EQ(FrameworkState::instance().JobList, TestWindows::current().jobs);
}

TEST_F(CommandTableTest, ReloadFieldsInitialisesKnownFieldsAgain)
{
    // Builds a record of the fields table. Add takes the value first and the column name second.
    auto row = [](const char* field, const char* caption) {
        auto r = rt::Collection::create(rt::Collection::Policy::Lenient);
        r->Add(rt::Variant(field), "Field");
        r->Add(rt::Variant(caption), "Field_Name");
        r->Add(rt::Variant(10), "DataType");
        return r;
    };
    // One row names a field that is already loaded and one does not: Town gets its new caption,
    // while Unknown is passed over and not added.
    session->rows = {row("Town", "Town or city"), row("Unknown", "Not loaded")};
    EXPECT_FALSE(app->Execute("Menu_Reload_Fields", ""));
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->item("Town")->Caption(), "Town or city");
    EXPECT_FALSE(QX_LibGlobals::QX_Fields()->item("Unknown"));
    EXPECT_EQ(Journal(), QStringList{"SelectRows SELECT * FROM ZuRez_Fields ORDER BY Field"});
    // The answer is false here as well as in the failure below; that no box appeared is what marks
    // this run as a good one.
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());

    // Without a session there is no database to read.
    KGUI_ISession::Install(nullptr);
    // Same answer as the good run, so the failure is recognised by its log entry.
    EXPECT_FALSE(app->Execute("Menu_Reload_Fields", ""));
    EXPECT_TRUE(logText().contains("(18100) No database open")) << logText().toStdString();
}

TEST_F(CommandTableTest, StartUpRunsTheStartUpSequenceAgain)
{
    // The ini file, application name and program folder must be in place before StartUp runs, with
    // the folder pointing at the test's own directory.
    writeIni({});
    Proc::setApplicationName("TBK");
    Proc::setProgramFolder(dir.path());
    EXPECT_TRUE(app->Execute("StartUp", ""));
    // The old session is closed before the caption and the menus are set up again.
    EXPECT_EQ(Journal(), QStringList({"CloseSession", "SetMainCaption", "ResetMenus"}));
    // StartUp puts a new application object in place. The fixture's app still points at the old
    // one, so code that runs after a restart has to go through TheApplication.
    EXPECT_NE(FrameworkState::instance().TheApplication, app);
}

}  // namespace
