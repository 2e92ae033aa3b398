/*
 * Ties one window to the framework for as long as it is open. Initialise keeps a weak reference to
 * the window and connects its events; from then on the window drives the work. Its load registers
 * it under a new key and binds its commands, a close by the user becomes a delayed command, and
 * its unload undoes the registration and drops the connections. The load and unload steps run one
 * by one with their errors ignored, so a failing step does not stop those after it.
 */
#include "framework/enquiry/KGUI_FormHandler.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_CommandRedirector.h"
#include "framework/core/KGUI_View.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsTracer.h"
#include "framework/enquiry/KGUI_IFormEvents.h"
#include "framework/enquiry/KGUI_OpenWindow.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace {

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// A null window gives a null result here, so callers can pass Form() without testing it first.
std::shared_ptr<KGUI_IFormEvents> eventsOf(const KGUI_WindowPtr& frm)
{
    return std::dynamic_pointer_cast<KGUI_IFormEvents>(frm);
}

// The framework's application object as command handler; the engine's handler when there is none.
std::shared_ptr<QX_ICommandHandler> frameworkCommandHandler()
{
    if (const auto app = FrameworkState::instance().TheApplication)
        return app;
    return QX_LibGlobals::QX_CommandHandler();
}

// One counter serves the handlers of the whole run and is not reset, so a key is not given out
// twice, even after its window has closed.
long long& keyCounter()
{
    static long long counter = 0;
    return counter;
}

}  // namespace

KGUI_FormHandler::KGUI_FormHandler() = default;

// Defined here and not in the header, because destroying redirector_ needs the complete
// KGUI_CommandRedirector, which the header only declares.
KGUI_FormHandler::~KGUI_FormHandler() = default;

QString KGUI_FormHandler::NewWindowKey()
{
    // The increment comes first, so the first key is "obj_000001". Six is a minimum width: the
    // millionth key is "obj_1000000", not cut short.
    return QStringLiteral("obj_") + QStringLiteral("%1").arg(++keyCounter(), 6, 10, QLatin1Char('0'));
}

bool KGUI_FormHandler::ExecCommand(const QString& cmd, const QString& params)
{
    (void)params;
    if (!same(cmd, "cmdFreeze"))
        return false;
    frozen_ = true;
    // Disabling the control is only a visible sign. If it fails, the window still counts as frozen
    // and the command as handled.
    rt::tryRun([&] {
        if (const KGUI_WindowPtr frm = Form())
            frm->setItemEnabled(QStringLiteral("cmdFreeze"), false);
    });
    return true;
}

// A null handler releases the window. The call by name may raise when the window has no such
// member, so callers run this inside an error-ignoring step.
void KGUI_FormHandler::setFormHandlerOf(const KGUI_WindowPtr& frm, const std::shared_ptr<KGUI_IFormHandler>& handler)
{
    if (const auto events = eventsOf(frm)) {
        events->setFormHandler(handler);
        return;
    }
    // A window without the events contract publishes the member by name.
    rt::CallByName(frm, QStringLiteral("formHandler"), rt::CallType::Set,
                   {handler ? rt::Variant(std::dynamic_pointer_cast<rt::Object>(handler)) : rt::Variant::nothing()});
}

void KGUI_FormHandler::connectEvents(const KGUI_WindowPtr& frm)
{
    const auto events = eventsOf(frm);
    if (!events)
        return;
    // The slots hold the handler weakly, so a connection does not keep it alive. Each call locks
    // it for the length of the step and does nothing once the handler is gone. shared_from_this
    // needs a handler owned by a shared_ptr, as create() gives.
    const std::weak_ptr<KGUI_FormHandler> self = std::static_pointer_cast<KGUI_FormHandler>(shared_from_this());
    auto call = [self](auto&& step) {
        if (const auto handler = self.lock())
            step(*handler);
    };
    onLoad_ = events->Loaded.connect([call] { call([](KGUI_FormHandler& h) { h.Form_Load(); }); });
    onQueryUnload_ = events->QueryUnload.connect(
        [call](bool& cancel, int mode) { call([&](KGUI_FormHandler& h) { h.Form_QueryUnload(cancel, mode); }); });
    onUnload_ = events->Unloaded.connect([call] { call([](KGUI_FormHandler& h) { h.Form_Unload(); }); });
    onResize_ = events->Resized.connect([call] { call([](KGUI_FormHandler& h) { h.Form_Resize(); }); });
    onKeyDown_ = events->KeyDown.connect(
        [call](int& key, int shift) { call([&](KGUI_FormHandler& h) { h.Form_KeyDown(key, shift); }); });
}

