/*
 * Shows one record of an enquiry in the controls of a window, or of a part of one, and lets the
 * user browse, edit, add, delete and save records. One of the three Initialise calls supplies the
 * host; Show then lists the controls, opens the records, binds the editor object when there is
 * one, and ends in Refresh, which paints the controls, queues the sub-views and sets the buttons.
 * Commands enter through Execute, which passes them to Navigate or, when unhandled, to the
 * sub-view with the focus. Without an editor the view is read-only. Consistent is true only while
 * the screen shows the current record, and nothing is saved when it is false.
 */
#include "framework/views/KGUI_DetailsView.h"
#include "common/Proc.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Descriptions.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Operator.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "framework/core/KGUI_MenuHandler.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/core/KGUI_View.h"
#include "framework/core/OpLibBridge.h"
#include "framework/core/TraceStack.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/enquiry/KGUI_IFormEvents.h"
#include "framework/views/KGUI_BlockScreen.h"
#include "framework/views/KGUI_IRefreshRequests.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IControlObject.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <algorithm>

namespace {

const QString kClass = QStringLiteral("KGUI_DetailsView");
const QString kShowSource = QStringLiteral("KGUI_DetailsView::KGUI_IShowResults_Show");
const QString kListSource = QStringLiteral("KGUI_DetailsView::ListControls");

// The eight commands whose states the view keeps, in this order.
const char* const kStateCommands[] = {"cmdFirst", "cmdNext", "cmdLast", "cmdPrev",
                                      "cmdAdd",   "cmdUndo", "cmdSave", "cmdDelete"};

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString textOf(const OP_ExpressionPtr& ex) { return ex ? ex->toString() : QString(); }

// Callers change what they get with setData and setFixed, so the view works on copies and leaves
// the caller's description as it was. Copy() returns a more general type, hence the cast; null in
// gives null out.
OP_DescriptionPtr copyOf(const OP_DescriptionPtr& d)
{
    return d ? std::dynamic_pointer_cast<OP_Description>(d->Copy()) : nullptr;
}

// Null and a value that cannot be turned into text both give an empty string, so callers can
// compare names and read parameters without guarding against an exception.
QString valueText(const rt::Variant& v)
{
    try {
        return v.isNull() ? QString() : v.toString();
    } catch (...) {
        return QString();
    }
}

bool blank(const rt::Variant& v) { return Proc::IsBlank(v); }

const QString kSaveNewQuestion = QStringLiteral("Would you like to save the new record ?");

// True when the member holds another value than `before`: both blank is the same, one blank is a
// change; a Boolean compares by its truth; a failed comparison counts as a change.
bool changedValue(const QX_DataMemberPtr& m, const rt::Variant& before)
{
    // Works in order of certainty: both blank, then one blank, then Booleans, then a general
    // comparison. Null against an empty value is therefore no change, while null against 5 is one
    // without the two being compared at all.
    try {
        rt::Variant a = m->Value(), b = before;
        const bool blankA = blank(a), blankB = blank(b);
        if (blankA && blankB)
            return false;
        if (blankA != blankB)
            return true;
        // Both sides become Booleans first, so a truth value that is merely stored differently in
        // the member and in the row does not make the record look edited.
        if (m->Field() && m->Field()->dataType() == 1) {
            a = rt::Variant(a.toBool());
            b = rt::Variant(b.toBool());
        }
        // compareValues gives no result when the two cannot be ordered. That counts as a change:
        // the cost is at most one question too many, whereas the opposite choice could drop an
        // edit unasked.
        const std::optional<int> order = rt::compareValues(a, b);
        return !order || *order != 0;
    } catch (...) {
        return true;
    }
}

void setAction(const std::shared_ptr<QX_ITracer>& tracer, const QString& text)
{
    // The tracer may be null, and an error while noting the action is swallowed, so tracing cannot
    // stop the work it describes.
    if (tracer)
        rt::tryRun([&] { tracer->setAction(text); });
}

// Reports the error being handled (call inside a catch block).
void reportError()
{
    if (auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportError(); });
}

void reportStatus(const QString& text)
{
    if (auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(text, false); });
}

