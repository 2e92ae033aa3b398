/*
 * Joins the framework to the data library as its application object, converter, caption renderer
 * and command handler. A command passes from the active window through the cross-reference to the
 * command definitions until one of them takes it, and a failure on the way goes to ReportError.
 * Values become text through toString and Translate and return through fromString; both directions
 * use code tables that are loaded when needed and cached here. The status methods share the wait
 * window in FrameworkState, whose stop flag they turn into a cancel error.
 */
#include "framework/core/clsApplication.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/core/Commands.h"
#include "framework/core/DatabaseLayer.h"
#include "framework/core/CommandDefinition.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_ErrorText.h"
#include "framework/core/KGUI_MainWindowLock.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/core/KGUI_IFormHandler.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "framework/core/KGUI_IMenus.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/core/KGUI_IWaitWindow.h"
#include "framework/core/KGUI_View.h"
#include "framework/core/OpLibBridge.h"
#include "framework/core/TraceStack.h"
#include "framework/core/clsTracer.h"
#include "framework/core/modCommands.h"
#include "framework/core/SessionHooks.h"
#include "framework/core/ValueFormat.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Parse.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <cmath>
#include <exception>
#include <new>
#include <optional>

namespace {

const QString kSource = QStringLiteral("clsApplication");
// Follows a code that its table does not name, so that the user sees the code is unknown.
const QString kUnknownCodeMarker = QStringLiteral("**");

struct CurrentError {
    int number = 0;
    QString description;
    QString source;
};

// The error being handled by an enclosing catch block, if any.
std::optional<CurrentError> currentError()
{
    std::exception_ptr p = std::current_exception();
    // Outside a catch block the pointer is null, and rethrowing a null pointer is undefined.
    if (!p)
        return std::nullopt;
    try {
        std::rethrow_exception(p);
    } catch (const rt::RuntimeError& e) {
        return CurrentError{e.number(), e.description(), e.source()};
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand first; below the
        // general one, a lack of memory would be reported as an invalid call.
        return CurrentError{rt::errOutOfMemory, rt::RuntimeError::standardDescription(rt::errOutOfMemory), QString()};
    } catch (const std::exception& e) {
        return CurrentError{rt::errInvalidCall, QString::fromUtf8(e.what()), QString()};
    } catch (...) {
        return CurrentError{rt::errInvalidCall, rt::RuntimeError::standardDescription(rt::errInvalidCall), QString()};
    }
}

// Errors reported as system errors, with the offer to view the log.
// 3197 (another station changed the row being saved) is the user's to resolve, and 3026 (a full disk)
// the machine's: a message, not a fault.
bool isSystemError(int n)
{
    // Numbers above 11000, such as 18300 or 18601, fall outside the ranges and get the plain
    // message box. 460 is left out of its range and is shown the same way.
    return n == 5 || n == 6 || n == 28 || n == 91 || n == 94 || (n >= 401 && n <= 499 && n != 460) ||
           (n >= 1001 && n <= 11000 && n != 3197 && n != 3026);
}

// These three numbers also count as system errors, so the engine's entries end up in the log file
// that the user is offered to view.
bool hasEngineErrorList(int n) { return n == 3146 || n == 440 || n == 9500; }

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

rt::ObjectPtr createOrvo2(const QString& className)
{
    // What create throws passes on to the caller here, whereas the last branch of CreateObject
    // turns it into a null object.
    return rt::ComponentRegistry::instance().create(modCommands::LibraryName() + QLatin1Char('.') + className);
}

// The text of an expression's value: a constant's value, otherwise its text.
QString valueText(const OP_ExpressionPtr& ex)
{
    if (auto c = std::dynamic_pointer_cast<OP_Constant>(ex))
        return c->Value().toString();
    return OP_Expression::textOf(ex);
}

}  // namespace

void clsApplication::Install(const std::shared_ptr<clsApplication>& app)
{
    // One object takes the four roles, so a conversion asked for by the data library and one asked
    // for by the framework use the same code-table caches.
    QX_LibGlobals::setQX_Application(app);
    QX_LibGlobals::setQX_Convert(app);
    QX_LibGlobals::setQX_GetCaptionObj(app);
    QX_LibGlobals::setQX_CommandHandler(app);
}

// ---- Error report ----------------------------------------------------------------------------------

