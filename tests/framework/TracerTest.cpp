// The tracer: log lines of a traced call tree, the call stack kept for error reports, clean-up
// tracers, the depth limit and the LOGOBJECTS filter grammar.
#include "framework/FrameworkFixture.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsTracer.h"
#include "framework/core/modCommands.h"
#include <functional>

namespace {

// Checks the tracer by what it leaves behind: log lines, the call stack and raised errors.
// Entering a procedure adds a stack entry and returns a handle, and releasing the handle ends the
// traced call, so blocks and local variables decide when each call ends. During an exception the
// depth falls as handles are released, but the entries stay until the error is reported or the
// next call at that level cuts them away. The stack, filter and trace switch are reached through
// global instances, so the cases set the ones they depend on.
class TracerTest : public FrameworkFixture {
protected:
    std::shared_ptr<clsApplication> install()
    {
        auto app = clsApplication::create();
        clsApplication::Install(app);
        return app;
    }
    static std::shared_ptr<QX_ITracer> enter(const QString& cls, const QString& proc,
                                            const std::optional<QString>& args = std::nullopt, bool keep = false)
    {
        // The caller must keep the result in a variable, as a dropped handle ends the call at
        // once. Missing arguments and empty ones differ: nullopt logs only the name, an empty
        // string logs the name with ().
        return clsTracer::Enter(cls, proc, args, keep);
    }
};

TEST_F(TracerTest, WritesEntryActionAndExitLinesIndentedByDepth)
{
    install();
    FrameworkState::instance().LogTraceOn = true;
    // An entry is either a class, which selects all its procedures, or Class::Procedure, which
    // selects just that one.
    TraceStack::instance().setFilter({"Outer", "Inner::Work", "clsApplication"});
    {
        auto outer = enter("Outer", "Run", QStringLiteral("x"));
        outer->setAction("step 1");
        {
            auto inner = enter("Inner", "Work");
            inner->setAction("a");
            auto skipped = enter("Inner", "Skip");  // the filter names another procedure of Inner
            skipped->setAction("hidden");
            auto dotted = enter("Orvo2.Outer", "Run");  // a dotted class is never selected
        }
        // The inner block has ended, so this call is back at the second level and is indented by
        // two spaces.
        auto app = enter("clsApplication", "ReportStatus", QString());
    }
    // A call without any action still writes three lines, as clsApplication shows: entry, empty
    // action and exit. Each setAction adds one more, so Inner::Work has four. Arguments appear on
    // the entry line only, and each level adds one leading space.
    EXPECT_EQ(logLines(), QStringList({
                              " Outer::Run(x): Initalising",
                              " Outer::Run: ",
                              " Outer::Run: step 1",
                              "  Inner::Work: Initalising",
                              "  Inner::Work: ",
                              "  Inner::Work: a",
                              "  Inner::Work: ",
                              "  clsApplication::ReportStatus(): Initalising",
                              "  clsApplication::ReportStatus: ",
                              "  clsApplication::ReportStatus: ",
                              " Outer::Run: ",
                          }));
    EXPECT_TRUE(TraceStack::instance().CallStack().isEmpty());
    EXPECT_EQ(TraceStack::instance().TraceDepth(), 0);
}

TEST_F(TracerTest, TracingOffOrNoFilterWritesNothingButKeepsTheStack)
{
    install();
    // Each pass leaves out one of the two things logging needs: first the switch is off with a
    // filter set, then the switch is on with no filter.
    for (bool on : {false, true}) {
        FrameworkState::instance().LogTraceOn = on;
        if (on)
            TraceStack::instance().clearFilter();
        else
            TraceStack::instance().setFilter({"Outer"});
        auto outer = enter("Outer", "Run");
        outer->setAction("busy");
        // The handle from the first pass is released at the end of the loop body, so the second
        // pass again sees a single entry.
        EXPECT_EQ(TraceStack::instance().CallStack(), QStringList{"Outer::Run"});
        EXPECT_EQ(outer->Action(), "busy");
        EXPECT_TRUE(TraceStack::instance().Busy());
    }
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TracerTest, FailureInsideTwoCallersIsReportedWithTheWholeStackThenCutBack)
{
    auto app = install();
    std::function<void()> three = [] {
        auto t = enter("C", "Three");
        t->setAction("dividing");
        rt::raise(11, "C::Three", "Division by zero");
    };
    auto two = [&] {
        auto t = enter("B", "Two", QStringLiteral("p"));
        t->setAction("calling three");
        three();
    };
    {
        auto top = enter("A", "One");
        top->setAction("running");
        try {
            two();
        } catch (...) {
            // Unwinding has already released the handles of Two and Three, so the depth is back to
            // 1. Their entries must still be there, because the report below prints them with
            // their last actions.
            EXPECT_EQ(TraceStack::instance().CallStack(), QStringList({"A::One", "B::Two(p)", "C::Three"}));
            EXPECT_EQ(TraceStack::instance().TraceDepth(), 1);
            app->ReportError();
        }
        // Reporting cuts the stack back to the current depth and clears the recorded error, so a
        // later failure starts clean.
        EXPECT_EQ(TraceStack::instance().CallStack(), QStringList{"A::One"});
        EXPECT_FALSE(TraceStack::instance().RecordedError().isSet());
    }
    EXPECT_TRUE(TraceStack::instance().CallStack().isEmpty());
    const QStringList lines = logLines();
    // indexOf gives -1 when the line is missing; the assertion then stops the test before the
    // lines after it are compared.
    const int at = int(lines.indexOf("--- C::Three Error:  (11) Division by zero"));
    ASSERT_GE(at, 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(at + 1, 5), QStringList({"------ Call Stack: ------", "A::One when running",
                                                 "B::Two(p) when calling three", "C::Three when dividing",
                                                 "--- End of Call Stack ---"}));
    // The user sees only the description; the source and number go to the log.
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Division by zero"});
}

TEST_F(TracerTest, CleanUpTracerLeavesTheRecordedErrorAndStackAsItFoundThem)
{
    auto app = install();
    struct Cleanup {
        ~Cleanup()
        {
            // Runs while the exception is unwinding. The last argument, true, marks a clean-up
            // call, which must neither remain on the stack nor clear the recorded error.
            auto t = enter("Holder", "Class_Terminate", std::nullopt, true);
            t->setAction("closing");
        }
    };
    auto failing = [] {
        auto t = enter("B", "Two");
        // Declared after t and so destroyed before it: the clean-up call is entered while B::Two
        // is still open.
        Cleanup c;
        rt::raise(13, "B::Two", "Type mismatch");
    };
    auto top = enter("A", "One");
    try {
        failing();
    } catch (...) {
        EXPECT_EQ(TraceStack::instance().CallStack(), QStringList({"A::One", "B::Two"}));
        EXPECT_TRUE(TraceStack::instance().RecordedError().isSet());
        app->ReportError();
    }
    EXPECT_EQ(logLines().filter("Class_Terminate").size(), 0);
    EXPECT_EQ(TraceStack::instance().CallStack(), QStringList{"A::One"});
}

TEST_F(TracerTest, TheHundredAndSecondNestedCallOverflows)
{
    for (bool throughFactory : {true, false}) {
        // The first pass leaves a stack and an installed application behind. Both are removed so
        // that the second pass, which installs none, shows that the limit does not depend on an
        // application.
        TraceStack::instance().reset();
        QX_LibGlobals::setQX_Application(nullptr);
        std::shared_ptr<clsApplication> app = throughFactory ? install() : nullptr;
        int reached = 0;
        std::function<void(int)> nest = [&](int level) {
            auto t = enter("R", "Level");
            reached = level;
            // The recursion has no end of its own; only the overflow error stops it.
            nest(level + 1);
        };
        try {
            nest(1);
            FAIL();
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 10020);
            EXPECT_EQ(e.source(), "clsTracer");
            EXPECT_EQ(e.description(), "Call Stack Overflow");
        }
        // reached is set after the call has been entered. Level 101 gets that far, and level 102
        // raises inside enter, so the value stays 101. Its entry was already on the stack, which
        // gives 102 entries.
        EXPECT_EQ(reached, 101);
        EXPECT_EQ(TraceStack::instance().CallStack().size(), 102);
        EXPECT_EQ(TraceStack::instance().TraceDepth(), 0);
        // The next traced procedure at the outer level cuts the failed entries away.
        auto next = enter("R", "Again");
        EXPECT_EQ(TraceStack::instance().CallStack(), QStringList{"R::Again"});
    }
}

