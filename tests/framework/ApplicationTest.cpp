// The application services object: the object factory, error reports, status and event yielding.
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/FrameworkFixture.h"
#include "framework/core/Commands.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsTracer.h"

namespace {

// Tests the application services object against fake windows, a fake clock, a fake message box and
// a log that can be read back. Each test gets a newly installed application and a visible main
// window, calls the service, then checks what reached the fakes. The factory tests create Probe
// objects, which record the identifier they were made under and the parameters they were
// initialised with. Errors go through reportAfter, so that ReportError runs while the exception is
// still being handled. Answers for the message box have to be queued before the call that opens
// it.
class ApplicationTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        app = clsApplication::create();
        clsApplication::Install(app);
        FrameworkState::instance().AppTitle = "Tallybook";
        main = std::make_shared<FakeWindow>();
        main->visible = true;
        KGUI_Interface::instance().setMainWindow(main);
        // The registry is one object for the whole process and outlives the fixture, so the probe
        // classes are registered by the first test only.
        static bool probes = false;
        if (!probes) {
            probes = true;
            for (const char* id : {"Zant_Lib.QX_Probe", "Zant_Lib.FN_Probe", "Zant_Lib.OP_Probe", "Zant_Lib.DB_Probe",
                                   "Other.Thing", "Orvo2.KGUI_FormHandler", "Orvo2.frmDetails2", "Orvo2.frmResults",
                                   "Orvo2.frmResults2", "Orvo2.frmResultsGen", "Orvo2.KGUI_CtlObjGeneral",
                                   "Orvo2.KGUI_CtlObjSherCombo", "Orvo2.KGUI_ListEdit", "Orvo2.KGUI_PivotGraph",
                                   "Orvo2.KGUI_DetailsView", "Orvo2.clsDBTransaction", "Orvo2.frmNamedForm"}) {
                const QString name = QLatin1String(id);
                // The name is captured by value because the creator runs long after this loop's
                // variable has gone; it becomes the probe's id, by which tests tell which class
                // was made.
                rt::ComponentRegistry::instance().registerClass(name, [name] { return rt::ObjectPtr(std::make_shared<Probe>(name)); });
            }
        }
    }

    // Runs body inside a catch block, as the code that owns a user action does, and reports.
    void reportAfter(const std::function<void()>& body)
    {
        // A body that raises nothing also reports nothing, so the checks on the box and the log
        // then fail in the calling test.
        try {
            body();
        } catch (...) {
            app->ReportError();
        }
    }

    std::shared_ptr<clsApplication> app;
    std::shared_ptr<FakeWindow> main;
};

// Gives null both for a null object and for one that is not a Probe, so a single truth check
// covers both.
std::shared_ptr<Probe> probe(const rt::ObjectPtr& o) { return std::dynamic_pointer_cast<Probe>(o); }

TEST_F(ApplicationTest, FactoryRoutesNamesByPrefixPointAndOwnLibrary)
{
    // A known prefix leads to Zant_Lib whatever its case, so "fn_probe" makes Zant_Lib.FN_Probe. A
    // name with a point is taken as it stands, and other names are looked up in Orvo2.
    // "DB_Transaction" is the exception: in spite of its prefix it makes Orvo2.clsDBTransaction.
    struct Case {
        const char* name;
        const char* created;  // identifier of the probe made; nullptr: nothing
    } cases[] = {
        {"QX_Probe", "Zant_Lib.QX_Probe"}, {"fn_probe", "Zant_Lib.FN_Probe"},
        {"OP_Probe", "Zant_Lib.OP_Probe"}, {"DB_Probe", "Zant_Lib.DB_Probe"},
        {"Other.Thing", "Other.Thing"},     {"KGUI_FormHandler", "Orvo2.KGUI_FormHandler"},
        {"frmDetails2", "Orvo2.frmDetails2"}, {"frmResults", "Orvo2.frmResults"},
        {"FRMRESULTS2", "Orvo2.frmResults2"}, {"frmResultsGen", "Orvo2.frmResultsGen"},
        {"KGUI_ListEdit", "Orvo2.KGUI_ListEdit"}, {"DB_Transaction", "Orvo2.clsDBTransaction"},
        {"QX_Missing", nullptr},            {"No.Such", nullptr},
        {"NoSuchClass", nullptr},
    };
    const auto params = OP_Pair::create("p", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt::ObjectPtr plain, withParams;
        // A name without a class must give null and not raise, with and without parameters.
        ASSERT_NO_THROW(plain = app->CreateObject(c.name, nullptr));
        ASSERT_NO_THROW(withParams = app->CreateObject(c.name, params));
        if (!c.created) {
            EXPECT_EQ(plain, nullptr);
            EXPECT_EQ(withParams, nullptr);
            continue;
        }
        ASSERT_TRUE(probe(plain) && probe(withParams));
        EXPECT_EQ(probe(plain)->id, c.created);
        EXPECT_TRUE(probe(plain)->initialised.isEmpty());
        ASSERT_EQ(probe(withParams)->initialised.size(), 1);
        // Compares pointers: Initialise must be given the caller's own object, not a copy of it.
        EXPECT_EQ(probe(withParams)->initialised[0].toObject(), params);
    }
}