void clsApplication::ReportError()
{
    // Works in stages: record the error being handled, add the engine's details, log and show the
    // result, then clear the trace state. Called outside a catch block, it reports the error that
    // was recorded earlier.
    TraceStack& ts = TraceStack::instance();
    try {
        const FrameworkState& fs = FrameworkState::instance();
        DatabaseLayer& db = DatabaseLayer::Current();
        auto mask = [&](const QString& text) { return fs.MaskSecrets(text); };

        if (auto current = currentError(); current && current->number > 0) {
            TraceStack::ErrorRecord rec;
            rec.number = current->number;
            rec.description = current->description;
            rec.source = current->source;
            ts.setRecordedError(rec);
        }
        TraceStack::ErrorRecord rec = ts.RecordedError();
        QVector<DatabaseLayer::EngineError> engine;
        // The list is copied before RefreshErrors runs, so the log lines below do not depend on
        // what the refresh leaves behind.
        rt::tryRun([&] { engine = db.Errors(); });
        // For 3146 the engine's first entry supplies the description, both in the log and in the
        // message. With an empty engine list the exception's own text stays.
        if (rec.number == 3146 && !engine.isEmpty())
            rec.description = engine.first().description;
        rt::tryRun([&] { db.RefreshErrors(); });

        // A silent cancel is neither logged nor shown, but the clearing at the end of the method
        // still takes place.
        if (!rt::isSilentCancel(rec.number)) {
            Proc::WriteLog(QStringLiteral("\r\n"));
            QString head = QStringLiteral("--- ") + rec.source;
            if (rec.line > 0)
                head += QLatin1Char('(') + QString::number(rec.line) + QLatin1Char(')');
            head += QStringLiteral(" Error:  (") + QString::number(rec.number) + QStringLiteral(") ") + rec.description;
            Proc::WriteLog(mask(head));
            if (hasEngineErrorList(rec.number))
                for (const auto& e : engine)
                    Proc::WriteLog(mask(e.source + QLatin1Char('(') + QString::number(e.number) + QStringLiteral("): ") +
                                        e.description));
            for (const QString& line : ts.ReportLines())
                Proc::WriteLog(mask(line));

            KGUI_Interface& gui = KGUI_Interface::instance();
            rt::tryRun([&] {
                if (auto main = gui.MainWindow(); main && !main->Visible())
                    main->Show();
            });
            QString suffix;
            // The wait text has to be read before the blank ReportStatus, which unloads the wait
            // window. The suffix is used in the system-error prompt, to say what was going on when
            // the error came.
            if (gui.Busy()) {
                rt::tryRun([&] {
                    const QString text = fs.WaitWindow ? fs.WaitWindow->Text() : QString();
                    suffix = QX_Lib2::TranslateString(QStringLiteral(" while ") + text);
                });
                rt::tryRun([&] { ReportStatus(QString(), false); });
            }

            const QString title = fs.AppTitle;
            auto log = [](const QString& line) { Proc::WriteLog(line); };
            rt::tryRun([&] {
                if (isSystemError(rec.number)) {
                    const QString logFile = Proc::GetEnvVar(QStringLiteral("LogFileXX"));
                    const QString prompt =
                        QX_Lib2::FormatString(QStringLiteral("SYSTEM ERROR ENCOUNTERED %s1"), {rt::Variant(suffix)}) +
                        QStringLiteral("\r\n") +
                        QX_Lib2::FormatString(QStringLiteral("The details are reported in file %s1"),
                                              {rt::Variant(logFile)}) +
                        QStringLiteral("\r\n") +
                        QX_Lib2::TranslateString(
                            QStringLiteral("Please e-mail that file to helpdesk together with the description of the problem")) +
                        QStringLiteral("\r\n") + QX_Lib2::TranslateString(QStringLiteral("Would you like to view the file ?"));
                    if (rt::MsgBox(mask(prompt), rt::vbYesNo | rt::vbCritical, title, log) == rt::vbYes)
                        Proc::OpenDocument(logFile);  // through the desktop, never by starting an editor
                } else if (rec.number == 19000) {
                    const QString prompt = QX_Lib2::TranslateString(
                        QStringLiteral("Connection to database is broken; would you like to try re-connecting ?"));
                    // The reconnect command runs while this report is still open, and it may
                    // report an error of its own. Since rec is a local copy, such a nested report
                    // does not change the one in progress.
                    if (rt::MsgBox(prompt, rt::vbYesNo | rt::vbQuestion, title, log) == rt::vbYes)
                        if (auto handler = QX_LibGlobals::QX_CommandHandler())
                            handler->Execute(QStringLiteral("cmdReconnect"), QString());
                } else {
                    // The box says what went wrong in the user's words; enquiries and statements stay in the log.
                    rt::MsgBox(mask(QX_Lib2::TranslateString(KGUI_ErrorText::ForUser(rec.number, rec.description))),
                               rt::vbOKOnly | rt::vbExclamation, title, log);
                }
            });
        }
    } catch (...) {
        // Reporting never fails.
    }
    // Stands outside the try block so that it also runs after a failed report. ReportLines needs
    // the entries beyond the current depth, so they are cut off only now: with five entries and a
    // depth of 2, the last three go.
    rt::tryRun([&] {
        ts.clearRecordedError();
        ts.CutBack(ts.TraceDepth());
    });
}

// ---- Status and events -----------------------------------------------------------------------------

void clsApplication::processEventsInYield()
{
    // While inYield_ is set, Execute refuses commands. The earlier value is restored instead of
    // false, so that a nested call does not lift the refusal while the outer one is still
    // processing events.
    const bool before = inYield_;
    inYield_ = true;
    rt::tryRun([] { rt::HostServices::eventPump().processEvents(); });
    inYield_ = before;
}

std::shared_ptr<KGUI_IWaitWindow> clsApplication::loadWaitWindow()
{
    FrameworkState& fs = FrameworkState::instance();
    // An existing wait window is reused. The interface is marked busy only when a window was
    // really created, so a failed creation does not leave a busy state behind.
    if (!fs.WaitWindow) {
        fs.WaitWindow = std::dynamic_pointer_cast<KGUI_IWaitWindow>(CreateObject(QStringLiteral("frmWait"), nullptr));
        if (fs.WaitWindow)
            KGUI_Interface::instance().setBusy(true);
    }
    return fs.WaitWindow;
}

void clsApplication::unloadWaitWindow()
{
    FrameworkState& fs = FrameworkState::instance();
    // The window is taken out of the shared state before Unload, so code that runs during the
    // unloading finds no wait window to reuse. The local pointer keeps the object alive until
    // Unload has returned.
    auto wait = std::move(fs.WaitWindow);
    fs.WaitWindow.reset();
    KGUI_Interface::instance().setBusy(false);
    KGUI_MainWindowLock::HoldForWaitWindow(false);
    if (wait)
        wait->Unload();
}

void clsApplication::ReportStatus(const QString& statusText, bool CanCancel)
{
    // A blank text ends the status, "*" asks for the hourglass alone, and another text is shown in
    // the wait window. When nothing is busy, a blank text returns at once, so callers may end a
    // status without knowing whether one is open.
    KGUI_Interface& gui = KGUI_Interface::instance();
    const KGUI_WindowPtr main = gui.MainWindow();
    if (Proc::IsBlank(rt::Variant(statusText))) {
        if (!gui.Busy())
            return;
        KGUI_WindowPtr active;
        // The stop flag is cleared while the wait window is still reachable, and unloadWaitWindow
        // comes last because it removes the window from FrameworkState. If no active window is
        // found, active stays null and the later step that uses it does nothing.
        rt::runIgnoringErrors({
            [&] { KGUI_MainWindowLock::HoldForWaitWindow(false); },
            [&] { active = gui.ActiveWindow(); if (active) active->setEnabled(true); },
            [&] { if (auto w = FrameworkState::instance().WaitWindow) w->setStopProcessing(false); },
            [&] { gui.Screen()->setMousePointer(KGUI_Window::vbDefault); },
            [&] { if (main) main->setMousePointer(KGUI_Window::vbDefault); },
            [&] { if (active) active->setMousePointer(KGUI_Window::vbDefault); },
            [&] { rt::HostServices::eventPump().processEvents(); },
            [&] { unloadWaitWindow(); },
        });
    } else {
        std::shared_ptr<KGUI_IWaitWindow> wait;
        rt::tryRun([&] { wait = loadWaitWindow(); });
        // Starts as true, and a missing window counts as visible, so a failed load or a failed
        // query skips the block that would call ShowModeless on it.
        bool waitVisible = true;
        rt::tryRun([&] { waitVisible = !wait || wait->Visible(); });
        if (!waitVisible) {
            // For "*" the wait window is loaded but not shown; the main window is held all the
            // same further down.
            if (statusText != QLatin1String("*")) {
                FrameworkState& fs = FrameworkState::instance();
                bool refused = false;
                try {
                    wait->ShowModeless(fs.WaitWithoutOwner ? nullptr : main);
                } catch (const rt::RuntimeError& e) {
                    // Only 373 leads to a second try without an owner, and WaitWithoutOwner makes
                    // later statuses skip the refused attempt. After another failure the window
                    // stays hidden, and the next status with a text tries again.
                    refused = e.number() == 373;
                } catch (...) {
                }
                rt::tryRun([] { rt::HostServices::eventPump().processEvents(); });
                if (refused) {
                    fs.WaitWithoutOwner = true;
                    rt::tryRun([&] { wait->ShowModeless(nullptr); });
                }
            }
            // Only while this wait window is still loaded: a status ended inside the events just
            // processed has unloaded it, and the main window stays enabled.
            if (FrameworkState::instance().WaitWindow == wait && KGUI_Interface::instance().Busy())
                KGUI_MainWindowLock::HoldForWaitWindow(true);
            // The wait window is owned by the main window but takes input of its own: its Cancel stays live.
            rt::tryRun([&] { if (wait) wait->setEnabled(true); });
        }
        if (statusText == QLatin1String("*")) {
            rt::runIgnoringErrors({
                [&] { if (main) main->setMousePointer(KGUI_Window::vbHourglass); },
                [&] { gui.Screen()->setMousePointer(KGUI_Window::vbHourglass); },
            });
            // The hourglass status returns here, before the stop flag is looked at; a Cancel is
            // then noticed by CheckEvents or by the next status with a text.
            processEventsInYield();
            return;
        }
        rt::tryRun([&] { if (main) main->setMousePointer(KGUI_Window::vbDefault); });
        if (wait) {
            bool stop = false;
            rt::tryRun([&] { stop = wait->StopProcessing(); });
            // Tested before the flag is cleared below, since the other order would lose the user's
            // Cancel. On this path the flag stays set until a blank status resets it, so a
            // CheckEvents in between raises again.
            if (stop)
                rt::raise(rt::errCancelled, kSource, QStringLiteral("Processing terminated at your request"));
            rt::runIgnoringErrors({
                [&] { wait->setStopProcessing(false); },
                [&] { wait->setCaption(QX_Lib2::TranslateString(QStringLiteral("Please wait ..."))); },
                [&] { wait->DisplayText(QX_Lib2::TranslateString(statusText)); },
                [&] { wait->setCancelVisible(CanCancel); },
                [&] { wait->setMousePointer(KGUI_Window::vbArrow); },
            });
        }
    }
    rt::tryRun([&] {
        if (myForm && !myForm->Visible()) {
            // The member is emptied before Unload, so a status reported during the unloading does
            // not unload the same form twice.
            auto form = std::move(myForm);
            myForm.reset();
            form->Unload();
        }
    });
    processEventsInYield();
}