// Must run before the window's load: KGUI_MdiForm raises Loaded once only, and a handler connected
// later would miss it and leave the window without a key.
void KGUI_FormHandler::Initialise(const KGUI_WindowPtr& frm)
{
    auto tracer = clsTracer::Enter(QStringLiteral("KGUI_FormHandler"), QStringLiteral("Initialise"),
                                   frm ? frm->TypeName() : QStringLiteral("Nothing"));
    if (!frm)
        return;
    tracer->setAction(QStringLiteral("Assigning formhandler property"));
    rt::tryRun([&] { setFormHandlerOf(frm, std::static_pointer_cast<KGUI_FormHandler>(shared_from_this())); });
    tracer->setAction(QStringLiteral("Storing reference"));
    myForm_ = frm;
    connectEvents(frm);
    rt::tryRun([&] {
        if (const auto events = eventsOf(frm))
            events->setKeyPreview(true);
    });
}

void KGUI_FormHandler::RefreshCommands()
{
    const KGUI_WindowPtr frm = Form();
    if (!frm)
        return;
    // Created here when the call comes before load, or when the load step failed to make one.
    if (!redirector_)
        redirector_ = std::make_unique<KGUI_CommandRedirector>();
    redirector_->SetCmdHandler(frm, frameworkCommandHandler());
}

void KGUI_FormHandler::Form_Load()
{
    const KGUI_WindowPtr frm = Form();
    if (!frm)
        return;
    const auto self = std::static_pointer_cast<KGUI_FormHandler>(shared_from_this());
    rt::runIgnoringErrors({
        [&] {
            // The key has to exist before the window is added to the list. key_ stays as
            // registered, while uniqueId_ can be changed from outside, so unload still removes the
            // right entry.
            key_ = NewWindowKey();
            uniqueId_ = key_;
        },
        [&] { KGUI_OpenWindow::Add(key_, frm); },
        [&] { setFormHandlerOf(frm, self); },
        [&] {
            redirector_ = std::make_unique<KGUI_CommandRedirector>();
            redirector_->SetCmdHandler(frm, frameworkCommandHandler());
        },
        [&] {
            if (const auto events = eventsOf(frm))
                events->setKeyPreview(true);
        },
    });
}

void KGUI_FormHandler::Form_QueryUnload(bool& Cancel, int UnloadMode)
{
    // Returning with Cancel untouched is what lets Unload, and so the "cmdClose" command of
    // KGUI_MdiForm, get through. Cancelling here too would only delay the close again.
    if (UnloadMode == KGUI_IFormEvents::vbFormCode)
        return;
    const KGUI_WindowPtr frm = Form();
    const auto events = eventsOf(frm);
    rt::tryRun([&] {
        if (events)
            events->FocusControl(QStringLiteral("cmdClose"));
    });
    // Lets queued focus events run before the active control is read below.
    rt::tryRun([] { rt::HostServices::eventPump().processEvents(); });
    Cancel = true;
    bool delay = false;
    try {
        // Raised only to reach the catch below, so a window without the events contract also
        // closes through the delayed command.
        if (!events)
            rt::raise(rt::errNoSuchMember, QStringLiteral("KGUI_FormHandler::QueryUnload"));
        // If the focus stayed on, say, "txtName", delay remains false: the close is cancelled and
        // no command is left behind.
        delay = same(events->ActiveControlName(), "cmdClose");
    } catch (...) {
        // The active control cannot be read: the close goes ahead through the command.
        delay = true;
    }
    if (delay) {
        FrameworkState& fs = FrameworkState::instance();
        fs.DelayedCommand = QStringLiteral("cmdClose");
        // Clears the parameter of an earlier delayed command, which would otherwise go along with
        // this one.
        fs.DelayedParam.clear();
    }
}