// Lookups in the lenient collections and in the window's members come back as variants of unknown
// content. Anything that is not an object becomes null here, so callers need just one null test
// before their cast.
rt::ObjectPtr asObject(const rt::Variant& v)
{
    try {
        return v.isObject() ? v.toObject() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// The caption of a member in the save checks.
QString captionOf(const QX_DataMemberPtr& m)
{
    if (m && m->Field() && !m->Field()->Caption().isEmpty())
        return m->Field()->Caption();
    return m ? m->Name() : QString();
}

// The first real argument of a function call (its first argument is the variable named after it).
OP_ExpressionPtr firstRealArgument(const OP_ExpressionPtr& call)
{
    // Arguments count from 1. In Details(Customer, Name) item 1 is the variable Details and item 2
    // is Customer, which is returned; a call with fewer than two arguments gives null.
    const OP_ExpressionsPtr args = call ? call->Arguments() : nullptr;
    return args && args->Count() >= 2 ? args->item(2) : nullptr;
}

// The opener shared by all views. Being a static inside a function, it exists from its first use,
// so it can be set during start-up whatever the order in which static objects are built.
KGUI_DetailsView::RecordSetOpener& defaultOpener()
{
    static KGUI_DetailsView::RecordSetOpener opener;
    return opener;
}

// Hands the clicks of the view's buttons to the view without keeping it alive.
class WeakHandler : public QX_ICommandHandler {
public:
    // The view keeps the button handlers, and they keep this object. A strong pointer back to the
    // view would close a ring in which neither is released.
    explicit WeakHandler(std::weak_ptr<KGUI_DetailsView> view) : view_(std::move(view)) {}
    int Assess(const QString& c, const QString& t) override
    {
        // Once the view is gone its commands still count as available, but Execute reports them as
        // not done, so a late click has no effect.
        auto v = view_.lock();
        return v ? v->Assess(c, t) : cmdAvailable;
    }
    bool Execute(const QString& c, const QString& t) override
    {
        auto v = view_.lock();
        return v ? v->Execute(c, t) : false;
    }

private:
    std::weak_ptr<KGUI_DetailsView> view_;
};

}  // namespace

KGUI_DetailsView::KGUI_DetailsView() = default;

// The host can outlive the view, so its click handlers are taken off here. The map is keyed by the
// lower-case name, and value().first keeps the name as the window spells it, which is what the
// host is given.
KGUI_DetailsView::~KGUI_DetailsView()
{
    formEvents_.clear();
    mFieldsChanged_.disconnect();
    if (host_)
        for (auto it = buttonHandlers_.cbegin(); it != buttonHandlers_.cend(); ++it)
            rt::tryRun([&] { host_->setClickHandler(it.value().first, {}); });
}

void KGUI_DetailsView::setDefaultRecordSetOpener(RecordSetOpener opener) { defaultOpener() = std::move(opener); }

// The view's own opener comes first, then the default one, then the real enquiry. fieldsList is
// passed by reference because the opener fills or replaces it with the expressions behind the
// columns.
std::shared_ptr<QX_IRecordset> KGUI_DetailsView::open(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& fieldsList)
{
    if (opener_)
        return opener_(desc, fieldsList);
    if (defaultOpener())
        return defaultOpener()(desc, fieldsList);
    return KGUI_EnquiryData::GetRecordSet(desc, fieldsList);
}

// Null when no object was set or when the object is not an editor. The view treats both cases
// alike, as read-only.
std::shared_ptr<QX_IAppObject> KGUI_DetailsView::editor() const { return std::dynamic_pointer_cast<QX_IAppObject>(appObj_); }

bool KGUI_DetailsView::insertMode() const
{
    const auto ed = editor();
    bool on = false;
    if (ed)
        rt::tryRun([&] { on = ed->InsertMode(); });
    return on;
}

// With the in-memory rows in use the row count decides, which does not depend on where the cursor
// stands. Other record sets count as empty when Bof and Eof hold together. A missing record set,
// or one that fails to answer, is empty too.
bool KGUI_DetailsView::isEmpty() const
{
    if (rsEdit && DataRs == std::static_pointer_cast<QX_IRecordset>(rsEdit))
        return rsEdit->RecordCount() == 0;
    bool empty = true;
    if (DataRs)
        rt::tryRun([&] { empty = DataRs->Bof() && DataRs->Eof(); });
    return empty;
}

// The list may be keyed by command name or hold the names just as values, so after the key the
// values are searched, ignoring case. Without a list no command is allowed.
bool KGUI_DetailsView::hasCommand(const QString& name) const
{
    if (!commandsList_)
        return false;
    if (commandsList_->Exists(name))
        return true;
    for (const rt::Variant& item : *commandsList_)
        if (same(valueText(item), name))
            return true;
    return false;
}

// Created on first use, so code outside the view can fill in defaults before a new record is
// begun; beginNewRecord hands the same collection to the editor.
rt::CollectionPtr KGUI_DetailsView::defaults()
{
    if (!Defaults)
        Defaults = rt::Collection::create(rt::Collection::Policy::Lenient);
    return Defaults;
}

// Reads one entry of a collection that the window offers as a member, such as ctlObjects,
// Expressions, AppObjects or formPages. The result is an empty variant when there is no host, no
// such member or no such key.
rt::Variant KGUI_DetailsView::windowMember(const QString& member, const QString& key) const
{
    rt::Variant out;
    if (!host_)
        return out;
    rt::tryRun([&] {
        const rt::ObjectPtr holder = asObject(host_->Member(member));
        if (holder)
            out = holder->item(rt::Variant(key));
    });
    return out;
}

// One handler serves every button of the view. shared_from_this needs the view to be owned by a
// shared_ptr, so this cannot be called from the constructor.
std::shared_ptr<QX_ICommandHandler> KGUI_DetailsView::selfHandler()
{
    if (!selfHandler_)
        selfHandler_ = std::make_shared<WeakHandler>(std::static_pointer_cast<KGUI_DetailsView>(shared_from_this()));
    return selfHandler_;
}

rt::ObjectPtr KGUI_DetailsView::SubView(const QString& name) const
{
    if (!subViews_ || !subViews_->Exists(name))
        return nullptr;
    return asObject(subViews_->Item(rt::Variant(name)));
}

// Only the eight commands listed by ListControls have a state. Any other name, and any name asked
// for before the controls are listed, is available, so unknown commands are not blocked here.
int KGUI_DetailsView::CommandState(const QString& name) const
{
    if (!commandStates_ || !commandStates_->Exists(name))
        return cmdAvailable;
    const auto pair = std::dynamic_pointer_cast<OP_Pair>(asObject(commandStates_->Item(rt::Variant(name))));
    int state = cmdAvailable;
    if (pair)
        rt::tryRun([&] { state = pair->Value().isEmpty() ? 0 : pair->Value().toLong(); });
    return state;
}

void KGUI_DetailsView::setState(const QString& name, int state)
{
    if (!commandStates_ || !commandStates_->Exists(name))
        return;
    if (const auto pair = std::dynamic_pointer_cast<OP_Pair>(asObject(commandStates_->Item(rt::Variant(name)))))
        pair->setValue(rt::Variant(state));
}

// ---- Binding the form ----------------------------------------------------------------------------

void KGUI_DetailsView::Initialise(const rt::ObjectPtr& frm)
{
    // Makes this the window's own view: nested_ is false, so closing the view unloads the window
    // and an empty enquiry is an error instead of a blank record. All of the window's controls
    // belong to it.
    const auto host = std::dynamic_pointer_cast<KGUI_IFormHost>(frm);
    if (!host)
        rt::raise(9654, QStringLiteral("KGUI_DetailsView::Initialise"), QStringLiteral("Invalid call to Initialise"));
    nested_ = false;
    container_.clear();
    setHost(host);
    viewControls_.clear();
    rt::tryRun([&] { viewControls_ = host->ControlNames(); });
    connectFormEvents();
}

// A nested view on a given set of controls. It subscribes to no window events, since the close
// belongs to the window's own view, and container_ stays empty, which is how rebuild knows to come
// back through this method.
void KGUI_DetailsView::InitialiseControls(const KGUI_IFormHostPtr& host, const QStringList& controlNames)
{
    if (!host)
        rt::raise(9654, QStringLiteral("KGUI_DetailsView::Initialise"), QStringLiteral("Invalid call to Initialise"));
    nested_ = true;
    container_.clear();
    setHost(host);
    viewControls_ = controlNames;
}

// A nested view on the controls inside one container. The container's name is kept so that rebuild
// can ask the host for its controls again after Disconnect has cleared the list.
void KGUI_DetailsView::InitialiseContainer(const KGUI_IFormHostPtr& host, const QString& containerName)
{
    if (!host)
        rt::raise(9654, QStringLiteral("KGUI_DetailsView::Initialise"), QStringLiteral("Invalid call to Initialise"));
    nested_ = true;
    container_ = containerName;
    setHost(host);
    viewControls_.clear();
    rt::tryRun([&] { viewControls_ = host->ControlNames(containerName); });
}

void KGUI_DetailsView::setHost(const KGUI_IFormHostPtr& host)
{
    // The subscriptions to the former window go first; otherwise its close would still be answered
    // by a view that now belongs to another host.
    formEvents_.clear();
    host_ = host;
}

void KGUI_DetailsView::connectFormEvents()
{
    // The window's own view answers its close: a user's close is cancelled while the record cannot
    // be let go; the unload disconnects. A window with a form handler has its user's close turned
    // into "cmdClose", which saves or asks (Execute): the record is saved or asked about on that one
    // road only, never twice for one close.
    auto events = host_ ? std::dynamic_pointer_cast<KGUI_IFormEvents>(host_->Window()) : nullptr;
    if (!events)
        return;
    // The slots live in the window's signals, so they hold the view and the window weakly. A
    // strong pointer would keep either alive for as long as the subscription lasts.
    std::weak_ptr<KGUI_DetailsView> self = std::static_pointer_cast<KGUI_DetailsView>(shared_from_this());
    std::weak_ptr<KGUI_IFormWindow> window = std::dynamic_pointer_cast<KGUI_IFormWindow>(host_->Window());
    formEvents_.emplace_back(events->Loaded.connect([] {
        rt::tryRun([] { QX_Lib::EnterTracer(QStringLiteral("KGUI_Details"), QStringLiteral("Form_Load")); });
    }));
    // A close that comes from program code is let through without a question. For the rest, cancel
    // is set when the window has a form handler, or when CanClose refuses; if the look-up of the
    // form handler fails, the view decides by itself.
    formEvents_.emplace_back(events->QueryUnload.connect([self, window](bool& cancel, int mode) {
        auto v = self.lock();
        if (!v || mode == KGUI_IFormEvents::vbFormCode)
            return;
        bool handled = false;
        rt::tryRun([&] {
            const auto w = window.lock();
            handled = w && w->formHandler();
        });
        if (handled) {
            cancel = true;
            return;
        }
        rt::tryRun([&] {
            if (!v->CanClose())
                cancel = true;
        });
    }));
    // The locked pointer keeps the view alive while Disconnect clears the very subscriptions this
    // slot belongs to. The other windows are arranged after that, and a failure in one step does
    // not prevent the other.
    formEvents_.emplace_back(events->Unloaded.connect([self] {
        auto v = self.lock();
        if (!v)
            return;
        rt::tryRun([&] { v->Disconnect(); });
        rt::tryRun([] { KGUI_View::ArrangeWindows(); });
    }));
}

// Starts from empty collections and sorts each control into one of four groups: button, sub-view,
// bound control, or left alone. Show calls it before anything is opened, because a Form request is
// built from the expressions found here.
void KGUI_DetailsView::ListControls()
{
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("ListControls"));
    ctlObjects = rt::Collection::create(rt::Collection::Policy::Lenient);
    subViews_ = rt::Collection::create(rt::Collection::Policy::Lenient);
    subViewNames_.clear();
    if (host_)
        for (auto it = buttonHandlers_.cbegin(); it != buttonHandlers_.cend(); ++it)
            rt::tryRun([&] { host_->setClickHandler(it.value().first, {}); });
    buttonHandlers_.clear();
    controlExprs_ = OP_Expressions::create();
    subDescs_ = OP_Descriptions::create();

    const auto app = QX_LibGlobals::QX_Application();
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    for (const QString& name : viewControls_) {
        if (!host_ || !host_->HasControl(name))
            continue;
        const QString type = host_->ControlType(name);
        setAction(tracer, QStringLiteral("Processing control ") + name + QStringLiteral("(Type ") + type + QLatin1Char(')'));

        // An object the window supplies for the control is used as it is.
        rt::ObjectPtr obj = asObject(windowMember(QStringLiteral("ctlObjects"), name));
        // A supplied object that can show results is taken as a sub-view even if it is a control
        // object as well, so the two pointers are not both set.
        std::shared_ptr<KGUI_IShowResults> subView = std::dynamic_pointer_cast<KGUI_IShowResults>(obj);
        std::shared_ptr<KGUI_IControlObject> control = subView ? nullptr : std::dynamic_pointer_cast<KGUI_IControlObject>(obj);

        // The control's expression: its Tag, the window's expression for it, or the field of its name.
        OP_ExpressionPtr expr;
        const QString tag = host_->Tag(name);
        // "Code" is a mark that Show puts on the control of a coded field, not an expression. It
        // is skipped here so that a second run over the same window does not try to parse it.
        if (!blank(rt::Variant(tag)) && !same(tag, QStringLiteral("Code"))) {
            expr = OP_Lib::OP_ReadExpression(tag);
        } else {
            rt::tryRun([&] {
                expr = std::dynamic_pointer_cast<OP_Expression>(asObject(windowMember(QStringLiteral("Expressions"), name)));
            });
            // The last resort is the data dictionary: a control named after a field shows that
            // field. "Title" is left out, so a control of that name is not bound by its name
            // alone.
            if (!expr && dictionary && !same(name, QStringLiteral("Title"))) {
                QX_FieldPtr field;
                rt::tryRun([&] { field = dictionary->item(name); });
                if (field)
                    expr = OP_Lib::OP_FormVariable(name);
            }
        }

        if (!subView && !control) {
            // A button gets a click handler and the loop moves on, so it is not bound to data even
            // when its Tag reads as an expression.
            if (same(type, QStringLiteral("CommandButton"))) {
                setAction(tracer, QStringLiteral("Creating KGUI_MenuHandler"));
                auto handler = std::make_shared<KGUI_MenuHandler>(name, selfHandler());
                buttonHandlers_.insert(name.toLower(), {name, handler});
                std::weak_ptr<KGUI_IFormHost> weakHost = host_;
                rt::tryRun([&] {
                    // The Tag is read at the click, not now, so a Tag changed later still takes
                    // effect. The host keeps this function, which is why it refers back to the
                    // host weakly.
                    host_->setClickHandler(name, [handler, weakHost, name] {
                        QString buttonTag;
                        if (auto h = weakHost.lock())
                            rt::tryRun([&] { buttonTag = h->Tag(name); });
                        handler->Click(buttonTag);
                    });
                });
                continue;
            }
            // Labels, frames and other controls without an expression are not the view's business
            // and stay as the window made them.
            if (!expr || !app)
                continue;
            const rt::ObjectPtr target = host_->Control(name);
            // A single-value wrapper is tried first, and a results view only when the control has
            // none. A control for which neither can be created is passed over without an error.
            obj = app->CreateObject(QStringLiteral("KGUI_IControlObject"), target);
            control = std::dynamic_pointer_cast<KGUI_IControlObject>(obj);
            if (!control) {
                obj = app->CreateObject(QStringLiteral("KGUI_IShowResults"), target);
                subView = std::dynamic_pointer_cast<KGUI_IShowResults>(obj);
            }
        }

        // A sub-view shows an enquiry of its own, so its expression has to be a whole description;
        // a plain field expression raises 9832.
        if (subView) {
            const auto desc = std::dynamic_pointer_cast<OP_Description>(expr);
            if (!desc)
                rt::raise(9832, kListSource, QStringLiteral("OP_Description not found for control ") + name);
            // subDescs_, subViews_ and subViewNames_ grow together, because refreshSubViews pairs
            // them by position: the name at index 0 belongs to description 1. A repeated name is
            // skipped in all three, so they stay in step.
            if (!subViews_->Exists(name)) {
                subDescs_->Add(desc, name);
                subViews_->Add(rt::Variant(obj), name);
                ctlObjects->Add(rt::Variant(obj), name);
                subViewNames_ << name;
            }
        } else if (control) {
            if (!expr)
                rt::raise(9833, kListSource, QStringLiteral("Expression not defined for control ") + name);
            if (!controlExprs_->ContainsKey(name))
                controlExprs_->Add(expr, name);
            ctlObjects->Add(rt::Variant(obj), name);
        }
    }

    // The states start at 0 and get their real values from setButtons, at the end of Refresh.
    // Recreating the pairs here drops the states of the record shown before.
    commandStates_ = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const char* command : kStateCommands)
        commandStates_->Add(rt::Variant(OP_Pair::create(QLatin1String(command), rt::Variant(0))), QLatin1String(command));
}

// Joins the listed controls to the data: a control is connected to the member of its own name, a
// sub-view is given its part of the window. Fields must be set before, as Show does. Each control
// is handled on its own, so one that fails leaves the others connected.
void KGUI_DetailsView::ReviewControls()
{
    if (!host_ || !ctlObjects)
        return;
    for (const QString& name : viewControls_) {
        rt::tryRun([&] {
            if (!ctlObjects->Exists(name))
                return;
            const rt::ObjectPtr obj = asObject(ctlObjects->Item(rt::Variant(name)));
            if (subViews_ && subViews_->Exists(name)) {
                // A nested details view gets the container's name, from which it finds its own
                // controls. Other sub-views are reached by late binding and receive the control
                // object itself.
                if (auto nestedView = std::dynamic_pointer_cast<KGUI_DetailsView>(obj))
                    nestedView->InitialiseContainer(host_, name);
                else
                    rt::CallByName(obj, QStringLiteral("Initialise"), rt::CallType::Method, {rt::Variant(host_->Control(name))});
                return;
            }
            if (auto control = std::dynamic_pointer_cast<KGUI_IControlObject>(obj)) {
                // The member is null when the enquiry has no column of this name; Connect is still
                // called, so the control does not stay joined to a member of an earlier record
                // set.
                const QX_DataMemberPtr member = Fields ? Fields->item(name) : nullptr;
                control->Connect(member, std::dynamic_pointer_cast<KGUI_Window>(host_->Control(name)));
            }
        });
    }
}