void clsApplication::CheckEvents()
{
    // The clock's serial counts days, so 86400 turns it into whole seconds: 0.5 becomes 43200.
    // Events are processed at most once for a given second, which lets loops call this for each
    // row, while the stop flag is tested on every call.
    long long now = 0;
    rt::tryRun([&] { now = std::llround(rt::HostServices::clock().now().serial * 86400.0); });
    if (now > lastYield_) {
        lastYield_ = now;
        processEventsInYield();
    }
    const auto wait = FrameworkState::instance().WaitWindow;
    bool stop = false;
    rt::tryRun([&] { stop = wait && wait->StopProcessing(); });
    if (stop)
        rt::raise(rt::errCancelled, kSource, QStringLiteral("Processing terminated at your request"));
}

// ---- Object factory --------------------------------------------------------------------------------

rt::ObjectPtr clsApplication::formByDescription(const rt::ObjectPtr& Parameters)
{
    auto desc = std::dynamic_pointer_cast<OP_Description>(Parameters);
    // The cast would also accept a class derived from OP_Description; the className test admits
    // the exact name only. Testing desc first keeps a null Parameters from being dereferenced.
    if (!desc || Parameters->className() != QLatin1String("OP_Description"))
        rt::raise(9991, kSource + QStringLiteral("::CreateObject"),
                  QStringLiteral("CreateObject(formByDescription) requires OP_Description as a second parameter"));
    rt::ObjectPtr form;
    const OP_ExpressionsPtr data = desc->Data();
    // Items count from 1. A single Details operation opens frmResults, a single Form operation
    // names the form in its second argument, and other descriptions, such as those with several
    // expressions, get frmResults2.
    const auto call = data->Count() == 1 ? std::dynamic_pointer_cast<OP_Operation>(data->item(1)) : nullptr;
    const QString function = call ? call->FunctionName() : QString();
    if (data->Count() == 1 && same(function, "Details")) {
        form = CreateObject(QStringLiteral("frmResults"), nullptr);
    } else if (data->Count() == 1 && same(function, "Form")) {
        const QString name = call->Arguments()->Count() >= 2 ? valueText(call->Arguments()->item(2)) : QString();
        if (auto app = QX_LibGlobals::QX_Application())
            form = app->CreateObject(name, nullptr);
    } else {
        form = CreateObject(QStringLiteral("frmResults2"), nullptr);
    }
    // The form was created without parameters, so its Initialise has not run yet and gets the
    // whole description here.
    if (form)
        rt::tryRun([&] { rt::CallByName(form, QStringLiteral("Initialise"), rt::CallType::Method, {rt::Variant(Parameters)}); });
    return form;
}