TEST_F(TracerTest, LogObjectsGrammar)
{
    struct Case {
        QString value;
        QStringList selected;
        QStringList notSelected;
        int error;
        QString description;
    };
    const QString bad = QStringLiteral("Parameter LogObjects in the .INI file specified incorrectly");
    // Each row gives the setting, names the filter must hold, names it must not hold, and the
    // expected error, where 0 means it loads. QX_Lib(Initialise) selects that procedure but not
    // the class, and names match in any case. Faults in the outer list give 13001; faults inside
    // brackets give 13002 and name the class.
    const Case cases[] = {
        {"KGUI_ListEdit,QX_Lib(Initialise)", {"KGUI_ListEdit", "qx_lib::initialise"}, {"QX_Lib", "QX_Lib::Load"}, 0, {}},
        {" A ( x , y ) , B ;", {}, {}, 13001, bad},
        {" A ( x , y ) , B , A", {"A::x", "A::y", "B", "A"}, {"A::z"}, 0, {}},
        {"", {}, {"A"}, 0, {}},
        {"X,\"Spaced Name\"", {"X", "Spaced Name"}, {"Spaced"}, 0, {}},
        {"Orvo2.clsApplication", {}, {}, 13001, bad},
        {"A B", {}, {}, 13001, bad},
        {"A(x y)", {}, {}, 13002, bad + ": invalid function list for A"},
        {"A(x", {}, {}, 13002, bad + ": invalid function list for A"},
        {"A(.)", {}, {}, 13002, bad + ": invalid function list for A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        useIni({"LOGOBJECTS=" + c.value});
        try {
            modCommands::LoadLogObjects();
            // Reached only when loading raised nothing, so a row that expects an error fails here.
            EXPECT_EQ(c.error, 0);
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.error);
            EXPECT_EQ(e.description(), c.description);
            continue;
        }
        // Holds for the row with the empty value too: that sets a filter which selects nothing,
        // and is not the same as having no filter.
        EXPECT_TRUE(TraceStack::instance().HasFilter());
        for (const QString& name : c.selected)
            EXPECT_TRUE(TraceStack::instance().FilterHolds(name)) << name.toStdString();
        for (const QString& name : c.notSelected)
            EXPECT_FALSE(TraceStack::instance().FilterHolds(name)) << name.toStdString();
    }
}