void KGUI_DetailsView::Disconnect()
{
    // Cleared before anything is released, so that a save set off by a control letting go of its
    // data does nothing.
    Consistent = false;
    if (ctlObjects) {
        for (const rt::Variant& item : *ctlObjects) {
            const rt::ObjectPtr obj = asObject(item);
            // Sub-views are in ctlObjects too. They are skipped here and disconnected in the loop
            // over subViews_ below, so that they are not disconnected twice.
            if (std::dynamic_pointer_cast<KGUI_IShowResults>(obj))
                continue;
            if (auto control = std::dynamic_pointer_cast<KGUI_IControlObject>(obj))
                rt::tryRun([&] { control->Disconnect(); });
        }
    }
    ctlObjects.reset();
    DataRs.reset();
    if (subViews_) {
        for (const rt::Variant& item : *subViews_) {
            const rt::ObjectPtr obj = asObject(item);
            if (auto nestedView = std::dynamic_pointer_cast<KGUI_DetailsView>(obj))
                rt::tryRun([&] { nestedView->Disconnect(); });
            else if (obj)
                rt::tryRun([&] { rt::CallByName(obj, QStringLiteral("Disconnect"), rt::CallType::Method); });
        }
    }
    // The click handlers can be taken off only while the host is still known, which is why host_
    // is among the last things released. The enquiry, the editor object, the command list and the
    // field lists are kept, so rebuild can call Show again.
    if (host_)
        for (auto it = buttonHandlers_.cbegin(); it != buttonHandlers_.cend(); ++it)
            rt::tryRun([&] { host_->setClickHandler(it.value().first, {}); });
    buttonHandlers_.clear();
    mFieldsChanged_.disconnect();
    mFields_.reset();
    subViews_.reset();
    rsEdit.reset();
    Defaults.reset();
    // The members go too: nothing can be saved from a view that no longer shows its record.
    Fields.reset();
    formEvents_.clear();
    host_.reset();
    viewControls_.clear();
}

// ---- Show ----------------------------------------------------------------------------------------

OP_DescriptionPtr KGUI_DetailsView::descript() { return copyOf(descript_); }

// Accepts a Details enquiry as it stands, or a request on one item, which it turns into one. The
// order below matters: list the controls, open the records, bind the editor, connect the controls,
// begin the edit or the new record, then refresh. A failure on the way is raised to the caller.
void KGUI_DetailsView::Show(const OP_DescriptionPtr& ReqDesc)
{
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("KGUI_IShowResults_Show"), textOf(ReqDesc));
    if (!ReqDesc)
        rt::raise(9990, kShowSource, QStringLiteral("Requests of this form are not supported"));
    empty_ = false;
    const OP_ExpressionsPtr data = ReqDesc->Data();
    const OP_ExpressionPtr first = data && data->Count() >= 1 ? data->item(1) : nullptr;
    if (!same(OP_Lib::OP_FunctionName(first), QStringLiteral("Details"))) {
        if (!data || data->Count() != 1)
            rt::raise(9990, kShowSource, QStringLiteral("Requests of this form are not supported"));
        // Listing comes first because the rewritten request consists of the expressions of the
        // controls that are found.
        ListControls();
        // A request on one item (a Form call) becomes a Details item on its entity listing the
        // expressions of the bound controls.
        auto args = OP_Expressions::create();
        args->Add(OP_Variable::create(QStringLiteral("Details")));
        const OP_ExpressionsPtr reqArgs = first ? first->Arguments() : nullptr;
        // In Form(F, Customer) item 1 is the variable Form, item 2 is F and item 3 is Customer, so
        // the result is Details(Customer, ...) followed by the control expressions. Without a
        // third argument the item has no entity in front.
        if (reqArgs && reqArgs->Count() > 2)
            args->Add(reqArgs->item(3)->Copy());
        for (const OP_ExpressionPtr& e : *controlExprs_)
            args->Add(e->Copy());
        auto items = OP_Expressions::create();
        items->Add(OP_Operation::create(OP_Function, args));
        // Only the data part is replaced; the copy keeps the conditions and the other parts of the
        // request.
        descript_ = copyOf(ReqDesc);
        descript_->setData(items);
    } else {
        ListControls();
        descript_ = copyOf(ReqDesc);
    }

    // The entity is what identifies the record. If the first argument is no variable it stays
    // null, and then no entity refresh is sent after a save or delete and ReloadFields does
    // nothing.
    entityField_.reset();
    if (const OP_VariablePtr entity = OP_Lib::OP_GetVariable(firstRealArgument(descript_->Data()->item(1))))
        entityField_ = entity->Field();

    bool addNew = false;
    rt::Variant addConfirm;
    {
        const OP_ExpressionsPtr fixed = ReqDesc->Fixed();
        // Add_New and Add_Confirm travel as conditions of the enquiry. If Add_New is missing,
        // blank or cannot be evaluated, the request is an ordinary one.
        rt::tryRun([&] {
            const rt::Variant v = OpLibBridge::SoleValueFromFixed(fixed, QStringLiteral("Add_New"));
            addNew = !blank(v) && v.toBool();
        });
        rt::tryRun([&] { addConfirm = OpLibBridge::SoleValueFromFixed(fixed, QStringLiteral("Add_Confirm")); });
    }

    // The blank-key condition goes into a second copy. descript_ must stay the enquiry as it was
    // asked, since ShownRecord, ReloadFields and rebuild all work from it.
    const OP_DescriptionPtr toOpen = copyOf(descript_);
    if (addNew && entityField_) {
        // No existing record is read for a new one.
        const OP_ExpressionsPtr fixed = toOpen->Fixed();
        fixed->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(entityField_->Name()),
                                            OP_Lib::OP_FormConstantBlank(entityField_)));
        toOpen->setFixed(fixed);
    }
    fieldList_ = OP_Expressions::create();
    DataRs = open(toOpen, fieldList_);
    if (!DataRs)
        rt::raise(rt::errObjectNotSet, kShowSource, QStringLiteral("No records opened"));
    if (!fieldList_)
        fieldList_ = OP_Expressions::create();
    rsEdit.reset();

    const auto ed = editor();
    std::shared_ptr<QX_DataMembers> members;
    // Whether there is an editor decides the whole mode of the view. Without one the members are
    // the record set's own; with one they are the editor's, and the record set holds the stored
    // values that Dirty compares them with.
    if (!ed) {
        readOnly_ = true;
        members = DataRs->Fields();
    } else {
        readOnly_ = false;
        setAction(tracer, QStringLiteral("Invoking ") + appObj_->className() + QStringLiteral("::Bind"));
        // The rows are wrapped in an in-memory set, and DataRs then points at the wrapper.
        // Navigation, saving and isEmpty thus work on the same rows, and saved or deleted records
        // can be followed there without reading the enquiry again.
        rsEdit = QX_RSEdit::create();
        rsEdit->Initialise(DataRs);
        DataRs = rsEdit;
        ed->Bind(descript_, fieldList_, DataRs);
        members = ed->Fields();
    }
    // Set before ReviewControls, which looks up in Fields the member that each control is
    // connected to.
    Fields = members;
    ReviewControls();

    // The subscription to the previous members goes first, or a change in a record set no longer
    // shown would still recalculate formulas in this view.
    mFieldsChanged_.disconnect();
    mFields_.reset();
    if (ed) {
        mFields_ = ed->Fields();
        if (mFields_) {
            std::weak_ptr<KGUI_DetailsView> self = std::static_pointer_cast<KGUI_DetailsView>(shared_from_this());
            // A change in any member recalculates the formulas among the listed fields. The view
            // is held weakly, because the members may outlive it.
            mFieldsChanged_ = mFields_->DataChanged.connect([self](const QX_DataMemberPtr&) {
                if (auto v = self.lock())
                    rt::tryRun([&] { KGUI_ParamPrompting::RecalcFormulas(v->mFields_, v->fieldList_); });
            });
        }
    }

    // A coded field with its name beside it shows the stored code in the control of its name.
    if (Fields && host_) {
        // With the members Status and Status_Name and a control called Status, that control's Tag
        // becomes "Code". ListControls knows the mark and does not read it as an expression.
        for (int i = 1; i <= Fields->Count(); ++i) {
            rt::tryRun([&] {
                const QX_DataMemberPtr m = Fields->item(i);
                if (m && m->Field() && m->Field()->Selectable() && Fields->item(m->Name() + QStringLiteral("_Name")) &&
                    host_->HasControl(m->Name()))
                    host_->setTag(m->Name(), QStringLiteral("Code"));
            });
        }
    }

    recIndexLabel_ = host_ && host_->HasControl(QStringLiteral("RecIndex")) ? QStringLiteral("RecIndex") : QString();
    // The editor's list is taken only if there is none yet, so a list set by cmdEditCommands
    // before Show wins and also survives a rebuild.
    if (ed && !commandsList_)
        commandsList_ = ed->CommandsList();
    if (addNew)
        AddItem = true;

    const bool empty = isEmpty();
    if (!ed) {
        if (empty) {
            // The window's own view reports that nothing was found, whereas a nested one shows a
            // blank record, because its parent record is still worth showing.
            if (!nested_)
                rt::raise(18500, kShowSource, QStringLiteral("No records found"));
            empty_ = true;
        }
    } else if (AddItem) {
        setAction(tracer, QStringLiteral("Invoking ") + appObj_->className() + QStringLiteral("::AddNew"));
        if (!hasCommand(QStringLiteral("AddNew")))
            rt::raise(18503, kShowSource, QStringLiteral("Adding records not allowed"));
        beginNewRecord();
    } else if (empty && nested_) {
        // Related records that are not there: an empty record, not a question every time.
        empty_ = true;
    } else if (empty && hasCommand(QStringLiteral("AddNew"))) {
        // The question is left out only when Add_Confirm is given and false. A missing value gives
        // !(false), so the user is asked; the value False gives !(true), and the new record starts
        // at once.
        const bool confirm = !(!addConfirm.isEmpty() && !blank(addConfirm) && !addConfirm.toBool());
        if (confirm) {
            reportStatus(QString());
            const int answer = KGUI_Application::ShowMessage(QStringLiteral("No records found. Would you like to create a new one?"),
                                                             rt::vbOKCancel);
            // Declining is raised as a cancellation, so the caller does not go on to show a window
            // without a record.
            if (answer != rt::vbOK)
                rt::raise(rt::errCancelled, kShowSource, QStringLiteral("Request cancelled"));
        }
        beginNewRecord();
    } else if (empty) {
        rt::raise(18500, kShowSource, QStringLiteral("No records found"));
    } else {
        setAction(tracer, QStringLiteral("Invoking ") + appObj_->className() + QStringLiteral("::Edit"));
        BeginEdit();
    }

    // Lists set with ListOfValues replace the selection enquiry of the matching members. This
    // happens before Refresh, so the controls are painted with the new lists in place.
    if (ed && valueLists_ && ed->Fields()) {
        const auto editorFields = ed->Fields();
        for (int i = 1; i <= editorFields->Count(); ++i) {
            const QX_DataMemberPtr m = editorFields->item(i);
            if (m && m->Field())
                if (const OP_DescriptionPtr list = valueLists_->item(m->Field()->Name()))
                    m->setSelectDesc(list);
        }
    }
    Refresh(true);
}