// Most branches only fill obj, and the common end hands Parameters to the object's Initialise. The
// tracer and formByDescription return early because they initialise their objects themselves.
// Class names are compared without regard to case.
rt::ObjectPtr clsApplication::CreateObject(const QString& className, const rt::ObjectPtr& Parameters)
{
    const FrameworkState& fs = FrameworkState::instance();
    rt::ObjectPtr obj;
    bool initialise = true;
    auto is = [&](const char* name) { return same(className, name); };

    if (is("QX_ITracer")) {
        auto tracer = std::make_shared<clsTracer>();
        const auto args = std::dynamic_pointer_cast<rt::Collection>(Parameters);
        tracer->Initialise(args ? *args : rt::Collection());
        return tracer;
    }
    if (is("GetAppObject")) {
        obj = KGUI_Application::CreateAppObject(std::dynamic_pointer_cast<OP_Description>(Parameters));
    } else if (is("frmDetails2")) {
        obj = createOrvo2(QStringLiteral("frmDetails2"));
    } else if (is("frmDetails1")) {
        obj = createOrvo2(QStringLiteral("frmDetails2"));
        // frmDetails1 is frmDetails2 with IncStdButtons switched off. The property is set here so
        // that it is already in place when Initialise runs at the end.
        rt::tryRun([&] { rt::CallByName(obj, QStringLiteral("IncStdButtons"), rt::CallType::Let, {rt::Variant(false)}); });
    } else if (is("frmResultsGen") || is("frmResults") || is("frmResults2")) {
        obj = createOrvo2(className);
    } else if (is("formByDescription")) {
        return formByDescription(Parameters);
    } else if (is("DBProfile")) {
        obj = fs.ProfileDb;
    } else if (is("KGUI_CtlObjSherCombo") || is("KGUI_CtlObjGeneral") || is("KGUI_ListEdit") || is("KGUI_PivotGraph")) {
        obj = createOrvo2(className);
    } else if (is("KGUI_IControlObject")) {
        // Parameters is the control itself, used to choose the class by its className, so it is
        // not passed to Initialise. No control, or one of another class, leaves obj null.
        initialise = false;
        const QString type = Parameters ? Parameters->className() : QString();
        if (same(type, "TextBox") || same(type, "CheckBox") || same(type, "TextBox1") || same(type, "TextButton"))
            obj = createOrvo2(QStringLiteral("KGUI_CtlObjGeneral"));
        else if (same(type, "SSDBCombo"))
            obj = createOrvo2(QStringLiteral("KGUI_CtlObjSherCombo"));
    } else if (is("KGUI_IShowResults")) {
        // Unlike the branch above, this one has a fallback: no Parameters or another class gives
        // KGUI_DetailsView. Parameters is still passed to Initialise at the end.
        const QString type = Parameters ? Parameters->className() : QString();
        if (same(type, "SSDBGrid") || same(type, "DSSDBGrid"))
            obj = createOrvo2(QStringLiteral("KGUI_ListEdit"));
        else if (same(type, "DCube"))
            obj = createOrvo2(QStringLiteral("KGUI_PivotGraph"));
        else
            obj = createOrvo2(QStringLiteral("KGUI_DetailsView"));
    } else if (is("DB_Transaction")) {
        obj = createOrvo2(QStringLiteral("clsDBTransaction"));
    } else if (is("ORVO.Commands") || is("ORVO2.Commands") || is("Commands")) {
        obj = Commands::create();
    } else {
        // Names of other libraries and of the framework's own public classes; a name that cannot be
        // created gives nothing.
        const QString prefix = className.left(3);
        // QX_Field becomes Zant_Lib.QX_Field, a name with a dot stays as it is, and another name
        // gets the framework's library name in front. The prefixes are tested first, so a dotted
        // name that begins with DB_ also goes to Zant_Lib.
        QString progId;
        if (same(prefix, "QX_") || same(prefix, "FN_") || same(prefix, "OP_") || same(prefix, "DB_"))
            progId = QStringLiteral("Zant_Lib.") + className;
        else if (className.contains(QLatin1Char('.')))
            progId = className;
        else
            progId = modCommands::LibraryName() + QLatin1Char('.') + className;
        try {
            obj = rt::ComponentRegistry::instance().create(progId);
        } catch (...) {
            obj = nullptr;
        }
    }
    if (initialise && Parameters && obj)
        rt::tryRun([&] { rt::CallByName(obj, QStringLiteral("Initialise"), rt::CallType::Method, {rt::Variant(Parameters)}); });
    return obj;
}

// ---- Command handler -------------------------------------------------------------------------------

int clsApplication::Assess(const QString&, const QString&)
{
    // The framework itself never enables a standard menu item.
    return cmdUnavaliable;
}

// Offers the command to one taker after another and stops at the first that answers true. An
// exception from a taker is reported and leaves the command unhandled; the clean-up at the end
// runs in both cases.
bool clsApplication::Execute(const QString& cmdControl, const QString& cmdTag)
{
    // A command that arrives while events are being processed would start in the middle of other
    // work. It is turned away before the tracer starts or the recorded error is cleared, so the
    // running work keeps its state.
    if (inYield_)
        return false;
    auto tracer = clsTracer::Enter(kSource, QStringLiteral("QX_ICommandHandler_Execute"), cmdControl + QLatin1Char(' ') + cmdTag);
    TraceStack::instance().clearRecordedError();
    bool handled = false;
    try {
        // The active window: its form handler, and the window itself or its control object as command
        // handler while it is visible.
        std::shared_ptr<KGUI_IFormHandler> formHandler;
        std::shared_ptr<QX_ICommandHandler> handler;
        rt::tryRun([&] {
            const KGUI_WindowPtr form = KGUI_Interface::instance().ActiveWindow();
            if (!form)
                return;
            const auto members = std::dynamic_pointer_cast<KGUI_IFormWindow>(form);
            handler = std::dynamic_pointer_cast<QX_ICommandHandler>(form);
            if (!handler && members)
                handler = std::dynamic_pointer_cast<QX_ICommandHandler>(members->ctlObject());
            if (members)
                formHandler = members->formHandler();
            // Only the command handler is dropped for a hidden window; the form handler, set just
            // above, is still offered the command.
            if (!form->Visible())
                handler.reset();
        });
        if (formHandler)
            handled = formHandler->ExecCommand(cmdControl, cmdTag);
        // A command the form handler took is not offered again.
        if (!handled && handler)
            handled = handler->Execute(cmdControl, cmdTag);
        if (!handled)
            handled = modCommands::Xref_Command(cmdControl, cmdTag);
        if (!handled) {
            const std::optional<CommandDefinition> def = CommandDefinition::Find(cmdControl);
            // A definition without an object name has nothing to dispatch to, so the command stays
            // unhandled and Execute returns false.
            if (def && !Proc::IsBlank(rt::Variant(def->objectName))) {
                const OP_ExpressionsPtr parameters = OpLibBridge::GetParameters(cmdControl, cmdTag);
                handled = KGUI_ICommandRunner::Current().DispatchCommand(rt::Collection::create(), cmdControl, parameters);
            }
        }
    } catch (...) {
        // The call has to be made inside the catch block, because ReportError fetches the
        // exception through std::current_exception.
        if (auto app = QX_LibGlobals::QX_Application())
            app->ReportError();
    }
    if (same(cmdControl, "cmdRefreshEntity")) {
        // Done whether or not the command was handled. The tag names the field, and Translate
        // loads its table again at the next value.
        rt::tryRun([&] { DropCodeTable(cmdTag); });
        // Changed menu rows (a user report added, renamed or removed) show in the main window's
        // menus at once: they are built again from the rows read afresh.
        if (same(cmdTag, "MenuItem"))
            rt::tryRun([] {
                if (const auto built = KGUI_Menus::Current()) {
                    built->ResetMenus();
                    built->BuildMenus();
                } else if (const auto menus = KGUI_IMenus::Current()) {
                    menus->LoadMenuRecordSet();
                }
            });
    }
    rt::runIgnoringErrors({
        [] {
            // The blank status takes down a wait window that the command left open and releases
            // the main window held for it.
            if (auto app = QX_LibGlobals::QX_Application())
                app->ReportStatus(QString(), false);
        },
        [] { QX_LibGlobals::setQX_Resources(nullptr); },
        [] { KGUI_View::UpdateStandardMenus(); },
    });
    return handled;
}

// ---- Code tables -----------------------------------------------------------------------------------