TEST_F(TracerTest, CommandStringPasswordNeverReachesTheTraceLog)
{
    install();
    FrameworkState::instance().CmdPwd = "MavTX";
    FrameworkState::instance().LogTraceOn = true;
    TraceStack::instance().setFilter({"DB"});
    {
        auto t = enter("DB", "Connect", QStringLiteral("ODBC;UID=joe;PWD=MavTX"));
        // The action text has no PWD= in front of the password, so it can only be hidden by
        // looking for the value held in CmdPwd.
        t->setAction("login with MavTX");
    }
    EXPECT_FALSE(logText().contains("MavTX"));
    EXPECT_TRUE(logText().contains(" DB::Connect(ODBC;UID=joe;PWD=***): Initalising"));
}

TEST_F(TracerTest, ConnectTextPasswordsNeverReachTheTraceLog)
{
    install();
    FrameworkState::instance().LogTraceOn = true;
    TraceStack::instance().setFilter({"DB"});
    {
        auto t = enter("DB", "Connect", QStringLiteral("ODBC;DSN=S;UID=joe;PWD = Qz8secret"));
        // No CmdPwd is set in this test, so the value has to be found by its key, here in lower
        // case with tabs around the equals sign. The braces let the value contain a semicolon, so
        // it does not end at the first one.
        t->setAction("reading ;DATABASE=/d/app.mdb;pwd\t=\t{Qz8;other}");
    }
    EXPECT_FALSE(logText().contains("Qz8")) << logText().toStdString();
    // The space before the equals sign is kept, while the one after it is replaced together with
    // the value.
    EXPECT_TRUE(logText().contains(" DB::Connect(ODBC;DSN=S;UID=joe;PWD =***): Initalising")) << logText().toStdString();
}

}  // namespace