TEST_F(ApplicationTest, FactoryAnswersItsOwnNames)
{
    // Details without standard buttons, and no Initialise without parameters.
    auto details = probe(app->CreateObject("frmDetails1", nullptr));
    ASSERT_TRUE(details);
    // No class is registered as frmDetails1; the name is answered with frmDetails2, told to leave
    // out its standard buttons.
    EXPECT_EQ(details->id, "Orvo2.frmDetails2");
    EXPECT_EQ(details->incStdButtons, std::optional<bool>(false));
    EXPECT_TRUE(details->initialised.isEmpty());

    FrameworkState::instance().ProfileDb = std::make_shared<FakeDatabase>("profile");
    // The same pointer is expected: the factory hands out the database held in the shared state
    // and makes no new one.
    EXPECT_EQ(app->CreateObject("DBProfile", nullptr), FrameworkState::instance().ProfileDb);

    for (const char* name : {"Commands", "ORVO.Commands", "orvo2.commands"})
        EXPECT_TRUE(std::dynamic_pointer_cast<Commands>(app->CreateObject(name, nullptr))) << name;

    // Asking the factory for a tracer enters the call on the trace stack, so class, method and
    // argument show up below as one entry.
    auto tracer = std::dynamic_pointer_cast<QX_ITracer>(
        app->CreateObject("QX_ITracer", clsTracer::Arguments("clsApplication", "Test", QStringLiteral("1"))));
    ASSERT_TRUE(tracer);
    EXPECT_EQ(TraceStack::instance().CallStack(), QStringList{"clsApplication::Test(1)"});
}

