/*
 * Records which procedures are running, as entries on the shared TraceStack, and writes them to
 * the log when tracing is on. Enter obtains a tracer, Initialise pushes its entry and remembers
 * the depth, and the destructor takes the entry off at scope end. When an exception leaves the
 * procedure the entry stays, so the stack still shows the path to the error until a later
 * Initialise cuts it back.
 */
#include "framework/core/clsTracer.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "platform/runtime/RuntimeError.h"
#include <exception>

clsTracer::~clsTracer()
{
    if (!entered_)
        return;
    try {
        TraceStack& st = TraceStack::instance();
        if (logging_)
            log(name_ + QStringLiteral(": "));
        // A tracer that keeps the error removes its own entry and all above it: at depth 3 with 5
        // entries, 2 remain. Depth and error record then return to their values at entry.
        if (keepError_) {
            while (!st.CallStack().isEmpty() && st.CallStack().size() >= depth_)
                st.RemoveLast();
            st.setTraceDepth(savedDepth_);
            st.setRecordedError(savedError_);
            return;
        }
        // Counts are compared because a tracer may start while another exception is unwinding: 1
        // at entry and 1 now is a normal exit, 2 now means a new error.
        if (std::uncaught_exceptions() > uncaughtAtEntry_) {
            // An error leaves this procedure. Its details are taken where it is caught and reported.
            TraceStack::ErrorRecord travelling;
            travelling.travelling = true;
            st.setRecordedError(travelling);
        }
        // With an error recorded the entry stays for the report; only the trace depth drops.
        if (!st.RecordedError().isSet() && st.CallStack().size() == depth_)
            st.RemoveLast();
        if (depth_ > 0)
            st.setTraceDepth(depth_ - 1);
    } catch (...) {
        // Destructors never throw.
    }
}

void clsTracer::Initialise(const rt::Collection& arguments)
{
    // Items count from 1: class, procedure, arguments, keepError, in the order Arguments() builds
    // them.
    auto text = [&](int i) { return arguments.Item(rt::Variant(i)).toString(); };
    const int n = arguments.Count();
    std::optional<QString> args;
    std::optional<bool> keep;
    if (n >= 3)
        args = text(3);
    if (n >= 4)
        keep = arguments.Item(rt::Variant(4)).toBool();
    Initialise(n >= 1 ? text(1) : QString(), n >= 2 ? text(2) : QString(), args, keep);
}

void clsTracer::Initialise(const QString& className, const QString& procedure, const std::optional<QString>& arguments,
                           std::optional<bool> keepError)
{
    TraceStack& st = TraceStack::instance();
    uncaughtAtEntry_ = std::uncaught_exceptions();
    keepError_ = keepError.value_or(false);
    if (keepError_) {
        savedDepth_ = st.TraceDepth();
        savedError_ = st.RecordedError();
    } else {
        // Entries left behind by procedures that ended with an error go now.
        st.CutBack(st.TraceDepth());
    }
    name_ = className + QStringLiteral("::") + procedure;
    // Arguments are masked on their own, so that a password's mask ends at the closing bracket.
    QString entry = name_;
    if (arguments)
        entry += QLatin1Char('(') + FrameworkState::instance().MaskSecrets(*arguments) + QLatin1Char(')');
    logging_ = FrameworkState::instance().LogTraceOn && st.HasFilter() &&
               (st.FilterHolds(className) || st.FilterHolds(name_));
    st.Push(entry);
    depth_ = int(st.CallStack().size());
    st.setTraceDepth(depth_);
    // Set before the overflow check, so that the destructor still restores the depth when the
    // raise below ends this call.
    entered_ = true;
    if (logging_)
        log(entry + QStringLiteral(": Initalising"));
    if (depth_ > TraceStack::MaxDepth)
        rt::raise(10020, QStringLiteral("clsTracer"), QStringLiteral("Call Stack Overflow"));
    // Clears action text that an earlier procedure may have left at this depth.
    setAction(QString());
}

QString clsTracer::Action() const
{
    return TraceStack::instance().ActionText(depth_);
}

void clsTracer::setAction(const QString& text)
{
    TraceStack::instance().setActionText(depth_, text);
    if (logging_)
        log(name_ + QStringLiteral(": ") + FrameworkState::instance().MaskSecrets(text));
}

// The line's arguments and action text come masked.
void clsTracer::log(const QString& text) const
{
    // One blank per level, so nested calls appear indented in the log.
    Proc::WriteLog(QString(depth_, QLatin1Char(' ')) + text);
}

rt::CollectionPtr clsTracer::Arguments(const QString& className, const QString& procedure,
                                       const std::optional<QString>& arguments, bool keepError)
{
    auto c = rt::Collection::create();
    c->Add(rt::Variant(className));
    c->Add(rt::Variant(procedure));
    // Positions matter: keepError is item 4, so an empty third item is added when there are no
    // arguments.
    if (arguments || keepError)
        c->Add(rt::Variant(arguments.value_or(QString())));
    if (keepError)
        c->Add(rt::Variant(true));
    return c;
}

std::shared_ptr<QX_ITracer> clsTracer::Enter(const QString& className, const QString& procedure,
                                             const std::optional<QString>& arguments, bool keepError)
{
    // The application object may supply its own tracer; a null or unsuitable object falls back to
    // clsTracer.
    if (auto app = QX_LibGlobals::QX_Application()) {
        rt::ObjectPtr obj = app->CreateObject(QStringLiteral("QX_ITracer"),
                                              Arguments(className, procedure, arguments, keepError));
        if (auto tracer = std::dynamic_pointer_cast<QX_ITracer>(obj))
            return tracer;
    }
    auto tracer = std::make_shared<clsTracer>();
    tracer->Initialise(className, procedure, arguments, keepError ? std::optional<bool>(true) : std::nullopt);
    return tracer;
}

const rt::MemberTable* clsTracer::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.property<clsTracer>(
            QStringLiteral("Action"), [](clsTracer& self) { return rt::Variant(self.Action()); },
            [](clsTracer& self, const rt::Variant& v) { self.setAction(v.toString()); });
        t.method<clsTracer>(QStringLiteral("Initialise"), [](clsTracer& self, rt::Args& a) {
            // Expects one collection, laid out as Arguments() builds it.
            auto c = a.isEmpty() ? nullptr : a[0].as<rt::Collection>();
            if (!c)
                rt::raise(rt::errTypeMismatch, QStringLiteral("clsTracer::Initialise"));
            self.Initialise(*c);
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