void KGUI_FormHandler::Form_Unload()
{
    // The window lets go of its handler below; the handler stays alive until the step ends.
    const auto keep = shared_from_this();
    // Both are taken before the steps start, because one of the steps resets myForm_.
    const KGUI_WindowPtr frm = Form();
    const auto events = eventsOf(frm);
    rt::runIgnoringErrors({
        [&] {
            if (events)
                events->RemoveRuntimeControls();
        },
        [&] {
            // The redirector is told to let go of the window and the command handler before it is
            // destroyed.
            if (redirector_)
                redirector_->SetCmdHandler(nullptr, nullptr);
            redirector_.reset();
        },
        [&] {
            if (frm)
                setFormHandlerOf(frm, nullptr);
        },
        [&] {
            // Dropping the connections here is possible although this code runs inside Unloaded,
            // because keep holds the handler.
            myForm_.reset();
            onLoad_.disconnect();
            onQueryUnload_.disconnect();
            onUnload_.disconnect();
            onResize_.disconnect();
            onKeyDown_.disconnect();
        },
        [&] { KGUI_OpenWindow::Remove(key_); },
        [] { KGUI_View::ArrangeWindows(); },
    });
}

void KGUI_FormHandler::Form_Resize()
{
    rt::tryRun([&] {
        const auto events = eventsOf(Form());
        // A window without the events contract has no state to ask for, so it always leads to an
        // arrangement.
        if (events && events->WindowState() == KGUI_IFormEvents::vbMaximized)
            return;
        KGUI_View::ArrangeWindows();
    });
}

void KGUI_FormHandler::Form_KeyDown(int& KeyCode, int Shift)
{
    rt::tryRun([&] {
        const auto events = eventsOf(Form());
        const QString extender = QStringLiteral("MdiExtend1");
        // An ignored key event travels in Qt from a control to its parents, so the key passed on
        // below can come back to this window. passingKey_ stops that second round.
        if (!events || KeyCode == 27 || passingKey_ || !events->HasControl(extender))
            return;
        passingKey_ = true;
        // Errors are caught here so that the flag is reset; left set, it would block each later
        // key.
        try {
            events->ControlKeyDown(extender, KeyCode, Shift);
        } catch (...) {
        }
        passingKey_ = false;
    });
}

const rt::MemberTable* KGUI_FormHandler::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using H = KGUI_FormHandler;
        // A missing argument reads as an empty string, so ExecCommand can be called by name with
        // the command alone.
        auto text = [](const rt::Args& a, int i) { return i < a.size() ? a[i].toString() : QString(); };
        t.property<H>(QStringLiteral("UniqueId"), [](H& h) { return rt::Variant(h.UniqueId()); },
                      [](H& h, const rt::Variant& v) { h.setUniqueId(v.toString()); });
        t.property<H>(QStringLiteral("Frozen"), [](H& h) { return rt::Variant(h.Frozen()); },
                      [](H& h, const rt::Variant& v) { h.setFrozen(v.toBool()); });
        t.property<H>(QStringLiteral("Saved"), [](H& h) { return rt::Variant(h.Saved()); },
                      [](H& h, const rt::Variant& v) { h.setSaved(v.toBool()); });
        t.method<H>(QStringLiteral("ExecCommand"), [text](H& h, rt::Args& a) {
            return rt::Variant(h.ExecCommand(text(a, 0), text(a, 1)));
        });
        t.method<H>(QStringLiteral("Initialise"), [](H& h, rt::Args& a) {
            const auto frm = a.isEmpty() ? nullptr : a[0].as<KGUI_Window>();
            // Called by name without a window this raises, whereas the direct call quietly
            // returns.
            if (!frm)
                rt::raise(rt::errTypeMismatch, QStringLiteral("KGUI_FormHandler::Initialise"));
            h.Initialise(frm);
            return rt::Variant();
        });
        t.method<H>(QStringLiteral("RefreshCommands"), [](H& h, rt::Args&) {
            h.RefreshCommands();
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