TEST_F(ApplicationTest, FactoryPicksControlObjectsAndResultsViewsByControlType)
{
    // The second argument is a control, and its type name decides the class made. Control objects
    // come back without Initialise having been called, while results views are initialised once. A
    // Label has no control object, so null is expected for it.
    struct Case {
        const char* factoryName;
        const char* controlType;
        const char* created;
        bool initialised;
    } cases[] = {
        {"KGUI_IControlObject", "TextBox", "Orvo2.KGUI_CtlObjGeneral", false},
        {"KGUI_IControlObject", "CheckBox", "Orvo2.KGUI_CtlObjGeneral", false},
        {"KGUI_IControlObject", "TextButton", "Orvo2.KGUI_CtlObjGeneral", false},
        {"KGUI_IControlObject", "SSDBCombo", "Orvo2.KGUI_CtlObjSherCombo", false},
        {"KGUI_IControlObject", "Label", nullptr, false},
        {"KGUI_IShowResults", "SSDBGrid", "Orvo2.KGUI_ListEdit", true},
        {"KGUI_IShowResults", "DSSDBGrid", "Orvo2.KGUI_ListEdit", true},
        {"KGUI_IShowResults", "DCube", "Orvo2.KGUI_PivotGraph", true},
        {"KGUI_IShowResults", "PictureBox", "Orvo2.KGUI_DetailsView", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controlType);
        // The empty id is of no interest here; the probe plays the control and only its type name
        // matters.
        auto control = std::make_shared<Probe>(QString(), c.controlType);
        auto made = probe(app->CreateObject(c.factoryName, control));
        if (!c.created) {
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(made->id, c.created);
        EXPECT_EQ(made->initialised.size(), c.initialised ? 1 : 0);
    }
}

TEST_F(ApplicationTest, FormByDescriptionChoosesTheWindowByTheEnquiry)
{
    try {
        // A pair is a valid object but not a description, so the factory must refuse it by number
        // and text before it looks for a window.
        app->CreateObject("formByDescription", OP_Pair::create("text", "get (Name)"));
        // FAIL returns from the test and does not throw, so the catch below cannot swallow it.
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 9991);
        EXPECT_EQ(e.description(), "CreateObject(formByDescription) requires OP_Description as a second parameter");
    }
    auto var = [](const char* name) { return OP_ExpressionPtr(OP_Variable::create(name)); };
    // The function's name is the first item of its own argument list: call("Sum", {var("Sales")})
    // builds the list Sum, Sales under OP_Function. The arguments are passed by value, so the
    // prepend leaves the caller's vector alone.
    auto call = [&](const char* function, QVector<OP_ExpressionPtr> args) {
        args.prepend(var(function));
        auto list = OP_Expressions::create();
        for (const auto& a : args)
            list->Add(a);
        return OP_ExpressionPtr(OP_Operation::create(OP_Function, list));
    };
    auto enquiry = [](QVector<OP_ExpressionPtr> data) {
        auto items = OP_Expressions::create();
        for (const auto& d : data)
            items->Add(d);
        auto desc = OP_Description::create();
        desc->setData(items);
        return desc;
    };
    // The enquiry's data picks the window: Details gives frmResults, Form gives the form named by
    // its first argument, and plain fields give frmResults2. Any function will not do for a
    // special window: Sum is treated like plain fields.
    struct Case {
        OP_DescriptionPtr desc;
        const char* created;
    } cases[] = {
        {enquiry({call("Details", {var("Clients")})}), "Orvo2.frmResults"},
        {enquiry({call("Form", {OP_Constant::create("frmNamedForm"), var("Clients")})}), "Orvo2.frmNamedForm"},
        {enquiry({var("Name"), var("Town")}), "Orvo2.frmResults2"},
        {enquiry({call("Sum", {var("Sales")})}), "Orvo2.frmResults2"},
    };
    for (const auto& c : cases) {
        const auto& desc = c.desc;
        SCOPED_TRACE(desc->toString().toStdString());
        // The name differs in case from the one used above, and is still recognised.
        auto made = probe(app->CreateObject("FormByDescription", desc));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->id, c.created);
        ASSERT_EQ(made->initialised.size(), 1);
        EXPECT_EQ(made->initialised[0].toObject(), desc);
    }
}