// Starts editing the current row and puts the locks and mandatory marks on the members. It is
// called again after each move, so they hold for the new record too. Without an editor it returns
// at once, which spares callers the test.
void KGUI_DetailsView::BeginEdit()
{
    const auto ed = editor();
    if (!ed)
        return;
    ed->Edit();
    empty_ = false;
    const auto editorFields = ed->Fields();
    if (!Fields || !editorFields)
        return;
    // The two lists are walked by position, and the loop ends with the shorter one. The flags are
    // set on the editor's members, since those are what Save checks.
    for (int i = 1; i <= Fields->Count() && i <= editorFields->Count(); ++i) {
        const QX_DataMemberPtr m = Fields->item(i);
        const QX_FieldPtr field = m ? m->Field() : nullptr;
        if (!field)
            continue;
        if (lockedFields_ && lockedFields_->ContainsKey(field->Name()))
            editorFields->item(i)->setIsUpdateable(false);
        if (mandatoryFields_ && mandatoryFields_->ContainsKey(field->Name()))
            editorFields->item(i)->setIsMandatory(true);
    }
}

// ---- Refresh -------------------------------------------------------------------------------------

void KGUI_DetailsView::Refresh(bool incSubForms)
{
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("Refresh"));
    // False until the controls show the record. If a control sets off a save while it is being
    // painted, CheckAndSave and Save return without touching the half-shown record.
    Consistent = false;
    bool noRecord = true;
    if (DataRs)
        rt::tryRun([&] { noRecord = DataRs->Bof() && DataRs->Eof(); });
    // No row and no new record means there is nothing to show. This is also how the window closes
    // after its last record has been deleted: Navigate skips BeginEdit and arrives here.
    if (noRecord && !insertMode()) {
        if (!nested_) {
            closeWindow();
            return;
        }
        // A nested view keeps the window that holds it: it shows an empty record.
        empty_ = true;
        // The members are blanked so that the controls do not go on showing the values of the
        // record displayed before.
        if (Fields)
            for (int i = 1; i <= Fields->Count(); ++i)
                rt::tryRun([&] { Fields->item(i)->setValue(rt::Variant::null()); });
    }
    if (!host_)
        return;

    const auto ed = editor();
    // Input needs the Edit command or a new record. A nested view with no record stays locked even
    // with Edit: true && !(true && !false) is false. Once a new record is begun there, the second
    // part becomes true and input opens.
    const bool editable = ed && (hasCommand(QStringLiteral("Edit")) || insertMode()) && !(empty_ && !insertMode());

    setAction(tracer, QStringLiteral("Refreshing ctlObjects"));
    if (ctlObjects) {
        for (int i = 1; i <= ctlObjects->Count(); ++i) {
            const QString name = ctlObjects->KeyAt(i);
            // Sub-views show whole enquiries and are refreshed further down, through the queue.
            if (subViews_ && subViews_->Exists(name))
                continue;
            const auto control = std::dynamic_pointer_cast<KGUI_IControlObject>(asObject(ctlObjects->Item(rt::Variant(i))));
            if (!control)
                continue;
            rt::tryRun([&] {
                setAction(tracer, QStringLiteral("Invoking ") + asObject(ctlObjects->Item(rt::Variant(i)))->className() +
                                      QStringLiteral("::Refresh for ") + control->Name());
                control->Refresh();
            });
            if (!editable) {
                rt::tryRun([&] {
                    // This combo box is disabled, while the other control types are locked and so
                    // remain enabled.
                    if (same(host_->ControlType(name), QStringLiteral("SSDBCombo")))
                        host_->setControlEnabled(name, false);
                    else
                        host_->setLocked(name, true);
                });
            }
        }
    }
    setAction(tracer, QStringLiteral("After refreshing ctlObjects"));

    if (incSubForms)
        refreshSubViews(insertMode() || empty_);

    // Set before the buttons and before RecordShown, so that listeners meet a view that is ready
    // to be saved or left.
    Consistent = true;
    setButtons(insertMode());
    rt::tryRun([&] { RecordShown.raise(); });
}

// Sends each sub-view the enquiry for the current record. isNew is also true for an empty record,
// which has no related records either.
void KGUI_DetailsView::refreshSubViews(bool isNew)
{
    if (!subViews_ || !subDescs_)
        return;
    for (int i = 0; i < subViewNames_.size(); ++i) {
        const QString name = subViewNames_.at(i);
        rt::tryRun([&] {
            const rt::ObjectPtr sub = SubView(name);
            if (!sub)
                return;
            const rt::ObjectPtr subEditor = asObject(windowMember(QStringLiteral("AppObjects"), name));
            const rt::ObjectPtr page = asObject(windowMember(QStringLiteral("formPages"), name));
            // Works on a copy, because the stored description still carries its parameters and is
            // needed again for the next record. Descriptions count from 1 and the names from 0.
            OP_DescriptionPtr desc = copyOf(subDescs_->item(i + 1));
            if (!isNew) {
                bool inData = false, inFixed = false, inBreakBy = false;
                // The parent enquiry and the current record's values are offered for the
                // description's parameters before OP_RemoveParameters takes the parameters away;
                // the other order would leave nothing to match them with. The three flags are
                // required by the call and not used here.
                OP_Lib::OP_HasParameters(desc, descript_, RecordAsFixed(), inData, inFixed, inBreakBy);
                desc = OP_Lib::OP_RemoveParameters(desc);
            } else {
                // A new record has no related records.
                desc = OP_Description::create();
            }
            // Only an editable view passes editors and menus on. The sub-view gets the object kept
            // under its name in AppObjects, and the menu named by its page is run with the
            // sub-view as handler.
            if (!readOnly_) {
                if (auto results = std::dynamic_pointer_cast<KGUI_IShowResults>(sub))
                    results->SetObjectToEdit(subEditor);
                auto handler = std::dynamic_pointer_cast<QX_ICommandHandler>(sub);
                if (handler && page) {
                    QString menuName;
                    rt::tryRun([&] { menuName = valueText(rt::CallByName(page, QStringLiteral("MenuName"), rt::CallType::Get)); });
                    KGUI_ViewHelpers::ExecSubMenu(menuName, handler);
                }
            }
            queueShow(name, sub, textOf(desc));
        });
    }
}

void KGUI_DetailsView::queueShow(const QString& name, const rt::ObjectPtr& subView, const QString& enquiry)
{
    // The enquiry travels as text behind the command and a tab. A details view that receives
    // cmdShow parses it back into a description in Navigate.
    if (const auto requests = KGUI_IRefreshRequests::Current()) {
        requests->QueueRequest(host_->Window(), name, QStringLiteral("cmdShow\t") + enquiry);
        return;
    }
    // Without a queue that takes requests the sub-view is shown at once.
    if (auto handler = std::dynamic_pointer_cast<QX_ICommandHandler>(subView))
        handler->Execute(QStringLiteral("cmdShow"), enquiry);
}