namespace {

// A collection of the caches: keyed by field name; missing entries answer nothing. One key look-up.
rt::CollectionPtr entryOf(const rt::CollectionPtr& cache, const QString& fieldName)
{
    // IndexOf counts from 1 and gives 0 for a missing key, while items() counts from 0.
    const int at = cache && !fieldName.isEmpty() ? cache->IndexOf(fieldName) : 0;
    return at > 0 ? cache->items()[at - 1].as<rt::Collection>() : nullptr;
}

void replaceEntry(const rt::CollectionPtr& cache, const QString& fieldName, const rt::CollectionPtr& entry)
{
    // The old entry goes first so that the key stands for one collection. If nobody else holds the
    // removed entry, the weak reference in its CodeIndex expires and that index is no longer used.
    if (cache->Exists(fieldName))
        cache->Remove(rt::Variant(fieldName));
    cache->Add(rt::Variant(rt::ObjectPtr(entry)), fieldName);
}

QString lookup(const rt::CollectionPtr& entry, const QString& key)
{
    // An empty answer can mean no entry, an unknown code or a blank name; Translate tells the last
    // two apart with its unnamed check.
    const int at = entry && !key.isEmpty() ? entry->IndexOf(key) : 0;
    return at > 0 ? entry->items()[at - 1].toString() : QString();
}

// A code text that is the plain decimal form of a whole number (as a Long code's text reads).
bool codeNumber(const QString& code, qint64& number)
{
    // The number is turned back into text and compared: "7" passes, while "007" and "+7" parse but
    // read back as "7" and are refused. Otherwise they would share the index place of code 7.
    bool ok = false;
    number = code.toLongLong(&ok);
    return ok && code == QString::number(number);
}

double clockNow() { return rt::HostServices::clock().now().serial; }

QX_FieldPtr dictionaryField(const QString& name)
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields ? fields->item(name) : nullptr;
}

// Proc::IsBlank, answered at once for a number (never blank) and for a text that begins with neither
// a blank nor the "*" of the blank marker.
bool convertBlank(const rt::Variant& value)
{
    if (value.isNumber())
        return false;
    if (const QString* text = std::get_if<QString>(&value.raw()))
        if (!text->isEmpty() && text->front() != u' ' && text->front() != u'*')
            return false;
    return Proc::IsBlank(value);
}

bool coded(const QX_FieldPtr& fld) { return fld && !convertBlank(fld->codeTable()); }

// The field's caption, or its name when it has none.
QString captionOf(const QX_FieldPtr& fld) { return fld->Caption().isEmpty() ? fld->Name() : fld->Caption(); }

// The session's code-table step, installed when the library loads.
[[maybe_unused]] const bool codeTablesInstalled = [] {
    // The application is looked up when the step runs, because this initialiser may run before
    // there is one. A later SessionHooks::reset puts the empty steps back and so removes these
    // two.
    SessionHooks::instance().LoadCodeTables = [] {
        if (const auto app = FrameworkState::instance().TheApplication)
            app->LoadCodeTables();
    };
    SessionHooks::instance().ResetCodeTables = [] {
        if (const auto app = FrameworkState::instance().TheApplication)
            app->ResetCodeTables();
    };
    return true;
}();

}  // namespace

// A quicker way to the names of whole-number codes than the text-keyed collection. It is used only
// while the entry it was made from is alive, is still the cached one and has the same count;
// otherwise the look-up falls back to the collection.
struct clsApplication::CodeIndex {
    QString field;                        // the field's name as loaded
    std::weak_ptr<rt::Collection> names;  // the codes-to-names entry it was made with
    const rt::Collection* made = nullptr;  // that entry, compared without taking a reference
    int count = 0;                        // that entry's count then: an entry changed since is not trusted
    qint64 first = 0;                     // dense: the code of dense[0]
    QVector<QString> dense;               // codes close together: the name by code - first (empty: none)
    QHash<qint64, QString> sparse;        // otherwise
};

namespace {

// The name of a whole-number code in an index, or nothing.
const QString* codeIndexName(const qint64 first, const QVector<QString>& dense, const QHash<qint64, QString>& sparse, qint64 code)
{
    // With codes 10, 11 and 13, first is 10 and dense has four places. Code 11 gives at = 1, code
    // 12 meets an empty place and answers nothing, and code 9 gives -1 and is out of range.
    if (!dense.isEmpty()) {
        const qint64 at = code - first;
        const QString* name = at >= 0 && at < dense.size() ? &dense[qsizetype(at)] : nullptr;
        return name && !name->isEmpty() ? name : nullptr;
    }
    const auto found = sparse.constFind(code);
    return found == sparse.constEnd() ? nullptr : &*found;
}

bool codeIndexValue(const rt::Variant& value)
{
    // Values of other types, such as a code held as text, are looked up in the collection by their
    // text.
    const rt::VarType type = value.type();
    return type == rt::VarType::Long || type == rt::VarType::Integer || type == rt::VarType::Byte;
}

}  // namespace

// Shortcut for many values of one field in a row, which saves even the look-up by field name. The
// generation check rejects a cache that was changed or handed out since, and the name check
// rejects another field that happens to lie at the remembered address.
const QString* clsApplication::lastIndexedName(const QX_FieldPtr& fld, const rt::Variant& value) const
{
    if (!fld || fld.get() != lastField_ || lastGeneration_ != cacheGeneration_ || !lastIndex_ || !codeIndexValue(value))
        return nullptr;
    const CodeIndex& index = *lastIndex_;
    // expired() has to come first: made is a bare pointer and may be followed only while the weak
    // reference shows that the entry still exists.
    if (index.names.expired() || index.made->Count() != index.count || fld->Name() != index.field)
        return nullptr;
    return codeIndexName(index.first, index.dense, index.sparse, value.toLong());
}

const QString* clsApplication::indexedName(const QX_FieldPtr& fld, const rt::CollectionPtr& names, const rt::Variant& value)
{
    if (!codeIndexValue(value))
        return nullptr;
    const auto it = codeIndex_.constFind(fld->Name());
    if (it == codeIndex_.constEnd())
        return nullptr;
    const CodeIndex& index = **it;
    // The entry alive and at the same address is the same entry.
    if (index.made != names.get() || index.names.expired() || names->Count() != index.count)
        return nullptr;
    // Remembered even if this code turns out to have no name, because the checks above concern the
    // field's table and not the single value. lastIndex_ shares ownership, so the index outlives
    // its removal from codeIndex_.
    lastField_ = fld.get();
    lastGeneration_ = cacheGeneration_;
    lastIndex_ = *it;
    return codeIndexName(index.first, index.dense, index.sparse, value.toLong());
}

// LoadCodeTable stores its result through this method, so a reload also ends the shortcut of
// lastIndexedName until indexedName has checked the new index. Translate reads codesToNames_
// directly, since counting the generation for each value would defeat the shortcut.
rt::CollectionPtr clsApplication::CodesToNames()
{
    ++cacheGeneration_;  // whoever holds the cache may change it
    if (!codesToNames_)
        codesToNames_ = rt::Collection::create();
    return codesToNames_;
}

rt::CollectionPtr clsApplication::NamesToCodes()
{
    // No generation is counted here, because the index covers only the way from codes to names.
    if (!namesToCodes_)
        namesToCodes_ = rt::Collection::create();
    return namesToCodes_;
}