TEST_F(ApplicationTest, ErrorReportsByClass)
{
    const QString logName = qEnvironmentVariable("LogFileXX");
    // Each row raises one error number and says how the user answers, whether the log is written
    // and how the box begins. An answer of 0 goes with an empty prompt: 18000, the number of a
    // cancelled run, and 32755 pass without box or log. Rows 91 and 1500 get the same box but
    // opposite answers, so only 91 opens the log.
    struct Case {
        int number;
        int answer;
        bool logged;
        QString prompt;  // start of the box's text; empty: no box
    } cases[] = {
        {91, rt::vbYes, true, "SYSTEM ERROR ENCOUNTERED \r\nThe details are reported in file " + logName + "\r\n"},
        {1500, rt::vbNo, true, "SYSTEM ERROR ENCOUNTERED "},
        {460, rt::vbOK, true, "Described 460"},
        {3197, rt::vbOK, true, "Described 3197"},  // a row another station changed: a message
        {3026, rt::vbOK, true, "Described 3026"},  // a full disk: told as it is, no helpdesk
        {19000, rt::vbYes, true, "Connection to database is broken; would you like to try re-connecting ?"},
        {17800, rt::vbOK, true, "Described 17800"},
        {18000, 0, false, {}},
        {32755, 0, false, {}},
    };
    // Keeps each command as "command|text"; a reconnection without text therefore reads
    // "cmdReconnect|".
    struct Handler : QX_ICommandHandler {
        QStringList commands;
        int Assess(const QString&, const QString&) override { return 0; }
        bool Execute(const QString& c, const QString& t) override
        {
            commands << c + "|" + t;
            return true;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Handler, prompts, opened files and log all start empty in each round, so the counts
        // below belong to one error.
        auto handler = std::make_shared<Handler>();
        QX_LibGlobals::setQX_CommandHandler(handler);
        host.messageBox->prompts.clear();
        host.desktopOpen->opened.clear();
        clearLog();
        // Queued only where a box is expected; an answer left over would be taken by the box of a
        // later round.
        if (c.answer)
            host.messageBox->answers.enqueue(c.answer);
        // Plays the procedure that owns the user action. The inner tracer is left while the
        // exception unwinds, so after the report this entry alone must remain on the stack.
        auto outer = clsTracer::Enter("Form", "Click");
        reportAfter([&] {
            auto inner = clsTracer::Enter("Worker", "Run");
            rt::raise(c.number, "Worker::Run", QStringLiteral("Described %1").arg(c.number));
        });
        // The recorded error has to be cleared by the report, or the next error would be mixed up
        // with this one.
        EXPECT_FALSE(TraceStack::instance().RecordedError().isSet());
        EXPECT_EQ(TraceStack::instance().CallStack(), QStringList{"Form::Click"});
        const QStringList lines = logLines();
        // Comparing with the flag checks both ways: the line must be there for a logged error and
        // missing for a silent one.
        EXPECT_EQ(lines.contains(QStringLiteral("--- Worker::Run Error:  (%1) Described %1").arg(c.number)), c.logged);
        // The list is searched for whole lines, so the heading above, which also holds this name,
        // does not count; the procedure needs a line of its own.
        EXPECT_EQ(lines.contains("Worker::Run"), c.logged);
        if (c.prompt.isEmpty()) {
            EXPECT_TRUE(host.messageBox->prompts.isEmpty());
            EXPECT_TRUE(lines.isEmpty());
            continue;
        }
        ASSERT_EQ(host.messageBox->prompts.size(), 1);
        EXPECT_TRUE(host.messageBox->prompts[0].startsWith(c.prompt)) << host.messageBox->prompts[0].toStdString();
        // Viewing the log goes through the desktop, and a reconnection through the command handler.
        EXPECT_EQ(host.desktopOpen->opened.size(), c.number == 91 ? 1 : 0);
        EXPECT_EQ(handler->commands, c.number == 19000 ? QStringList{"cmdReconnect|"} : QStringList());
    }
}

TEST_F(ApplicationTest, ErrorReportLogsTheEngineErrorsAndWaitWindowTextAndMasksThePassword)
{
    FrameworkState::instance().CmdPwd = "MavTX";
    // The engine's own errors say more than the error raised below. The first one's text is
    // expected in the log heading, and both are expected as lines of their own, even the one
    // numbered 0.
    database->errors = {{3151, "ODBC--connection to 'srv' failed. PWD=MavTX", "DAO.Database"},
                        {0, "[unixODBC] login timeout", "ODBC.Connection"}};
    auto wait = std::make_shared<FakeWaitWindow>();
    TestWindows::current().wait = wait;
    // Starts a busy state with a wait window, which the report is expected to end.
    app->ReportStatus("Loading clients", false);
    host.messageBox->answers.enqueue(rt::vbOK);
    reportAfter([] { rt::raise(3146, "DB_Database::Connect", "ODBC--call failed."); });
    const QStringList lines = logLines();
    // The number is that of the raised error, 3146, but the text is that of the first engine error
    // in place of "ODBC--call failed."
    EXPECT_TRUE(lines.contains("--- DB_Database::Connect Error:  (3146) ODBC--connection to 'srv' failed. PWD=***"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("DAO.Database(3151): ODBC--connection to 'srv' failed. PWD=***"));
    EXPECT_TRUE(lines.contains("ODBC.Connection(0): [unixODBC] login timeout"));
    // Searches the whole log, so a password in a line not named above would fail the test too.
    EXPECT_FALSE(logText().contains("MavTX"));
    EXPECT_EQ(database->refreshes, 1);
    // The box tells what was running; the busy state has ended.
    ASSERT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_FALSE(host.messageBox->prompts[0].contains("MavTX"));
    EXPECT_FALSE(KGUI_Interface::instance().Busy());
    EXPECT_EQ(wait->unloadCount, 1);
}

TEST_F(ApplicationTest, ErrorReportMasksConnectTextPasswordsWrittenWithBlanks)
{
    // This test sets no CmdPwd, so the masking has to go by the keyword in the connect text and
    // not by a known password. The blanks around the equals sign must not hide the keyword.
    database->errors = {{3151, "ODBC--connection to 'ODBC;DSN=S;PWD = Qz8secret' failed.", "DAO.Database"}};
    host.messageBox->answers.enqueue(rt::vbOK);
    // The second spelling: the long keyword in small letters, with tabs around the sign.
    reportAfter([] { rt::raise(3146, "DB_Database::Connect", "ODBC;DSN=S;password\t=\tQz8secret"); });
    const QStringList lines = logLines();
    EXPECT_FALSE(logText().contains("Qz8")) << lines.join('\n').toStdString();
    // The mask takes in all that follows the sign, here the closing quote and "failed." as well,
    // while the blank before the sign stays.
    EXPECT_TRUE(lines.contains("DAO.Database(3151): ODBC--connection to 'ODBC;DSN=S;PWD =***")) << lines.join('\n').toStdString();
    ASSERT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_FALSE(host.messageBox->prompts[0].contains("Qz8"));
}

TEST_F(ApplicationTest, SystemErrorBoxNamesWhatWasRunning)
{
    auto wait = std::make_shared<FakeWaitWindow>();
    TestWindows::current().wait = wait;
    // The status text is what the box names after "while".
    app->ReportStatus("Loading clients", true);
    host.messageBox->answers.enqueue(rt::vbNo);
    // Hidden on purpose: the report has to bring the main window back, as checked below.
    main->visible = false;
    reportAfter([] { rt::raise(91, "X::Y"); });
    ASSERT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_TRUE(host.messageBox->prompts[0].startsWith("SYSTEM ERROR ENCOUNTERED  while Loading clients\r\n"));
    EXPECT_TRUE(main->visible);
    EXPECT_TRUE(host.desktopOpen->opened.isEmpty());
}

TEST_F(ApplicationTest, StatusShowsTheWaitWindowAndStopRaisesCancelled)
{
    // A blank status without the wait window does nothing at all.
    app->ReportStatus("", false);
    EXPECT_EQ(host.eventPump->calls, 0);

    auto wait = std::make_shared<FakeWaitWindow>();
    TestWindows::current().wait = wait;
    app->ReportStatus("Reading", true);
    EXPECT_TRUE(KGUI_Interface::instance().Busy());
    EXPECT_TRUE(wait->visible);
    ASSERT_EQ(wait->owners.size(), 1);
    EXPECT_EQ(wait->owners[0], main);
    // The main window is disabled while the wait window is up, and enabled again by the blank
    // status at the end.
    EXPECT_FALSE(main->enabled);
    EXPECT_EQ(wait->text, "Reading");
    EXPECT_EQ(wait->caption, "Please wait ...");
    EXPECT_TRUE(wait->cancelVisible);
    EXPECT_EQ(wait->pointer, KGUI_Window::vbArrow);

    // The stop button, pressed while CheckEvents lets events run, ends it with 18000; the request
    // stays set, so the next status report ends the same way.
    host.eventPump->onProcess = [&] { wait->stop = true; };
    // CheckEvents yields at most once per clock second, so the clock is set to a new time to make
    // sure that events, and with them the stop button, run.
    host.clock->current = rt::DateValue{46001.0};
    auto expectCancelled = [](const std::function<void()>& call) {
        try {
            call();
            // Leaves only this lambda, so the rest of the test still runs after a failure here.
            FAIL();
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 18000);
            EXPECT_EQ(e.description(), "Processing terminated at your request");
            EXPECT_EQ(e.source(), "clsApplication");
        }
    };
    expectCancelled([&] { app->CheckEvents(); });
    // With the hook gone nothing presses stop again, so the second cancellation can come only from
    // the request still being set.
    host.eventPump->onProcess = nullptr;
    expectCancelled([&] { app->ReportStatus("Still reading", true); });

    // A blank status ends the busy state. It must also withdraw the stop request, or the next
    // piece of work would be cancelled at once.
    app->ReportStatus("", false);
    EXPECT_FALSE(KGUI_Interface::instance().Busy());
    EXPECT_TRUE(main->enabled);
    EXPECT_EQ(wait->unloadCount, 1);
    EXPECT_FALSE(wait->stop);
}

TEST_F(ApplicationTest, HourglassOnlyAndShowingWithoutOwnerAfterRefusal)
{
    auto wait = std::make_shared<FakeWaitWindow>();
    TestWindows::current().wait = wait;
    // An asterisk as text asks for the hourglass alone; no wait window appears, and the pointer
    // changes both on the main window and on the screen.
    app->ReportStatus("*", false);
    EXPECT_FALSE(wait->visible);
    EXPECT_EQ(main->pointer, KGUI_Window::vbHourglass);
    EXPECT_EQ(KGUI_Interface::instance().Screen()->MousePointer(), KGUI_Window::vbHourglass);
    app->ReportStatus("", false);
    EXPECT_EQ(main->pointer, KGUI_Window::vbDefault);
    EXPECT_EQ(KGUI_Interface::instance().Screen()->MousePointer(), KGUI_Window::vbDefault);

    auto refusing = std::make_shared<FakeWaitWindow>();
    refusing->refuseOwner = true;
    TestWindows::current().wait = refusing;
    app->ReportStatus("Working", false);
    EXPECT_TRUE(refusing->visible);
    // The fake notes each owner it is offered: first the main window, which it refuses, then none,
    // with which it shows.
    EXPECT_EQ(refusing->owners, QList<KGUI_WindowPtr>({main, nullptr}));
    app->ReportStatus("", false);
    app->ReportStatus("Again", false);
    EXPECT_EQ(refusing->owners.last(), nullptr);  // remembered: no owner from now on
}

TEST_F(ApplicationTest, CheckEventsYieldsAtMostOncePerClockSecond)
{
    host.clock->current = rt::DateValue{46000.25};
    app->CheckEvents();
    app->CheckEvents();
    EXPECT_EQ(host.eventPump->calls, 1);
    // The serial counts days, so 0.4 / 86400 is 0.4 seconds. The time is then still within the
    // second of the last yield and no events run; adding 1.0 more makes 1.4 seconds, which is in
    // the next second.
    host.clock->current.serial += 0.4 / 86400;
    app->CheckEvents();
    EXPECT_EQ(host.eventPump->calls, 1);
    host.clock->current.serial += 1.0 / 86400;
    bool yielding = false;
    // InYield can be seen as true only from inside the event processing, so the hook copies it
    // there; after the call it must be false again.
    host.eventPump->onProcess = [&] { yielding = app->InYield(); };
    app->CheckEvents();
    EXPECT_EQ(host.eventPump->calls, 2);
    EXPECT_TRUE(yielding);
    EXPECT_FALSE(app->InYield());
}

TEST_F(ApplicationTest, ShowMessageHidesTheWaitWindowAndLogsThePrompt)
{
    auto wait = std::make_shared<FakeWaitWindow>();
    TestWindows::current().wait = wait;
    app->ReportStatus("Busy", false);
    bool hiddenMeanwhile = false;
    // A queued answer could not look at the wait window while the box is open, so this box runs a
    // function of the test at that moment and keeps the title.
    struct Box : rt::IMessageBox {
        std::function<int()> answer;
        QString title;
        int show(const QString&, int, const QString& t) override
        {
            title = t;
            return answer();
        }
    };
    auto box = std::make_shared<Box>();
    box->answer = [&] {
        hiddenMeanwhile = !wait->visible;
        return rt::vbNo;
    };
    rt::HostServices::setMessageBox(box);
    // "%s1" is replaced by the first parameter, which gives "Delete Smith ?"; the box's answer is
    // handed back unchanged.
    EXPECT_EQ(KGUI_Application::ShowMessage("Delete %s1 ?", rt::vbYesNo, {rt::Variant("Smith")}), rt::vbNo);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(wait->visible);
    EXPECT_EQ(box->title, "Tallybook");
    // The log keeps the text after replacement and the answer as a number: 7 is vbNo.
    EXPECT_TRUE(logLines().contains("Prompted: Delete Smith ?, user's reply: 7"));
}

}  // namespace