// Sets what the buttons look like and the states that Assess reports, which must agree: a command
// may come from a menu when the window has no such button.
void KGUI_DetailsView::setButtons(bool isNew)
{
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("SetButtons"));
    // AbsolutePosition is asked for only when there is a row; an empty set shows 0.
    const QString position = isEmpty() || !DataRs ? QStringLiteral("0") : QString::number(DataRs->AbsolutePosition());
    if (!recIndexLabel_.isEmpty())
        rt::tryRun([&] { host_->setCaption(recIndexLabel_, isNew ? QStringLiteral("New") : position); });
    if (host_->HasControl(QStringLiteral("lbRecordIndex"))) {
        rt::runIgnoringErrors({
            [&] { host_->setControlVisible(QStringLiteral("lbRecordIndex"), !isNew); },
            [&] {
                if (!isNew)
                    host_->setCaption(QStringLiteral("lbRecordIndex"), QStringLiteral("Record #") + position);
            },
        });
    }
    for (auto it = buttonHandlers_.cbegin(); it != buttonHandlers_.cend(); ++it)
        if (it.value().first.startsWith(QLatin1String("RightClick"), Qt::CaseInsensitive))
            rt::tryRun([&] { host_->setControlEnabled(it.value().first, !isNew); });

    const QString prev = QStringLiteral("cmdPrev"), first = QStringLiteral("cmdFirst");
    const QString next = QStringLiteral("cmdNext"), last = QStringLiteral("cmdLast");
    setAction(tracer, QStringLiteral("Setting status of PREVIOUS/FIRST button"));
    rt::tryRun([&] {
        if (!DataRs || DataRs->Bof()) {
            host_->setControlEnabled(prev, false);
            return;
        }
        // Looks for a previous record by stepping there and back. From record 3 it goes to 2, Bof
        // is false, and MoveNext returns to 3; from record 1 it meets Bof, and MoveNext returns to
        // 1. The step back must stay, or the view would stand on another row than the one shown.
        DataRs->MovePrevious();
        const bool bof = DataRs->Bof();
        host_->setControlEnabled(prev, !bof);
        if (host_->HasControl(first))
            host_->setControlEnabled(first, !bof);
        setState(first, bof ? cmdDisabled : cmdAvailable);
        setState(prev, bof ? cmdDisabled : cmdAvailable);
        DataRs->MoveNext();
    });
    setAction(tracer, QStringLiteral("Setting status of NEXT button"));
    rt::tryRun([&] {
        if (!DataRs || DataRs->Eof()) {
            host_->setControlEnabled(next, false);
            return;
        }
        // The same probe forwards: on record 5 of 5 MoveNext reaches Eof, Next and Last are
        // disabled, and MovePrevious returns to 5.
        DataRs->MoveNext();
        const bool eof = DataRs->Eof();
        host_->setControlEnabled(next, !eof);
        if (host_->HasControl(last))
            host_->setControlEnabled(last, !eof);
        setState(last, eof ? cmdDisabled : cmdAvailable);
        setState(next, eof ? cmdDisabled : cmdAvailable);
        DataRs->MovePrevious();
    });

    setAction(tracer, QStringLiteral("Setting visibility of various command buttons"));
    // Runs after the two probes because it overrules them: during a new or empty record none of
    // the four commands may run, whatever neighbours the row has.
    for (const QString& b : {prev, first, next, last}) {
        rt::tryRun([&] { host_->setControlVisible(b, !isNew); });
        if (isNew || empty_)
            setState(b, cmdDisabled);
        if (empty_)
            rt::tryRun([&] { host_->setControlEnabled(b, false); });
    }

    const QString undo = QStringLiteral("cmdUndo"), add = QStringLiteral("cmdAdd");
    const QString del = QStringLiteral("cmdDelete"), save = QStringLiteral("cmdSave");
    const bool hasEdit = hasCommand(QStringLiteral("Edit"));
    const auto ed = editor();
    if (!ed) {
        for (const QString& b : {undo, add, del, save}) {
            rt::tryRun([&] { host_->setControlVisible(b, false); });
            setState(b, cmdUnavaliable);
        }
    } else {
        const bool hasAdd = hasCommand(QStringLiteral("AddNew"));
        const bool hasDelete = hasCommand(QStringLiteral("Delete"));
        // An empty nested record can only be added to.
        const bool blocked = isNew || empty_;
        // Each step runs by itself, so a window that lacks one of these buttons still gets the
        // others set.
        rt::runIgnoringErrors({
            [&] { host_->setControlVisible(save, hasEdit || isNew); },
            [&] { host_->setControlVisible(undo, hasEdit); },
            [&] { host_->setControlVisible(add, hasAdd); },
            [&] { host_->setControlVisible(del, hasDelete); },
            [&] { host_->setControlEnabled(undo, !blocked); },
            [&] { host_->setControlEnabled(add, !isNew); },
            [&] { host_->setControlEnabled(del, !blocked); },
            [&] { host_->setControlEnabled(QStringLiteral("cmdViewList"), !isNew); },
        });
        // Example: with Edit allowed and a new record, blocked is true, so Undo is disabled while
        // Save is set available below. Without Edit, Undo is unavailable, yet Save of a new record
        // still works.
        const int editState = hasEdit ? (blocked ? cmdDisabled : cmdAvailable) : cmdUnavaliable;
        // A new record is saved as an edited one is: its Save is there whenever its button shows.
        setState(save, isNew ? cmdAvailable : editState);
        setState(undo, editState);
        // Unlike Delete, Add looks at isNew alone, so an empty nested view can still start its
        // first record.
        setState(add, hasAdd ? (isNew ? cmdDisabled : cmdAvailable) : cmdUnavaliable);
        setState(del, hasDelete ? (blocked ? cmdDisabled : cmdAvailable) : cmdUnavaliable);
    }

    // The map's keys are lower case, hence the spelling. During a new record the button reads
    // Cancel, in line with cmdClose, which then gives up the record instead of closing when there
    // is another one to return to.
    if (buttonHandlers_.contains(QStringLiteral("cmdclose"))) {
        const QString close = buttonHandlers_.value(QStringLiteral("cmdclose")).first;
        rt::runIgnoringErrors({
            [&] { host_->setCaption(close, isNew ? QStringLiteral("Cancel") : QStringLiteral("&Close")); },
            [&] { host_->setCancel(close, isNew); },
            [&] { host_->setControlVisible(close, true); },
        });
    } else {
        // The Undo button doubles as the window's Cancel; it stays hidden where editing is not allowed.
        rt::runIgnoringErrors({
            [&] { host_->setCaption(undo, QStringLiteral("Undo")); },
            [&] { host_->setCancel(undo, false); },
            [&] { host_->setControlVisible(undo, ed && hasEdit); },
        });
    }
}

// ---- Selection, editor, tips ---------------------------------------------------------------------

OP_ExpressionsPtr KGUI_DetailsView::RecordAsFixed()
{
    // The current record as conditions of the form name = value, keyed by member name. The first
    // of two equal names wins, and a member that cannot be converted is left out. Sub-view
    // enquiries and the user's selection both build on it.
    auto out = OP_Expressions::create();
    if (!Fields)
        return out;
    for (int i = 1; i <= Fields->Count(); ++i) {
        const QX_DataMemberPtr m = Fields->item(i);
        if (m && !out->ContainsKey(m->Name()))
            rt::tryRun([&] { out->Add(OP_Lib::OP_DataMemberToFixedItem(m), m->Name()); });
    }
    return out;
}

// Rewrites an enquiry so that it names the record now on screen. If Customer = 5 was asked for and
// the user has moved to customer 8, the result says Customer = 8 and keeps the other conditions.
// Whenever no record can be named, the request is returned unchanged.
OP_DescriptionPtr KGUI_DetailsView::ShownRecord(const OP_DescriptionPtr& requested) const
{
    if (!requested || !entityField_ || empty_ || !Fields)
        return requested;
    const QString entity = entityField_->Name();
    const bool isNew = insertMode();
    const QX_DataMemberPtr key = Fields->item(entity);
    // A saved record without a key value cannot be found again by its key. A new record is let
    // through, because its condition is dropped instead of replaced.
    if (!isNew && (!key || blank(key->Value())))
        return requested;
    OP_DescriptionPtr shown = copyOf(requested);
    auto fixed = OP_Expressions::create();
    bool named = false;
    if (const OP_ExpressionsPtr items = shown->Fixed())
        for (const OP_ExpressionPtr& item : *items) {
            const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
            const OP_VariablePtr var = args && args->Count() >= 1 ? OP_Lib::OP_GetVariable(args->item(1)) : nullptr;
            // Conditions on other fields are kept in their order. The first one on the entity is
            // replaced by the current key and further ones are dropped, so they cannot contradict
            // it.
            if (!var || !same(var->Name(), entity)) {
                fixed->Add(item);
                continue;
            }
            // A question not answered in the enquiry names no record.
            if (OP_Lib::OP_HasParameter2(item))
                return requested;
            // The record's item, where the enquiry had it: the current key, none while a new record is typed.
            if (!isNew && !named)
                fixed->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(entity), OP_Lib::OP_FormConstantNew(entityField_, key->Value())));
            named = true;
        }
    // An enquiry that does not filter on its entity names no record: it stays as it was.
    if (!named)
        return requested;
    shown->setFixed(fixed);
    return shown;
}

OP_ExpressionsPtr KGUI_DetailsView::selected()
{
    // The rows and the record are collected separately, so a sub-list that fails still leaves the
    // values of the record itself.
    OP_ExpressionsPtr rows;
    rt::tryRun([&] {
        // The sub-list whose row command runs, else the one holding the focus.
        std::shared_ptr<KGUI_IShowResults> sub;
        // The row list counts only if it is one of this view's own sub-views; a list in another
        // window does not supply rows here.
        if (const auto rowList = KGUI_Interface::instance().RowList(); rowList && subViews_)
            for (const rt::Variant& item : *subViews_)
                if (std::dynamic_pointer_cast<KGUI_IShowResults>(asObject(item)) == rowList)
                    sub = rowList;
        if (!sub)
            sub = std::dynamic_pointer_cast<KGUI_IShowResults>(SubView(host_ ? host_->ActiveControl() : QString()));
        if (sub)
            rows = sub->selected();
    });
    OP_ExpressionsPtr own;
    rt::tryRun([&] { own = RecordAsFixed(); });
    return KGUI_ViewHelpers::JoinSelections(rows, own);
}

void KGUI_DetailsView::SetObjectToEdit(const rt::ObjectPtr& AppObj)
{
    // The object decides on the next Show whether the view can edit, and is bound there. The
    // window's AppObj member is set as well, and a window without such a member is tolerated.
    appObj_ = AppObj;
    if (host_)
        rt::tryRun([&] { host_->setMember(QStringLiteral("AppObj"), rt::Variant(AppObj)); });
}

QString KGUI_DetailsView::GetTips()
{
    QString tips;
    rt::tryRun([&] {
        const QString active = host_ ? host_->ActiveControl() : QString();
        if (active.isEmpty())
            return;
        // A control object that can give tips answers first, even if its answer is empty. The
        // tooltip text is used for controls without one.
        if (ctlObjects && ctlObjects->Exists(active))
            if (auto tipper = std::dynamic_pointer_cast<KGUI_IGetTips>(asObject(ctlObjects->Item(rt::Variant(active))))) {
                tips = tipper->GetTips();
                return;
            }
        tips = host_->ToolTipText(active);
    });
    return tips;
}

bool KGUI_DetailsView::HasUnsavedEdits() const
{
    bool dirty = false;
    // The cast is needed because Dirty is not declared const; it changes none of the view's
    // fields. If the comparison fails, the answer is that there are no unsaved edits.
    rt::tryRun([&] { dirty = const_cast<KGUI_DetailsView*>(this)->Dirty(); });
    return dirty;
}

int KGUI_DetailsView::Assess(const QString& cmdControl, const QString&)
{
    int state = cmdAvailable;
    rt::tryRun([&] { state = CommandState(cmdControl); });
    return state;
}

// ---- Commands ------------------------------------------------------------------------------------