void clsApplication::DropCodeTable(const QString& fieldName)
{
    // The recorded load time can stay: the 15-second wait in Translate applies to a table that is
    // present, while a missing one is loaded at once. That load replaces the names-to-codes entry
    // as well.
    ++cacheGeneration_;
    if (codesToNames_ && codesToNames_->Exists(fieldName))
        codesToNames_->Remove(rt::Variant(fieldName));
    codeIndex_.remove(fieldName);
}

void clsApplication::ResetCodeTables()
{
    // New collections take the place of the old ones, so a caller that still holds an old one
    // keeps its contents. Clearing the load times lets the first unknown code of the new database
    // reload its table without a wait.
    codesToNames_ = rt::Collection::create();
    namesToCodes_ = rt::Collection::create();
    loadTimes_.clear();
    codeIndex_.clear();
    ++cacheGeneration_;
}

void clsApplication::LoadCodeTables()
{
    ResetCodeTables();
    const auto fields = QX_LibGlobals::QX_Fields();
    if (!fields)
        return;
    // Each table has its own tryRun, so one that cannot be read does not keep the others from
    // loading. Translate and namesToCodesOf try a missing one again when it is needed.
    for (const QX_FieldPtr& fld : *fields)
        if (coded(fld))
            rt::tryRun([&] { LoadCodeTable(fld); });
}

// Reads the code column, named like the field, and the name column with _Name added: a field Dept
// with the table Depts reads Dept and Dept_Name from Depts. Both collections are built aside and
// stored at the end, so a failure or a Cancel during reading leaves the cached entries as they
// were.
void clsApplication::LoadCodeTable(const QX_FieldPtr& fld)
{
    const QString name = fld ? fld->Name() : QString();
    auto tracer = clsTracer::Enter(kSource, QStringLiteral("LoadCodeTable"), QStringLiteral("Field=") + name);
    const QString table = fld ? fld->codeTable().toString().trimmed() : QString();
    const QString nameColumn = name + QStringLiteral("_Name");
    // Names from the dictionary go into the statement only when they are plain identifiers.
    for (const QString& identifier : {name, nameColumn, table})
        if (!DB_Object::isSafeName(identifier))
            rt::raise(rt::errInvalidCall, kSource + QStringLiteral("::LoadCodeTable"), QStringLiteral("Invalid code table ") + table);
    const auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, kSource + QStringLiteral("::LoadCodeTable"));
    auto query = DB_Query::create();
    query->setSql(QStringLiteral("SELECT ") + DB_Object::quotedName(name) + QStringLiteral(", ") +
                  DB_Object::quotedName(nameColumn) + QStringLiteral(" FROM ") + DB_Object::quotedName(table));
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(db->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
    if (!rows)
        rt::raise(rt::errTypeMismatch, kSource + QStringLiteral("::LoadCodeTable"));

    auto names = rt::Collection::create();
    auto codes = rt::Collection::create();
    // The names of whole-number codes, for the index: only the first name of a code, and only a
    // name that is not blank (a blank one takes the look-up that may reload the table).
    QVector<QPair<qint64, QString>> numbered;
    const auto app = QX_LibGlobals::QX_Application();
    // Bof and Eof together mean that there are no rows; MoveFirst is called only when there are
    // some.
    if (!rows->Bof() || !rows->Eof())
        rows->MoveFirst();
    while (!rows->Eof()) {
        // Keeps the user's Cancel working in a long table. The cancel error leaves the loop before
        // the caches are touched.
        if (app)
            app->CheckEvents();
        const QX_DataMembersPtr row = rows->Fields();
        const QX_DataMemberPtr codeMember = row ? row->item(1) : nullptr;
        const QX_DataMemberPtr nameMember = row ? row->item(2) : nullptr;
        const QString code = codeMember ? codeMember->Value().toString() : QString();
        const QString text = nameMember ? nameMember->Value().toString() : QString();
        qint64 number = 0;
        // The first row wins, for codes and for names separately. Rows (1, A), (2, A), (1, B) give
        // the names 1 = A and 2 = A and the codes A = 1 and B = 1.
        if (!code.isEmpty() && !names->Exists(code)) {
            names->Add(rt::Variant(text), code);
            if (codeNumber(code, number) && !Proc::IsBlank(rt::Variant(text)))
                numbered.push_back({number, text});
        }
        if (!text.isEmpty() && !codes->Exists(text))
            codes->Add(rt::Variant(code), text);
        rows->MoveNext();
    }
    replaceEntry(CodesToNames(), name, names);
    replaceEntry(NamesToCodes(), name, codes);
    auto index = std::make_shared<CodeIndex>();
    index->field = name;
    // A weak reference on purpose: the index must not keep an entry alive that the cache has
    // dropped, since its expiry is what marks the index as out of date.
    index->names = names;
    index->made = names.get();
    index->count = names->Count();
    if (!numbered.isEmpty()) {
        qint64 low = numbered.first().first, high = low;
        for (const auto& [number, text] : numbered) {
            low = std::min(low, number);
            high = std::max(high, number);
        }
        // An array when the codes fill at least a quarter of their range, a hash otherwise.
        if (high - low < 4 * qint64(numbered.size()) + 64) {
            // Three codes allow a spread below 4 * 3 + 64 = 76: codes 1, 2 and 50 get an array of
            // 50 places, while 1, 2 and 500 spread over 499 and go to the hash. The 64 lets small
            // tables use the array even with gaps.
            index->first = low;
            index->dense.resize(qsizetype(high - low + 1));
            for (const auto& [number, text] : numbered)
                index->dense[qsizetype(number - low)] = text;
        } else {
            index->sparse.reserve(numbered.size());
            for (const auto& [number, text] : numbered)
                index->sparse.insert(number, text);
        }
    }
    codeIndex_.insert(name, index);
    // Set only after a complete load, so a failed one does not start the 15-second wait in
    // Translate. The key is in lower case because Translate asks for it that way.
    loadTimes_.insert(name.toLower(), clockNow());
}