void KGUI_DetailsView::Navigate(const QString& cmdControl, bool& DoneIt, const QString& parms)
{
    // DoneIt tells Execute whether the command was dealt with; left false, the command may go on
    // to the sub-view with the focus. Branches that return skip the Refresh at the end, and those
    // that fall through get it. CheckAndSave raises when the user cancels, which leaves the branch
    // before anything has moved.
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("Navigate"), cmdControl);
    KGUI_BlockScreen block;
    const auto ed = editor();
    const bool isNew = insertMode();
    const QString& c = cmdControl;

    if (c == QLatin1String("cmdGoTo")) {
        CheckAndSave();
        auto parser = OP_Parse::create();
        parser->Initialise(parms);
        OP_ExpressionPtr clause;
        bool parsed = false;
        rt::tryRun([&] { parsed = parser->FixedClause(clause); });
        if (!parsed || !clause || !clause->Arguments())
            rt::raise(9766, kClass + QStringLiteral("::Navigate"), QStringLiteral("Fixed clause expected for cmdGoTo"));
        const OP_ExpressionsPtr items = OP_Lib::OP_NormaliseFixed(clause->Arguments());
        // Remembered because the search moves the record set itself. Both the search without a
        // result and the failing one go back to this row.
        const long position = DataRs ? DataRs->AbsolutePosition() : 0;
        try {
            bool found = false;
            const auto app = QX_LibGlobals::QX_Application();
            for (DataRs->MoveFirst(); !DataRs->Eof(); DataRs->MoveNext()) {
                const auto row = DataRs->Fields();
                bool match = true;
                // A row matches when every condition on a field it has overlaps with its value.
                // Conditions on fields that the row lacks are ignored.
                for (const OP_ExpressionPtr& item : *items) {
                    const OP_ExpressionsPtr args = item->Arguments();
                    const OP_VariablePtr var = OP_Lib::OP_GetVariable(args ? args->item(1) : nullptr);
                    const QX_DataMemberPtr m = var && row ? row->item(var->Name()) : nullptr;
                    if (!m)
                        continue;
                    const QX_FieldPtr field = m->Field() ? m->Field() : var->Field();
                    // The row's value is made into a constant and intersected with the wanted
                    // values. With Customer in (3, 8), a row of 8 leaves 8 and matches; a row of 5
                    // leaves nothing, and the row is rejected.
                    const OP_ExpressionPtr overlap = OP_Lib::OP_OverlapValues(OP_Lib::OP_FormConstantNew(field, m->Value()), args->item(2));
                    if (!overlap || !overlap->Arguments() || overlap->Arguments()->Count() < 1) {
                        match = false;
                        break;
                    }
                }
                if (match) {
                    found = true;
                    break;
                }
                if (app)
                    app->CheckEvents();
            }
            // Back on the old row with DoneIt still false and no refresh, as the record on screen
            // has not changed.
            if (!found) {
                DataRs->setAbsolutePosition(position);
                return;
            }
            if (ed)
                BeginEdit();
            DoneIt = true;
        } catch (...) {
            rt::tryRun([&] { DataRs->setAbsolutePosition(position); });
            DoneIt = false;
            throw;
        }
    } else if (c == QLatin1String("cmdShow")) {
        // Show ends in its own Refresh, hence the return. Text that does not parse to a
        // description arrives as null, which Show rejects.
        Show(std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(parms)));
        DoneIt = true;
        return;
    } else if (c == QLatin1String("cmdNext") || c == QLatin1String("cmdPrev") || c == QLatin1String("cmdFirst") ||
               c == QLatin1String("cmdLast")) {
        CheckAndSave();
        if (c == QLatin1String("cmdNext")) {
            DataRs->MoveNext();
            if (DataRs->Eof() && !isEmpty())
                DataRs->MoveLast();  // never past the last record
        } else if (c == QLatin1String("cmdPrev")) {
            DataRs->MovePrevious();
            if (DataRs->Bof() && !isEmpty())
                DataRs->MoveFirst();
        } else if (c == QLatin1String("cmdFirst")) {
            DataRs->MoveFirst();
        } else {
            DataRs->MoveLast();
        }
        // The editor must take up the new row before Refresh paints its members, or the old record
        // would stay on screen.
        if (ed)
            BeginEdit();
        DoneIt = true;
    } else if (c == QLatin1String("cmdEditInsTime")) {
        if (!ed)
            return;
        const QString active = host_ ? host_->ActiveControl() : QString();
        const auto editorFields = ed->Fields();
        DoneIt = KGUI_ViewHelpers::InsertDateTime(editorFields ? editorFields->item(active) : nullptr);
        return;
    } else if (c == QLatin1String("cmdDelete")) {
        if (ed) {
            if (KGUI_Application::ShowMessage(QStringLiteral("Would you like to delete this record ?"), rt::vbOKCancel) != rt::vbOK)
                return;
            // The editor refuses to delete a locked row (its own commands then lack "Delete"): the
            // record stays, and nothing is reported as deleted.
            rt::CollectionPtr allowed;
            // The editor is asked anew instead of using commandsList_, which was fetched once or
            // set by a command and says nothing about this particular row.
            rt::tryRun([&] { allowed = ed->CommandsList(); });
            bool mayDelete = false;
            if (allowed)
                for (const rt::Variant& item : *allowed)
                    mayDelete = mayDelete || same(valueText(item), QStringLiteral("Delete"));
            if (!mayDelete) {
                reportStatus(QStringLiteral("The record is locked and was not deleted"));
            } else if (!rsEdit) {
                ed->Delete();
                Requery(SaveRequeryMethod);
                BeginEdit();
            } else {
                // The editor deletes first. If it raises, the row is still in the in-memory set
                // and the view goes on showing it.
                ed->Delete();
                rsEdit->Delete();
                // After record 5 of 5 is deleted the cursor is past the end, so it moves to the
                // new last one, 4. When a row in the middle goes, the cursor is not at the end and
                // no move is made.
                if (rsEdit->Eof())
                    rsEdit->MoveLast();
                rsEdit->CopyData();
                // With no row left there is nothing to edit. Refresh then closes the window, or
                // blanks a nested view.
                if (!isEmpty())
                    BeginEdit();
                DoneIt = true;
            }
            if (mayDelete && entityField_) {
                // The entity refresh can come back to this view as cmdRequery. Execute refuses
                // that command while the flag is set, so the view is not rebuilt in the middle of
                // its own delete.
                NoRequery = true;
                if (auto handler = QX_LibGlobals::QX_CommandHandler())
                    rt::tryRun([&] { handler->Execute(QStringLiteral("cmdRefreshEntity"), entityField_->Name()); });
                NoRequery = false;
            }
        }
    } else if (c == QLatin1String("cmdRequery")) {
        Requery(2);
        // A rebuild that failed leaves no members or no host, and then there is nothing to edit.
        // The return skips Refresh because Show has already done it.
        if (ed && Fields && host_ && !insertMode() && !isEmpty())
            BeginEdit();
        DoneIt = true;
        return;
    } else if (c == QLatin1String("cmdEditLockFields") || c == QLatin1String("cmdEditMandatoryFields") ||
               c == QLatin1String("cmdEditMNFields")) {
        auto parser = OP_Parse::create();
        parser->Initialise(parms);
        OP_ExpressionPtr list;
        parser->ListOfExpr(list);
        DoneIt = true;
        // A later list replaces the earlier one, and repeated entries are kept once. The key is
        // the expression's text, which BeginEdit compares with field names.
        auto keyed = OP_Expressions::create();
        if (list && list->Arguments())
            for (const OP_ExpressionPtr& e : *list->Arguments())
                if (!keyed->ContainsKey(textOf(e)))
                    keyed->Add(e, textOf(e));
        if (c == QLatin1String("cmdEditLockFields"))
            lockedFields_ = keyed;
        else
            mandatoryFields_ = keyed;
        // Before the first Show the list is just remembered, and BeginEdit applies it when the
        // record is shown.
        if (!Fields)
            return;
        BeginEdit();
    } else if (c == QLatin1String("cmdEditCommands")) {
        DoneIt = true;
        commandsList_ = rt::Collection::create(rt::Collection::Policy::Lenient);
        // The text "Edit", AddNew gives the two entries Edit and AddNew: blanks and a surrounding
        // pair of quotes are removed. Empty text gives an empty list, which allows nothing and is
        // not replaced by the editor's own list in Show.
        for (QString item : parms.split(QLatin1Char(','))) {
            item = item.trimmed();
            if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
                item = item.mid(1, item.size() - 2);
            if (!item.isEmpty())
                commandsList_->Add(rt::Variant(item), item);
        }
        if (!Fields)
            return;
    } else if (c == QLatin1String("ListOfValues")) {
        auto parser = OP_Parse::create();
        parser->Initialise(parms);
        OP_ExpressionPtr var;
        // In Status, followed by an enquiry, the parser reads just the variable and the comma. The
        // enquiry is then cut from the text after the first comma, so commas inside it do no harm.
        if (!parser->Variable(var))
            parser->ReportSyntaxError(QStringLiteral("Variable expected in ListOfValues command"));
        if (!parser->NextItem(QStringLiteral(",")))
            parser->ReportSyntaxError(QStringLiteral("Expected comma in ListOfValues command"));
        // The rest of the text is the enquiry.
        OP_DescriptionPtr list;
        rt::tryRun([&] {
            list = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(parms.mid(parms.indexOf(QLatin1Char(',')) + 1)));
        });
        if (!list)
            parser->ReportSyntaxError(QStringLiteral("Expected OP_Description in ListOfValues command"));
        if (!valueLists_)
            valueLists_ = OP_Descriptions::create();
        const OP_VariablePtr v = OP_Lib::OP_GetVariable(var);
        // Stored under the variable's name, by which Show looks the lists up. The next Show puts
        // it on the member.
        valueLists_->Add(list, v ? v->Name() : textOf(var));
        DoneIt = true;
        return;
    } else if (c == QLatin1String("SetStandardEditor")) {
        const OP_ExpressionsPtr params = OP_Lib::OP_GetParameters(c, parms);
        auto general = ObjGeneral::create();
        // The first parameter is the table and has to be there; the entity name is optional.
        general->tableName = valueText(OP_Lib::OP_GetValue(params->item(1)));
        if (params->Count() >= 2)
            general->entName = valueText(OP_Lib::OP_GetValue(params->item(2)));
        SetObjectToEdit(general);
        DoneIt = true;
        return;
    } else if (c == QLatin1String("SetCustomEditor")) {
        if (auto app = QX_LibGlobals::QX_Application())
            SetObjectToEdit(app->CreateObject(parms, nullptr));
        DoneIt = true;
        return;
    } else if (c == QLatin1String("cmdRefresh")) {
        if (ed)
            RefreshFields(parms);
        DoneIt = true;
        return;
    } else if (c == QLatin1String("cmdClose")) {
        if (!isNew) {
            // An existing record is saved or the question answered before DoneIt becomes true.
            // CanClose reads that value as permission to close.
            CheckAndSave();
            DoneIt = true;
            return;
        }
        // What the user typed into a new record is saved or given up by the user's answer, never
        // dropped unasked; Cancel keeps it on screen.
        if (newRecordTyped()) {
            const int answer = KGUI_Application::ShowMessage(kSaveNewQuestion, rt::vbYesNoCancel);
            // DoneIt stays false, so CanClose refuses and the window keeps the typed record.
            if (answer == rt::vbCancel)
                return;
            if (answer == rt::vbYes) {
                Save();
                DoneIt = true;
                return;
            }
        }
        // With no other record to go back to, giving up the new one means closing.
        if (isEmpty()) {
            DoneIt = true;
            return;
        }
        // The new record is abandoned; the window stays on the current one.
        BeginEdit();
    } else if (c == QLatin1String("cmdAdd")) {
        if (!ed)
            return;
        // The record being left is saved or asked about first. If the user cancels, no new record
        // is begun.
        CheckAndSave();
        beginNewRecord();
        DoneIt = true;
    } else if (c == QLatin1String("cmdSave")) {
        CheckAndSave();
        if (!isEmpty())
            BeginEdit();
        DoneIt = true;
    } else if (c == QLatin1String("cmdUndo")) {
        // A new record counts as dirty, so Undo asks there too. Otherwise BeginEdit starts the row
        // again and Refresh paints its stored values.
        if (Dirty() && KGUI_Application::ShowMessage(QStringLiteral("Would you like to discard the changes you've made ?"),
                                                     rt::vbYesNo) == rt::vbNo)
            return;
        BeginEdit();
        DoneIt = true;
    } else {
        return;
    }
    Refresh(true);
}

bool KGUI_DetailsView::Execute(const QString& cmdControl, const QString& cmdTag)
{
    // Answered before anything else: the request stems from this view's own save or delete, whose
    // result it already shows.
    if (same(cmdControl, QStringLiteral("cmdRequery")) && NoRequery)
        return false;
    // The view may be released by the command it runs (its window unloads).
    const auto keepAlive = shared_from_this();
    bool DoneIt = false;
    try {
        auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("QX_ICommandHandler_Execute"), cmdControl);
        if (cmdControl == QLatin1String("cmdClose")) {
            // The close does not go to Navigate directly; CanClose does that and turns errors into
            // a question. A nested view may save here but does not close the window, which belongs
            // to the outer view.
            if (CanClose() && !nested_) {
                // Deep in a chain of calls the window must not vanish under its callers. At depth
                // 3 the close is left in FrameworkState as a delayed command; at depth 2 or less
                // the window unloads at once.
                if (TraceStack::instance().TraceDepth() > 2) {
                    FrameworkState& fs = FrameworkState::instance();
                    fs.DelayedCommand = QStringLiteral("cmdClose");
                    fs.DelayedParam.clear();
                } else {
                    closeWindow();
                }
            }
            return false;
        }
        Navigate(cmdControl, DoneIt, cmdTag);

        QString active;
        rt::ObjectPtr target;
        // Taken after Navigate, because a requery may have disconnected the view and cleared
        // host_. The local copy also keeps the host alive through the steps below.
        const auto host = host_;
        if (host && host->Window() && host->Window()->Visible()) {
            rt::tryRun([&] { active = host->ActiveControl(); });
            // A refresh may move the focus, so it is given back to the active control. A button is
            // left out, so it does not hold the focus after its own click.
            if (DoneIt && !active.isEmpty() && !same(host->ControlType(active), QStringLiteral("CommandButton")))
                rt::tryRun([&] { host->FocusControl(active); });
            if (!DoneIt)
                target = SubView(active);
        }
        if (cmdControl == QLatin1String("cmdEditCopy") || cmdControl == QLatin1String("cmdEditCopySpecial") ||
            cmdControl == QLatin1String("cmdEditPaste")) {
            // The clipboard commands count as done whatever Navigate said, so they are not passed
            // on to the sub-view a second time.
            DoneIt = true;
            runClipboard(cmdControl, active, target);
        } else if (!DoneIt && target) {
            if (auto handler = std::dynamic_pointer_cast<QX_ICommandHandler>(target))
                DoneIt = handler->Execute(cmdControl, cmdTag);
        }
    } catch (...) {
        // Errors end here as a report to the user. Callers see just the returned flag, as it stood
        // when the error arose.
        reportError();
    }
    return DoneIt;
}

bool KGUI_DetailsView::runClipboard(const QString& cmd, const QString& active, const rt::ObjectPtr& target)
{
    // A sub-view with the focus handles the clipboard itself through late-bound methods; the
    // argument true asks for the special copy. Otherwise the selected text of the active control
    // is used.
    if (target) {
        if (cmd == QLatin1String("cmdEditPaste"))
            rt::CallByName(target, QStringLiteral("FromClipboard"), rt::CallType::Method);
        else
            rt::CallByName(target, QStringLiteral("ToClipboard"), rt::CallType::Method,
                           {rt::Variant(cmd == QLatin1String("cmdEditCopySpecial"))});
    } else if (host_) {
        if (cmd == QLatin1String("cmdEditPaste")) {
            const QString text = rt::HostServices::clipboard().text();
            // Pasting replaces the selection of the active control. A control that does not accept
            // text is reported to the user, not passed over in silence.
            if (active.isEmpty() || !host_->setSelText(active, text))
                rt::raise(18601, kClass + QStringLiteral("::QX_ICommandHandler_Execute"),
                          QStringLiteral("Cannot paste into this area on the screen (Name=") + active + QStringLiteral(")") +
                              QStringLiteral("\r\n") +
                              QStringLiteral("Select a text field, a drop-down field, table, etc and try again"));
        } else {
            rt::tryRun([&] {
                // Emptied first, so when nothing is selected the clipboard ends up empty and a
                // later paste cannot bring in older text.
                rt::HostServices::clipboard().setText(QString());
                QString text;
                if (host_->SelText(active, text))
                    rt::HostServices::clipboard().setText(text);
            });
        }
    }
    if (host_ && !active.isEmpty())
        rt::tryRun([&] { host_->FocusControl(active); });
    return true;
}

void KGUI_DetailsView::closeWindow()
{
    // Cleared first, so questions set off by the unload find nothing to save. The host is held
    // locally because the Unloaded slot runs Disconnect, which resets host_.
    Consistent = false;
    const auto host = host_;
    if (!host || nested_)
        return;
    if (const KGUI_WindowPtr window = host->Window())
        rt::tryRun([&] { window->Unload(); });
}

// ---- Saving --------------------------------------------------------------------------------------

void KGUI_DetailsView::CheckAndSave()
{
    // Nothing to do while the screen and record may differ, for a blank record that is not a new
    // one, or without changes.
    if (!Consistent || (empty_ && !insertMode()) || !Dirty())
        return;
    // Without prompting, changes are saved directly. With it, Yes saves, No lets the caller go on
    // and lose the edits, and Cancel raises, so that the caller stops before leaving the record.
    int answer = rt::vbYes;
    if (PromptBeforeSave)
        answer = KGUI_Application::ShowMessage(insertMode() ? kSaveNewQuestion : QStringLiteral("The data has changed. Would you like to save it ?"),
                                               rt::vbYesNoCancel);
    if (answer == rt::vbYes)
        Save();
    else if (answer == rt::vbCancel)
        rt::raise(rt::errCancelled, kClass + QStringLiteral("::CheckAndSave"), QStringLiteral("Operation cancelled at user request"));
}

void KGUI_DetailsView::Save()
{
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("Save"));
    const auto ed = editor();
    if (!Consistent || !ed || !Fields)
        return;
    const QString source = kClass + QStringLiteral("::Save");
    // All members are checked before Update, so a record with a faulty field is not partly
    // written. For each member an input error is reported ahead of a missing mandatory value.
    for (int i = 1; i <= Fields->Count(); ++i) {
        const QX_DataMemberPtr m = Fields->item(i);
        if (!m)
            continue;
        if (m->isError())
            rt::raise(18600, source, QStringLiteral("Please correct ") + captionOf(m));
        if (m->isMandatory() && blank(m->Value()))
            rt::raise(18700, source, QStringLiteral("Please enter values in mandatory field ") + captionOf(m));
    }
    // Read before Update, because the editor may leave insert mode there, and the branch below
    // still has to know whether a row must be added.
    const bool isNew = insertMode();
    setAction(tracer, QStringLiteral("Invoking ") + appObj_->className() + QStringLiteral("::Update"));
    ed->Update();
    setAction(tracer, QStringLiteral("After Update"));
    if (!rsEdit) {
        Requery(SaveRequeryMethod);
    } else {
        // A new record first gets its own row in the in-memory set; SaveData then writes the
        // editor's values into the current row, as it does for an edited one.
        if (isNew)
            rsEdit->AddRecord(ed->Fields());
        rsEdit->SaveData(ed->Fields());
        rsEdit->CopyData();
    }
    empty_ = false;
    if (entityField_) {
        // As after a delete, the refresh of the entity must not come back as a requery of this
        // view.
        NoRequery = true;
        if (auto handler = QX_LibGlobals::QX_CommandHandler())
            rt::tryRun([&] { handler->Execute(QStringLiteral("cmdRefreshEntity"), entityField_->Name()); });
        NoRequery = false;
    }
}

// A new record is dirty even when untouched, so CheckAndSave offers to save it. For an existing
// one the members are compared by name with the stored row; members that the row lacks, such as
// extra ones of the editor, do not count.
bool KGUI_DetailsView::Dirty()
{
    const auto ed = editor();
    if (!ed)
        return false;
    if (ed->InsertMode())
        return true;
    if (!Fields || !DataRs)
        return false;
    const auto stored = DataRs->Fields();
    if (!stored)
        return false;
    for (int i = 1; i <= Fields->Count(); ++i) {
        const QX_DataMemberPtr m = Fields->item(i);
        const QX_DataMemberPtr o = m ? stored->item(m->Name()) : nullptr;
        if (o && changedValue(m, o->Value()))
            return true;
    }
    return false;
}

// The values are noted after AddNew has put in the defaults, so a default is not mistaken for
// typing. A missing member still adds an entry, which keeps value i - 1 in step with member i. The
// editor must exist; callers check that.
void KGUI_DetailsView::beginNewRecord()
{
    const auto ed = editor();
    ed->AddNew(defaults());
    newValues_.clear();
    if (const auto members = ed->Fields())
        for (int i = 1; i <= members->Count(); ++i)
            newValues_ << (members->item(i) ? members->item(i)->Value() : rt::Variant());
}

// If Status starts as the default "Open" and still says so, nothing was typed; "Closed", or a
// filled field that began blank, counts.
bool KGUI_DetailsView::newRecordTyped() const
{
    const auto ed = editor();
    const auto members = ed ? ed->Fields() : nullptr;
    if (!members)
        return false;
    for (int i = 1; i <= members->Count(); ++i)
        if (members->item(i) && changedValue(members->item(i), newValues_.value(i - 1)))
            return true;
    return false;
}

// Runs cmdClose through Navigate and takes its DoneIt as the answer. A read-only view has nothing
// to lose and can close.
bool KGUI_DetailsView::CanClose()
{
    if (!editor())
        return true;
    bool done = false;
    try {
        Navigate(QStringLiteral("cmdClose"), done, QString());
    } catch (...) {
        // Any error on the way, a failed check in Save included, is reported first; then the user
        // chooses between discarding the changes and staying.
        reportStatus(QString());
        reportError();
        return KGUI_Application::ShowMessage(QStringLiteral("The changes cannot be saved at this time. ") +
                                                 QStringLiteral("Would you like to discard them and proceed ?"),
                                             rt::vbOKCancel) == rt::vbOK;
    }
    // A new record given up leaves the window open on the current one (done stays false).
    return !DataRs || done;
}

// ---- Re-reading ----------------------------------------------------------------------------------

void KGUI_DetailsView::Requery(int Method)
{
    // Method 1 reads the same record set again, method 2 rebuilds the view, and other values do
    // nothing. The position is fetched first, since both ways lose it.
    long position = 0;
    rt::tryRun([&] {
        if (DataRs)
            position = DataRs->AbsolutePosition();
    });
    if (Method == 1) {
        // When fewer rows come back, the old position may lie past the end, and the last record is
        // then shown.
        rt::runIgnoringErrors({
            [&] { DataRs->Requery(); },
            [&] { DataRs->setAbsolutePosition(position); },
            [&] {
                if (DataRs->Eof())
                    DataRs->MoveLast();
            },
        });
    } else if (Method == 2) {
        // A view opened for adding has an enquiry that would begin another new record, so its
        // fields are read again in place instead.
        if (AddItem)
            rt::tryRun([&] { ReloadFields(controlExprs_); });
        else
            rebuild(position);
    }
}