// Goes from the cheapest source to the dearest: the index used last, the field's own index, the
// cached collection, and finally the database. The index paths answer only with a name that is not
// blank, so the doubtful cases reach the slower steps.
QString clsApplication::Translate(const QX_FieldPtr& fld, const rt::Variant& value)
{
    if (const QString* known = lastIndexedName(fld, value))
        return *known;
    rt::CollectionPtr names;
    if (fld) {
        names = entryOf(codesToNames_, fld->Name());
        if (names)
            if (const QString* indexed = indexedName(fld, names, value))
                return *indexed;
    }
    // A code its table does not hold (a user who is no member of the staff) shows with the unknown-code
    // marker after it; reading the text back drops the marker (fromString). A code the table holds
    // with a blank name (a record not named yet, such as a contact just added) is no unknown code: it
    // shows as itself.
    const QString code = value.toString();
    // Code 7 would show as 7**. This is the answer prepared for each way out on which no name is
    // found.
    QString unknown = code + kUnknownCodeMarker;
    const auto unnamed = [&](const rt::CollectionPtr& entry) { return entry && !code.isEmpty() && entry->IndexOf(code) > 0; };
    if (!fld)
        return unknown;
    const QString name = fld->Name();
    if (!names) {
        // A missing entry is loaded without regard to the 15 seconds. If there is still none
        // afterwards, the table could not be read and the code is shown with the marker.
        rt::tryRun([&] { LoadCodeTable(fld); });
        names = entryOf(codesToNames_, name);
        if (!names)
            return unknown;
    }
    QString found = lookup(names, code);
    if (!Proc::IsBlank(rt::Variant(found)))
        return found;
    // The table holds the code with a blank name, so the plain code becomes the fallback. The
    // search still goes on, because the name may have been filled in since the table was loaded.
    if (unnamed(names))
        unknown = code;
    // A code the table does not know reloads it, at most once per 15 seconds.
    const auto loaded = loadTimes_.constFind(name.toLower());
    // Serials are days, so the difference times 86400 gives seconds. A table loaded 10 seconds ago
    // is not read again, which keeps a list full of unknown codes from sending a query for each
    // row.
    if (loaded != loadTimes_.constEnd() && (clockNow() - *loaded) * 86400.0 < 15.0)
        return unknown;
    // A text such as 12* comes back unmarked and without a reload when the companion _Name field
    // has WithLike and this field has not.
    if (code.contains(QLatin1Char('*'))) {
        const QX_FieldPtr companion = dictionaryField(name + QStringLiteral("_Name"));
        if (companion && companion->WithLike() && !fld->WithLike())
            return code;
    }
    rt::tryRun([&] { LoadCodeTable(fld); });
    const rt::CollectionPtr reloaded = entryOf(codesToNames_, name);
    found = lookup(reloaded, code);
    if (!Proc::IsBlank(rt::Variant(found)))
        return found;
    return unnamed(reloaded) ? code : unknown;
}