void KGUI_DetailsView::rebuild(int position)
{
    // The view is built again on the same form and enquiry.
    const auto host = host_;
    // Everything needed to start again is copied before Disconnect, which clears the host and the
    // control names.
    const OP_DescriptionPtr desc = copyOf(descript_);
    const bool nested = nested_;
    const QString container = container_;
    const QStringList controls = viewControls_;
    bool shown = false;
    try {
        Disconnect();
        if (!nested)
            Initialise(std::dynamic_pointer_cast<rt::Object>(host));
        else if (!container.isEmpty())
            InitialiseContainer(host, container);
        else
            InitialiseControls(host, controls);
        // Show keeps the editor object, the command list and the field lists that Disconnect left
        // alone, so the rebuilt view behaves as before.
        Show(desc);
        shown = true;
    } catch (...) {
        // Reported nowhere: the record is gone (deleted elsewhere) or the user declined a new one.
    }
    if (!shown) {
        // Never a disconnected view that could save what it showed: the window closes, a nested
        // view shows an empty record.
        Consistent = false;
        Fields.reset();
        if (!nested) {
            // closeWindow needs the host, which Disconnect may have cleared. It is put back for
            // the call and then let go.
            if (!host_)
                host_ = host;
            closeWindow();
            host_.reset();
        } else {
            rt::tryRun([&] {
                if (!host_ && !container.isEmpty())
                    InitialiseContainer(host, container);
                else if (!host_)
                    InitialiseControls(host, controls);
                // Show failed, so the controls are listed and connected here without data.
                // Refresh(false) then paints a blank record and leaves the sub-views alone.
                ListControls();
                ReviewControls();
                empty_ = true;
                Refresh(false);
            });
        }
        return;
    }
    // The record at the same position (the next one when it was deleted) is shown.
    rt::tryRun([&] {
        // Show starts on the first record, so position 1 needs no move, nor does a new or empty
        // record.
        if (position <= 1 || insertMode() || isEmpty() || !rsEdit)
            return;
        // From record 4 of 6 with one row gone, min(4, 5) gives 4, the record that followed. From
        // record 6 it gives 5, the new last one.
        const long target = std::min<long>(position, rsEdit->RecordCount());
        if (target == rsEdit->AbsolutePosition())
            return;
        rsEdit->setAbsolutePosition(target);
        BeginEdit();
        Refresh(true);
    });
}

void KGUI_DetailsView::RefreshFields(const QString& parms)
{
    rt::tryRun([&] {
        auto parser = OP_Parse::create();
        parser->Initialise(parms);
        auto list = OP_Expressions::create();
        OP_ExpressionPtr var;
        // Reads names separated by commas and stops at the first thing that is no variable, so the
        // names before it are still reloaded.
        while (parser->Variable(var)) {
            list->Add(var);
            if (!parser->NextItem(QStringLiteral(",")))
                break;
        }
        ReloadFields(list);
    });
}

// Reads some expressions again for the current record without rebuilding the view, by means of a
// small enquiry: the key as a condition, then the conditions of the shown enquiry. Without an
// entity there is no key to ask by, and nothing happens.
void KGUI_DetailsView::ReloadFields(const OP_ExpressionsPtr& expressions)
{
    if (!entityField_ || !DataRs || !expressions)
        return;
    rt::tryRun([&] {
        const auto stored = DataRs->Fields();
        // The key is taken from the stored row, not from the editor, so a key the user is just
        // changing does not lead to another record.
        const QX_DataMemberPtr key = stored ? stored->item(entityField_->Name()) : nullptr;
        if (!key)
            return;
        auto fixed = OP_Expressions::create();
        fixed->Add(OP_Lib::OP_DataMemberToFixedItem(key));
        if (descript_)
            for (const OP_ExpressionPtr& item : *descript_->Fixed())
                fixed->Add(item->Copy());
        const OP_DescriptionPtr desc = OP_Lib::OP_FormDescription(expressions, fixed, OP_Expressions::create(), OP_Expressions::create());
        OP_ExpressionsPtr outputs = OP_Expressions::create();
        const auto rs = open(desc, outputs);
        if (auto app = QX_LibGlobals::QX_Application())
            rt::tryRun([&] { app->CheckEvents(); });
        const auto fresh = rs ? rs->Fields() : nullptr;
        if (!fresh)
            return;
        const auto ed = editor();
        const auto editorFields = ed ? ed->Fields() : nullptr;
        QList<QX_DataMemberPtr> changed;
        auto store = [&](const QString& name, const rt::Variant& value) {
            if (const QX_DataMemberPtr s = stored->item(name))
                s->setValue(value);
        };
        for (int i = 1; i <= fresh->Count(); ++i) {
            const QX_DataMemberPtr r = fresh->item(i);
            const QX_DataMemberPtr own = editorFields ? editorFields->item(r->Name()) : nullptr;
            if (own) {
                // A field the user may edit keeps what is in it; the value read is not put over
                // it. Fields the user cannot edit take the new value and are repainted at once.
                if (own->isUpdateable()) {
                    store(r->Name(), own->Value());
                } else {
                    // Compared as text and noted before the value is overwritten; afterwards the
                    // two would be equal.
                    if (valueText(own->Value()) != valueText(r->Value()))
                        changed << own;
                    own->setValue(r->Value());
                    own->RefreshScreen();
                    store(r->Name(), r->Value());
                }
            } else {
                store(r->Name(), r->Value());
            }
        }
        // The in-memory row keeps what was read.
        if (rsEdit && DataRs == std::static_pointer_cast<QX_IRecordset>(rsEdit))
            rt::tryRun([&] { rsEdit->SaveData(rsEdit->Fields()); });
        // Formulas come after all the new values, so they are not worked out from a mixture of old
        // and new. The changed members are told last, when everything they may read is up to date.
        rt::tryRun([&] { KGUI_ParamPrompting::RecalcFormulas(mFields_, fieldList_); });
        for (const QX_DataMemberPtr& m : changed)
            rt::tryRun([&] { m->RefreshData(); });
    });
}

// ---- Late binding --------------------------------------------------------------------------------

const rt::MemberTable* KGUI_DetailsView::memberTable() const
{
    // Built once, on first use, and shared by all views; the entries receive the view as their
    // argument and hold no view themselves.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using V = KGUI_DetailsView;
        auto obj = [](const auto& p) { return rt::Variant(std::dynamic_pointer_cast<rt::Object>(p)); };
        // Takes a pointer to a Boolean field and makes its reader and writer, so the four flags
        // share one pair of functions.
        auto flag = [&t](const char* name, bool V::*field) {
            t.property<V>(QLatin1String(name), [field](V& s) { return rt::Variant(s.*field); },
                          [field](V& s, const rt::Variant& v) { s.*field = v.toBool(); });
        };
        flag("Consistent", &V::Consistent);
        flag("PromptBeforeSave", &V::PromptBeforeSave);
        flag("AddItem", &V::AddItem);
        flag("NoRequery", &V::NoRequery);
        t.property<V>(QStringLiteral("SaveRequeryMethod"), [](V& s) { return rt::Variant(s.SaveRequeryMethod); },
                      [](V& s, const rt::Variant& v) { s.SaveRequeryMethod = int(v.toLong()); });
        t.property<V>(QStringLiteral("TitleStr"), [](V& s) { return rt::Variant(s.TitleStr); },
                      [](V& s, const rt::Variant& v) { s.TitleStr = valueText(v); });
        // Given without a writer: late-bound callers can use the collection but not put another in
        // its place. The same goes for the record set, the members and the selection.
        t.property<V>(QStringLiteral("ctlObjects"), [](V& s) { return rt::Variant(s.ctlObjects); });
        t.property<V>(QStringLiteral("DataRs"), [obj](V& s) { return obj(s.DataRs); });
        t.property<V>(QStringLiteral("Fields"), [](V& s) { return rt::Variant(s.Fields); });
        t.property<V>(QStringLiteral("rsEdit"), [](V& s) { return rt::Variant(s.rsEdit); });
        // Reading goes through defaults(), which creates the collection, so a caller can add to it
        // at once. Writing anything that is no object clears it.
        t.property<V>(QStringLiteral("Defaults"), [](V& s) { return rt::Variant(s.defaults()); },
                      [](V& s, const rt::Variant& v) { s.Defaults = v.isObject() ? v.as<rt::Collection>() : nullptr; });
        t.property<V>(QStringLiteral("descript"), [](V& s) { return rt::Variant(s.descript()); });
        t.property<V>(QStringLiteral("selected"), [](V& s) { return rt::Variant(s.selected()); });
        t.method<V>(QStringLiteral("Initialise"), [](V& s, rt::Args& a) {
            s.Initialise(a.isEmpty() ? nullptr : asObject(a[0]));
            return rt::Variant();
        });
        t.method<V>(QStringLiteral("Show"), [](V& s, rt::Args& a) {
            s.Show(a.isEmpty() ? nullptr : std::dynamic_pointer_cast<OP_Description>(asObject(a[0])));
            return rt::Variant();
        });
        t.method<V>(QStringLiteral("SetObjectToEdit"), [](V& s, rt::Args& a) {
            s.SetObjectToEdit(a.isEmpty() ? nullptr : asObject(a[0]));
            return rt::Variant();
        });
        t.method<V>(QStringLiteral("ListControls"), [](V& s, rt::Args&) {
            s.ListControls();
            return rt::Variant();
        });
        // Called without an argument, the sub-views are refreshed as well.
        t.method<V>(QStringLiteral("Refresh"), [](V& s, rt::Args& a) {
            s.Refresh(a.isEmpty() || a[0].toBool());
            return rt::Variant();
        });
        t.method<V>(QStringLiteral("ReviewControls"), [](V& s, rt::Args&) {
            s.ReviewControls();
            return rt::Variant();
        });
        t.method<V>(QStringLiteral("Disconnect"), [](V& s, rt::Args&) {
            s.Disconnect();
            return rt::Variant();
        });
        // The default here is method 1, the plain re-read, while the command cmdRequery uses
        // method 2.
        t.method<V>(QStringLiteral("Requery"), [](V& s, rt::Args& a) {
            s.Requery(a.isEmpty() ? 1 : int(a[0].toLong()));
            return rt::Variant();
        });
        t.method<V>(QStringLiteral("Save"), [](V& s, rt::Args&) {
            s.Save();
            return rt::Variant();
        });
        t.method<V>(QStringLiteral("CheckAndSave"), [](V& s, rt::Args&) {
            s.CheckAndSave();
            return rt::Variant();
        });
        t.method<V>(QStringLiteral("Dirty"), [](V& s, rt::Args&) { return rt::Variant(s.Dirty()); });
        t.method<V>(QStringLiteral("CanClose"), [](V& s, rt::Args&) { return rt::Variant(s.CanClose()); });
        // Arguments left out become empty text, so the command can be given without a tag.
        t.method<V>(QStringLiteral("Execute"), [](V& s, rt::Args& a) {
            return rt::Variant(s.Execute(valueText(a.value(0)), valueText(a.value(1))));
        });
        t.method<V>(QStringLiteral("Assess"), [](V& s, rt::Args& a) {
            return rt::Variant(s.Assess(valueText(a.value(0)), valueText(a.value(1))));
        });
        t.method<V>(QStringLiteral("GetTips"), [](V& s, rt::Args&) { return rt::Variant(s.GetTips()); });
        return t;
    }();
    return &table;
}