// Lets a single typed symbol stand for a code through the column with _Code added to the field's
// name, which holds the character's number: typing # looks for 35. Null means no match, and
// fromString then goes on with its other rules.
rt::Variant clsApplication::codeOfCharacter(const QX_FieldPtr& fld, const QString& typed)
{
    // Letters and digits are names or codes of their own; a blank was taken before.
    if (!fld || typed.size() != 1 || typed.at(0).isLetterOrNumber())
        return rt::Variant::null();
    const QString name = fld->Name();
    const QString table = fld->codeTable().toString().trimmed();
    const QString characterColumn = name + QStringLiteral("_Code");
    // An unusable name counts as no match here, where LoadCodeTable raises an error for it.
    for (const QString& identifier : {name, characterColumn, table})
        if (!DB_Object::isSafeName(identifier))
            return rt::Variant::null();
    rt::Variant code = rt::Variant::null();
    // A table without the column has no characters: the text stays unknown.
    rt::tryRun([&] {
        const auto db = QX_LibGlobals::DB_Database();
        if (!db)
            return;
        auto query = DB_Query::create();
        // The typed character enters the statement as digits, so it needs no quoting even when it
        // is itself a quote.
        query->setSql(QStringLiteral("SELECT ") + DB_Object::quotedName(name) + QStringLiteral(" FROM ") + DB_Object::quotedName(table) +
                      QStringLiteral(" WHERE ") + DB_Object::quotedName(characterColumn) + QStringLiteral(" = ") +
                      QString::number(typed.at(0).unicode()));
        const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(db->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
        if (!rows || rows->Eof())
            return;
        const QX_DataMembersPtr row = rows->Fields();
        if (const QX_DataMemberPtr member = row ? row->item(1) : nullptr)
            code = member->Value();
    });
    // As a name gives it: the code's text.
    return Proc::IsBlank(code) ? rt::Variant::null() : rt::Variant(code.toString());
}

// ---- Converter and caption renderer ----------------------------------------------------------------

QString clsApplication::toString(const QX_FieldPtr& fld, const rt::Variant& Value, bool decode)
{
    const bool blankValue = convertBlank(Value);
    if (!fld)
        return blankValue ? QString() : Value.toString();
    if (coded(fld)) {
        // A coded value becomes its name when the caller asks for it, or when the dictionary has
        // no companion _Name field that could show the name. Otherwise the bare code goes on to
        // the format and type rules below.
        const bool translate = decode || !dictionaryField(fld->Name() + QStringLiteral("_Name"));
        if (blankValue)
            return QString();
        if (translate)
            return Translate(fld, Value);
    }
    const int type = fld->dataType();
    // Type 22 with a subtype passes over this step even when it has a format, so that
    // FormatDuration receives the value together with that format.
    if (!fld->Format().isEmpty() && (type != 22 || fld->subType().isEmpty()))
        return blankValue ? QString() : ValueFormat::Format(Value, fld->Format());
    if (blankValue)
        return QString();
    switch (type) {
    case 1:
        return Value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case 22:
        return Proc::FormatDuration(Value, fld->Format());
    default:
        // Dates are shown as they are; 1 January 1980 is a date like any other.
        return Value.toString();
    }
}

// Loads the table when the field has no entry yet and answers null if that fails, so callers have
// to test the result. Unlike Translate, it does not reload because a name is unknown.
rt::CollectionPtr clsApplication::namesToCodesOf(const QX_FieldPtr& fld)
{
    if (rt::CollectionPtr codes = entryOf(namesToCodes_, fld->Name()))
        return codes;
    rt::tryRun([&] { LoadCodeTable(fld); });
    return entryOf(namesToCodes_, fld->Name());
}

// Turns typed or imported text into the value to store. The order matters: the marker is removed
// before names are looked up, and names are tried before the text is taken as a plain value. Text
// that fits no rule of its field's type raises an error that names the field or the expected form.
rt::Variant clsApplication::fromString(const QX_FieldPtr& fld, const QString& text)
{
    // Built once: the converter runs for every value of an import.
    static const QString source = kSource + QStringLiteral("::QX_IConvert_FromString");
    if (Proc::IsBlank(rt::Variant(text)))
        return rt::Variant::null();
    if (!fld)
        return rt::Variant(text);
    QString typed = fld->IsCapital() ? text.toUpper() : text;
    const int type = fld->dataType();
    const auto caption = [&] { return captionOf(fld); };  // only for the messages
    // A code shown with the unknown-code marker (Translate) is read back as the code itself, also in a
    // field whose text is taken as typed: no stored code carries the marker. A name that ends in the
    // marker stays a name.
    if (coded(fld)) {
        const QString bare = typed.trimmed();
        // "12**" becomes "12". A text that consists of the marker alone is not longer than the
        // marker, so it stays as typed.
        if (bare.size() > kUnknownCodeMarker.size() && bare.endsWith(kUnknownCodeMarker)) {
            const rt::CollectionPtr codes = namesToCodesOf(fld);
            if (!codes || (!codes->Exists(typed) && !codes->Exists(bare)))
                typed = bare.chopped(kUnknownCodeMarker.size());
        }
    }
    // A long text (12) is text as well.
    const bool isText = type == 10 || type == 12;
    if (isText && fld->FreeForm()) {
        // A name of a coded field taken as typed (a field to match duplicates by, a staff member)
        // still stands for its code, as names do in every other coded field; other texts stay as typed.
        if (coded(fld)) {
            const rt::CollectionPtr codes = namesToCodesOf(fld);
            const QString name = typed.trimmed();
            if (codes && codes->Exists(name))
                return codes->Item(rt::Variant(name));
        }
        return rt::Variant(typed);
    }
    if (type == 10 && same(fld->subType(), "Time")) {
        if (typed.size() == 4)
            typed = typed.left(2) + QLatin1Char(':') + typed.right(2);
        if (!rt::IsDate(rt::Variant(typed)))
            rt::raise(12377, source, QStringLiteral("Expected time in format hh:nn"));
        // The time is returned as text, and writing it through hh:nn gives entries one common
        // form: 0930 comes back as 09:30.
        return rt::Variant(ValueFormat::Format(rt::CDate(rt::Variant(typed)), QStringLiteral("hh:nn")));
    }
    if (coded(fld)) {
        const rt::CollectionPtr codes = namesToCodesOf(fld);
        if (codes && codes->Exists(typed))
            return codes->Item(rt::Variant(typed));
        if (const rt::Variant byCharacter = codeOfCharacter(fld, typed.trimmed()); !byCharacter.isNull())
            return byCharacter;
        // A text that is no known name may still be a code. In a field of type 1 to 4 a number
        // goes on to the parser, and in a text field the typed text is returned; neither is
        // checked against the table.
        if (type >= 1 && type <= 4 && !rt::IsNumeric(rt::Variant(typed)))
            rt::raise(17655, source, QStringLiteral("Unknown value for field ") + caption());
    }
    if (isText)
        return rt::Variant(typed.trimmed());

    auto parser = OP_Parse::create();
    parser->Initialise(typed);
    OP_ExpressionPtr parsed;
    bool whole = false;
    try {
        whole = parser->Constant(fld, parsed) && parser->NextItem(QString());
    } catch (const rt::RuntimeError& e) {
        // A cancel has to travel on as it is. Other parser errors are folded into 18600, whose
        // message gives the user the field's caption.
        if (e.number() == rt::errCancelled)
            throw;
        whole = false;
    }
    if (!whole)
        rt::raise(18600, source, QStringLiteral("Invalid value in field ") + caption());
    const auto constant = std::dynamic_pointer_cast<OP_Constant>(parsed);
    if (!constant)
        rt::raise(11100, source,
                  QStringLiteral("prs.Constant returned an expression which is not a constant while processing field ") +
                      caption());
    rt::Variant value = constant->Value();
    if (same(fld->subType(), "Week") && !Proc::IsBlank(value)) {
        // Back to the Sunday that begins the week (serial day 1 was a Sunday).
        const long long day = static_cast<long long>(std::floor(value.toDate().serial));
        // For day 10, (10 - 1) % 7 is 2, so the result is day 8, a Sunday like day 1. Adding 7
        // before the second remainder keeps the shift between 0 and 6 for days before the serial
        // start: day -1 gives a shift of 5 and goes to -6.
        value = rt::Variant(rt::DateValue{double(day - (((day - 1) % 7) + 7) % 7)});
    }
    if ((type == 6 || type == 7) && same(fld->subType(), "Fraction") && !Proc::IsBlank(value)) {
        const double number = value.toDouble();
        // 0 and 1 themselves are allowed. The message writes the limits in the field's own format,
        // so a field with 0% reads "between 0% and 100%".
        if (number < 0 || number > 1) {
            const QString format = fld->Format().isEmpty() ? QStringLiteral("0") : fld->Format();
            rt::raise(18601, source,
                      QStringLiteral("Field ") + caption() + QStringLiteral(" must have values between ") +
                          ValueFormat::Format(rt::Variant(0.0), format) + QStringLiteral(" and ") +
                          ValueFormat::Format(rt::Variant(1.0), format));
        }
    }
    return value;
}

// Answers with an empty text for null and for an expression that is not a constant. A coded
// constant is translated straight away, without the test for a companion _Name field that the
// other toString makes.
QString clsApplication::toString(const OP_ExpressionPtr& ex)
{
    const auto constant = std::dynamic_pointer_cast<OP_Constant>(ex);
    if (!constant)
        return QString();
    const QX_FieldPtr fld = constant->fld();
    if (!fld)
        return constant->toString();
    if (coded(fld))
        return Translate(fld, constant->Value());
    if (!fld->Format().isEmpty())
        return ValueFormat::Format(constant->Value(), fld->Format());
    return constant->Value().toString();
}

// ---- Late binding ----------------------------------------------------------------------------------

const rt::MemberTable* clsApplication::memberTable() const
{
    // Built once, at the first call, and shared by all objects of the class; the handlers get
    // their object as self.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using A = clsApplication;
        // A missing argument reads as an empty text, so a late-bound ReportStatus without
        // arguments ends the status. The handlers capture this helper by value because they
        // outlive the initialiser in which it is defined.
        auto text = [](const rt::Args& a, int i) { return i < a.size() ? a[i].toString() : QString(); };
        t.method<A>(QStringLiteral("ReportError"), [](A& self, rt::Args&) {
            self.ReportError();
            return rt::Variant();
        });
        t.method<A>(QStringLiteral("ReportStatus"), [text](A& self, rt::Args& a) {
            self.ReportStatus(text(a, 0), a.size() > 1 && a[1].toBool());
            return rt::Variant();
        });
        t.method<A>(QStringLiteral("CheckEvents"), [](A& self, rt::Args&) {
            self.CheckEvents();
            return rt::Variant();
        });
        t.method<A>(QStringLiteral("CreateObject"), [text](A& self, rt::Args& a) {
            // A second argument that is not an object is treated as if it had been left out.
            const rt::ObjectPtr params = a.size() > 1 && a[1].isObject() ? a[1].toObject() : nullptr;
            return rt::Variant(self.CreateObject(text(a, 0), params));
        });
        t.method<A>(QStringLiteral("Execute"), [text](A& self, rt::Args& a) {
            return rt::Variant(self.Execute(text(a, 0), text(a, 1)));
        });
        t.method<A>(QStringLiteral("Assess"), [text](A& self, rt::Args& a) {
            return rt::Variant(self.Assess(text(a, 0), text(a, 1)));
        });
        return t;
    }();
    return &table;
}
