/*
 * Queues reload commands for windows and their controls and runs them once the targets can be
 * seen. RefreshEntity walks the open windows, asks GetRefreshCommand what each enquiry needs and
 * hands the answer to QueueRequest, which merges it into queue_. ProcessRequests later works
 * through a copy of that queue, tests each target with CanRefreshNow and passes the command to the
 * window, its controller or the control's object. Many calls on windows and objects run inside
 * rt::tryRun, so the default set just before such a call is the result when it fails.
 */
#include "framework/core/modRefreshData.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "framework/enquiry/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/KGUI_RefreshWindows.h"
#include "framework/core/TraceStack.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

const QString kShow = QStringLiteral("cmdShow");
const QString kRequery = QStringLiteral("cmdRequery");
const QString kRefresh = QStringLiteral("cmdRefresh");

// Command, control and entity names are compared through this, so "CMDREQUERY" and "cmdRequery"
// count as the same command.
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Nothing comes back both for a value that is not an object and for a conversion that fails, so
// callers need only one null test.
rt::ObjectPtr objectOf(const rt::Variant& value)
{
    rt::ObjectPtr object;
    rt::tryRun([&] {
        if (value.isObject())
            object = value.toObject();
    });
    return object;
}

// The item under a key of a collection-like object; nothing when it has none.
rt::ObjectPtr itemOf(const rt::ObjectPtr& items, const rt::Variant& key)
{
    if (!items)
        return nullptr;
    // A Collection is asked first whether it has the key: a text key through Exists, a number
    // against 1 to Count. Other collection-like objects offer no such test here, so for them a
    // failed lookup counts as "no item".
    if (const auto collection = std::dynamic_pointer_cast<rt::Collection>(items)) {
        if (key.isString() && !collection->Exists(key.toString()))
            return nullptr;
        if (!key.isString() && (key.toLong() < 1 || key.toLong() > collection->Count()))
            return nullptr;
        return objectOf(collection->Item(key));
    }
    rt::ObjectPtr found;
    rt::tryRun([&] { found = objectOf(items->item(key)); });
    return found;
}

// An error from the Count call is passed on to the caller. CanRefreshNow relies on its own tryRun
// for that and then keeps treating the control as visible.
int countOf(const rt::ObjectPtr& items)
{
    if (const auto collection = std::dynamic_pointer_cast<rt::Collection>(items))
        return collection->Count();
    return rt::CallByName(items, QStringLiteral("Count"), rt::CallType::Get).toLong();
}

// The NoRequery flag of an object; false when it cannot be read.
bool noRequeryOf(const rt::ObjectPtr& object)
{
    bool flag = false;
    rt::tryRun([&] { flag = rt::CallByName(object, QStringLiteral("NoRequery"), rt::CallType::Get).toBool(); });
    return flag;
}

// True when the name is among the names a page lists (a collection of names or one text).
bool listsName(const rt::Variant& names, const QString& name)
{
    if (names.isObject()) {
        const auto collection = std::dynamic_pointer_cast<rt::Collection>(names.toObject());
        if (!collection)
            return false;
        if (collection->Exists(name))
            return true;
        // Exists looks only at the keys. A collection that holds the names as items under other
        // keys, or under none, is found by this walk over the items.
        for (int i = 1; i <= collection->Count(); ++i)
            if (same(collection->Item(rt::Variant(i)).toString(), name))
                return true;
        return false;
    }
    // A text such as "lstA; lstB,lstC" gives three names; the blank after the semicolon is trimmed
    // before the comparison.
    const QStringList parts = names.toString().split(QRegularExpression(QStringLiteral("[,;\\t]")), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (same(part.trimmed(), name))
            return true;
    return false;
}

// The empty text stands for "no variable" as well as "variable without a field"; callers skip such
// variables.
QString fieldName(const OP_VariablePtr& var)
{
    const QX_FieldPtr field = var ? var->Field() : nullptr;
    return field ? field->Name() : QString();
}

}  // namespace

// Window 3 with control "lstOrders" gives "3", a TAB and "lstorders". Lowering the case makes
// requests for one control meet in find however its name was typed.
QString modRefreshData::Request::key() const { return QString::number(windowSerial) + QLatin1Char('\t') + control.toLower(); }

QString modRefreshData::Request::commandText() const
{
    // Puts back together what QueueRequest split at the first TAB. A command without a parameter
    // gets no trailing TAB, so equal requests compare equal as text.
    return parameter.isEmpty() ? command : command + QLatin1Char('\t') + parameter;
}

modRefreshData::modRefreshData(std::shared_ptr<KGUI_IRefreshWindows> windows)
    : windows_(windows ? std::move(windows) : std::make_shared<KGUI_RefreshWindows>())
{
}

modRefreshData::~modRefreshData() = default;

void modRefreshData::Install() { KGUI_IRefreshQueue::Install(create()); }

qint64 modRefreshData::WindowSerial(const KGUI_WindowPtr& window)
{
    if (!window)
        return 0;
    // The map orders its keys by owner, not by address. A weak pointer keeps its control block in
    // existence after the window is gone, so a new window cannot be taken for a closed one that is
    // still in the map.
    const std::weak_ptr<KGUI_Window> weak(window);
    const auto it = serials_.find(weak);
    if (it != serials_.end())
        return it->second;
    const qint64 serial = nextSerial_++;
    serials_.emplace(weak, serial);
    return serial;
}

void modRefreshData::forgetClosedWindows()
{
    // Erasing returns the next iterator, so the loop must not step again after an erase. Serials
    // freed here are not handed out again, because nextSerial_ only grows.
    for (auto it = serials_.begin(); it != serials_.end();)
        it = it->first.expired() ? serials_.erase(it) : std::next(it);
}

// Returns the first index with this key, or -1. QueueRequest removes a match before it appends,
// which keeps each key in the queue at most once.
int modRefreshData::find(const QString& key) const
{
    for (int i = 0; i < queue_.size(); ++i)
        if (queue_[i].key() == key)
            return i;
    return -1;
}

QStringList modRefreshData::Requests() const
{
    QStringList texts;
    for (const Request& r : queue_)
        texts << QString::number(r.windowSerial) + QLatin1Char('\t') + r.control + QLatin1Char('\t') + r.commandText();
    return texts;
}

void modRefreshData::QueueRequest(const KGUI_WindowPtr& window, const QString& controlName, const QString& commandText)
{
    if (!window)
        return;
    rt::tryRun([&] {
        Request request;
        request.windowSerial = WindowSerial(window);
        request.window = window;
        request.control = controlName;
        // Only the first TAB separates: "cmdRefresh", TAB, "A", TAB, "B" gives the command
        // "cmdRefresh" and a parameter that still contains the second TAB.
        const int tab = commandText.indexOf(QLatin1Char('\t'));
        request.command = tab < 0 ? commandText : commandText.left(tab);
        request.parameter = tab < 0 ? QString() : commandText.mid(tab + 1);

        // Merged by the parsed command: a queued "cmdShow" stays unless the new request is also one,
        // a queued "cmdRequery" stays unless the new request is a "cmdShow"; otherwise the latest wins.
        const int queued = find(request.key());
        if (queued >= 0) {
            // This refers into queue_ and is invalid after the removal below, so every comparison
            // has to come first. For example, a queued "cmdRequery" makes an incoming "cmdRefresh"
            // return here, while an incoming "cmdShow" removes it and goes to the end of the
            // queue.
            const Request& old = queue_[queued];
            const bool newShow = same(request.command, kShow);
            if (same(old.commandText(), request.commandText()) || (same(old.command, kShow) && !newShow)
                || (same(old.command, kRequery) && !newShow))
                return;
            queue_.remove(queued);
        }
        // A replacement gets a new id although its key is the same. ProcessRequests compares ids
        // to see that a request in its copy has been replaced.
        request.id = nextRequestId_++;
        queue_.append(request);
    });
}

// A window without a "ctlObject" member, or one whose member cannot be read, simply has no
// controller. Callers then turn to the window itself.
rt::ObjectPtr modRefreshData::controllerOf(const KGUI_WindowPtr& window)
{
    rt::ObjectPtr controller;
    rt::tryRun([&] { controller = objectOf(windows_->Member(window, QStringLiteral("ctlObject"))); });
    return controller;
}

rt::ObjectPtr modRefreshData::controlObject(const KGUI_WindowPtr& window, const rt::ObjectPtr& controller,
                                            const QString& name, bool windowFirst)
{
    auto fromWindow = [&]() -> rt::ObjectPtr {
        rt::ObjectPtr objects;
        rt::tryRun([&] { objects = objectOf(windows_->Member(window, QStringLiteral("ctlObjects"))); });
        return itemOf(objects, rt::Variant(name));
    };
    auto fromController = [&]() -> rt::ObjectPtr {
        rt::ObjectPtr objects;
        if (controller)
            rt::tryRun([&] { objects = objectOf(rt::CallByName(controller, QStringLiteral("ctlObjects"), rt::CallType::Get)); });
        return itemOf(objects, rt::Variant(name));
    };
    // ProcessRequests asks the window first and falls back to the controller. RefreshEntity passes
    // false, and then a window with a controller is not searched itself, even when the controller
    // lacks the name.
    if (windowFirst) {
        rt::ObjectPtr found = fromWindow();
        return found ? found : fromController();
    }
    // A window without a controller keeps its control objects itself.
    return controller ? fromController() : fromWindow();
}

bool modRefreshData::CanRefreshNow(const KGUI_WindowPtr& window, const QString& controlName)
{
    if (!window)
        return false;
    // A failed query leaves this false, so the window counts as hidden and its request waits. The
    // tab test further down goes the other way: what cannot be read there leaves the control
    // visible.
    bool seen = false;
    rt::tryRun([&] {
        seen = windows_->Visible(window) && windows_->WindowState(window) != KGUI_IRefreshWindows::vbMinimized
               && windows_->IsMdiChild(window);
    });
    if (!seen)
        return false;

    // Behind a maximised child window nothing else can be seen.
    KGUI_WindowPtr active;
    bool maximised = false;
    rt::tryRun([&] {
        active = windows_->ActiveChild();
        maximised = active && windows_->WindowState(active) == KGUI_IRefreshWindows::vbMaximized;
    });
    if (maximised && active != window) {
        // Two different handle objects may stand for one window, so the ids are compared when the
        // pointers differ. An empty id matches nothing, and a failed read counts as a different
        // window.
        bool sameWindow = false;
        rt::tryRun([&] {
            const QString id = windows_->UniqueId(active);
            sameWindow = !id.isEmpty() && same(id, windows_->UniqueId(window));
        });
        if (!sameWindow)
            return false;
    }
    if (controlName.isEmpty())
        return true;

    // A control on a tab page can be seen only while its page is selected (page 1 is the common area).
    bool visibleOnPage = true;
    // Each early return in this block leaves the control visible: no pages, no readable tab, a
    // single page or no page object for the tab.
    rt::tryRun([&] {
        const rt::ObjectPtr pages = objectOf(windows_->Member(window, QStringLiteral("formPages")));
        if (!pages)
            return;
        bool hasTabs = false;
        int tab = 0;
        rt::tryRun([&] {
            tab = windows_->CurrentTab(window);
            hasTabs = true;
        });
        if (!hasTabs || countOf(pages) <= 1)
            return;
        // A window that keeps which page each tab shows tells it (member TabPages, a page number per tab
        // from the first): a control of another tab's page cannot be seen, any other control can.
        rt::CollectionPtr tabPages;
        rt::tryRun([&] {
            tabPages = std::dynamic_pointer_cast<rt::Collection>(objectOf(windows_->Member(window, QStringLiteral("TabPages"))));
        });
        if (tabPages) {
            // The entries count from 1 and the tab from 0, so entry tab + 1 is the selected one.
            // With tab 1 and three entries, entry 2 is skipped and the pages named by entries 1
            // and 3 are searched for the control.
            for (int i = 1; i <= tabPages->Count(); ++i) {
                if (i == tab + 1)
                    continue;
                const rt::ObjectPtr other = itemOf(pages, rt::Variant(std::int32_t(tabPages->Item(rt::Variant(i)).toLong())));
                if (!other)
                    continue;
                QString otherContainer;
                rt::tryRun([&] { otherContainer = rt::CallByName(other, QStringLiteral("ContainerName"), rt::CallType::Get).toString(); });
                // The container of a page is matched as well as the controls listed on it, so a
                // request that names the container itself follows its page.
                if (same(otherContainer, controlName) ||
                    listsName(rt::CallByName(other, QStringLiteral("ControlNames"), rt::CallType::Get), controlName))
                    visibleOnPage = false;
            }
            return;
        }
        // Otherwise a tab shows the page numbered two above its index.
        const std::int32_t pageNumber = tab + 2;
        // Tab 0 looks up page 2 and tab 1 page 3. Here the control has to be found on the selected
        // page, whereas the TabPages branch only rules out controls found on other pages.
        const rt::ObjectPtr page = itemOf(pages, rt::Variant(pageNumber));
        if (!page)
            return;
        QString container;
        rt::tryRun([&] { container = rt::CallByName(page, QStringLiteral("ContainerName"), rt::CallType::Get).toString(); });
        if (same(container, controlName))
            return;
        visibleOnPage = listsName(rt::CallByName(page, QStringLiteral("ControlNames"), rt::CallType::Get), controlName);
    });
    return visibleOnPage;
}

void modRefreshData::ProcessRequests()
{
    // Never inside a command, and never inside a pass already running (an Execute that yields).
    if (processing_ || TraceStack::instance().TraceDepth() > 1)
        return;
    processing_ = true;
    // Clears the flag on every way out, including the early return when the open windows cannot be
    // read and an exception. A flag left set would stop all later passes.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{processing_};

    // The list is read once for the whole pass. If that fails, nothing is marked as done and the
    // queue stays as it is for the next call.
    QVector<KGUI_WindowPtr> open;
    if (!rt::tryRun([&] { open = windows_->OpenForms(); }))
        return;

    QSet<qint64> done;
    QSet<qint64> requeried;
    bool handled = false;
    // Execute may call QueueRequest and change queue_, so the loop runs over a copy. Requests
    // added during the pass are not in the copy and wait for the next one.
    const QVector<Request> pass = queue_;
    for (const Request& request : pass) {
        // A request merged away by an earlier request of this pass is not run.
        const bool queued = std::any_of(queue_.cbegin(), queue_.cend(), [&](const Request& r) { return r.id == request.id; });
        if (!queued)
            continue;
        const KGUI_WindowPtr window = request.window.lock();
        // A request is also dropped when its window was requeried earlier in this pass. With a
        // whole-window "cmdRequery" queued ahead of a "cmdRefresh" for a sub-list of the same
        // window, only the requery runs.
        if (!window || !open.contains(window) || requeried.contains(request.windowSerial)) {
            done << request.id;
            continue;
        }
        const rt::ObjectPtr controller = controllerOf(window);
        QX_ICommandHandler* handler = nullptr;
        // The handler is a raw pointer into this object, so the object must be held until Execute
        // has returned.
        rt::ObjectPtr holder;
        if (request.control.trimmed().isEmpty()) {
            // Skipping without adding the id to done keeps the request in the queue, to be tried
            // again in a later pass.
            if (!CanRefreshNow(window, QString()))
                continue;
            // The window itself is preferred as handler, then its controller. When neither is one,
            // the request is still marked as done below, unlike a control without a handler, which
            // is tried again.
            handler = dynamic_cast<QX_ICommandHandler*>(window.get());
            if (!handler) {
                holder = controller;
                handler = dynamic_cast<QX_ICommandHandler*>(controller.get());
            }
        } else {
            // A control that is gone and a test that fails look the same here: both drop the
            // request.
            bool hasControl = false;
            rt::tryRun([&] { hasControl = windows_->HasControl(window, request.control); });
            if (!hasControl) {
                done << request.id;
                continue;
            }
            if (!CanRefreshNow(window, request.control))
                continue;
            holder = controlObject(window, controller, request.control, true);
            handler = dynamic_cast<QX_ICommandHandler*>(holder.get());
            if (!handler)
                continue;  // retried at every tick until the window has a handler for the control
        }
        if (handler) {
            bool answer = false;
            // A request counts as done once it was tried. Neither an error nor a false answer puts
            // it back; the answer only decides whether the status and key step after the loop
            // takes place.
            rt::tryRun([&] { answer = handler->Execute(request.command, request.parameter); });
            handled = handled || answer;
        }
        done << request.id;
        if (request.control.trimmed().isEmpty() && same(request.command, kRequery))
            requeried << request.windowSerial;
    }

    // Only the requests run or dropped go: a request queued again meanwhile for the same target stays.
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Request& r) { return done.contains(r.id); }),
                 queue_.end());
    forgetClosedWindows();

    if (handled) {
        // The two steps have a tryRun each, so a failure to clear the status text does not keep
        // the null key from the active window.
        rt::tryRun([] {
            if (const auto app = QX_LibGlobals::QX_Application())
                app->ReportStatus(QString(), false);
        });
        rt::tryRun([&] {
            if (const KGUI_WindowPtr active = windows_->ActiveChild())
                windows_->SendNullKey(active);
        });
    }
}

// Only queues; nothing is reloaded before ProcessRequests finds the target in view.
void modRefreshData::RefreshEntity(const QString& entity)
{
    QVector<KGUI_WindowPtr> open;
    if (!rt::tryRun([&] { open = windows_->OpenForms(); }))
        return;
    for (const KGUI_WindowPtr& window : open) {
        // One tryRun per window: an enquiry that raises an error costs only its own window the
        // refresh, and the loop goes on.
        rt::tryRun([&] {
            const rt::ObjectPtr controller = controllerOf(window);
            // The controller's flag decides when there is a controller; the window's own flag is
            // then not read. A flag that cannot be read counts as false, so the window is
            // refreshed.
            const bool noRequery = controller ? noRequeryOf(controller) : noRequeryOf(window);

            std::shared_ptr<KGUI_IShowResults> results = window->ShowResults();
            if (!results)
                results = std::dynamic_pointer_cast<KGUI_IShowResults>(controller);
            // Without a handler on either object, ProcessRequests would drop a whole-window
            // request unrun, so none is queued.
            const bool isHandler = dynamic_cast<QX_ICommandHandler*>(window.get())
                                   || dynamic_cast<QX_ICommandHandler*>(controller.get());
            QString command;
            if (!noRequery && results && isHandler) {
                rt::tryRun([&] { command = GetRefreshCommand(results->descript(), entity); });
                if (!Proc::IsBlank(rt::Variant(command)))
                    QueueRequest(window, QString(), command);
                // This return leaves only the lambda of the current window. After a "cmdRefresh"
                // or an empty command the sub-lists are still looked at one by one.
                if (same(command, kRequery))
                    return;  // the whole window reloads, its sub-lists with it
            }
            // The sub-lists of the window (those of a window that skips its own requery too).
            QStringList controls;
            rt::tryRun([&] { controls = windows_->ControlNames(window); });
            for (const QString& name : controls) {
                rt::tryRun([&] {
                    const rt::ObjectPtr object = controlObject(window, controller, name, false);
                    const auto sub = std::dynamic_pointer_cast<KGUI_IShowResults>(object);
                    // Each sub-list has its own NoRequery flag, read apart from that of its
                    // window.
                    if (!sub || noRequeryOf(object))
                        return;
                    const QString subCommand = GetRefreshCommand(sub->descript(), entity);
                    if (!Proc::IsBlank(rt::Variant(subCommand)))
                        QueueRequest(window, name, subCommand);
                });
            }
        });
    }
}

QString modRefreshData::GetRefreshCommand(const OP_DescriptionPtr& description, const QString& entity)
{
    if (!description)
        return QString();
    // Data is read only when the description has a data position; otherwise the result is the
    // empty text, which RefreshEntity does not queue.
    const OP_ExpressionsPtr data = (description->position(OP_Description::DataPos) ? description->Data() : nullptr);
    if (!data || data->Count() == 0)
        return QString();

    // A details window or form on a record of the entity.
    if (data->Count() == 1) {
        // Items count from 1. For an only item Details(x, Orders), the second argument is
        // compared, so the entity "orders" gives "cmdRequery".
        const OP_ExpressionPtr item = data->item(1);
        const QString function = OP_Lib::OP_FunctionName(item);
        if (same(function, QStringLiteral("Details")) || same(function, QStringLiteral("Form"))) {
            const OP_ExpressionsPtr args = item->Arguments();
            const OP_ExpressionPtr first = args && args->Count() >= 2 ? args->item(2) : nullptr;
            if (first && same(first->toString(), entity))
                return kRequery;
        }
    }

    OP_ExpressionsPtr outputList, breakByVars;
    OP_DescriptionPtr expanded;
    rt::tryRun([&] {
        // The expansion works on a copy, so the description held by the window is not handed to
        // it. The original is passed only when the copy is not an OP_Description. If the expansion
        // fails, expanded stays null and no refresh is asked for.
        const auto copy = std::dynamic_pointer_cast<OP_Description>(description->Copy());
        Orvo2::modExpand::KGUI_ExpandDesc(copy ? copy : description, outputList, breakByVars, expanded);
    });
    if (!expanded)
        return QString();

    // Rows filtered or grouped by the entity.
    const OP_ExpressionsPtr constraints = expanded->Constraints();
    QVector<OP_VariablePtr> constraintVars;
    for (const OP_ExpressionPtr& item : constraints ? constraints->items() : QVector<OP_ExpressionPtr>()) {
        const OP_VariablePtr var = OP_Lib::OP_GetVariable(item);
        if (!var)
            continue;
        // One match is enough, on the variable's own name or on its field's name. The other
        // variables are kept for the relation test further down.
        if (same(var->Name(), entity) || same(fieldName(var), entity))
            return kRequery;
        constraintVars << var;
    }

    const QX_RelatedPtr parentsOf = QX_LibGlobals::QX_Parents();
    const QX_RelatedPtr dependsOf = QX_LibGlobals::QX_Depends();
    const QX_RelatedPtr childrenOf = QX_LibGlobals::QX_Children();
    const QX_FieldsPtr parents = parentsOf ? parentsOf->item(entity) : nullptr;
    // From here on only a field refresh is possible. It needs the entity in both the parents and
    // the depends relation; otherwise there are no fields to work out.
    if (!parents || !dependsOf || !dependsOf->item(entity))
        return QString();
    // Rows restricted by another entity with records of its own may no longer belong to the list:
    // a field refresh cannot tell, and a requery is not asked for either.
    for (const OP_VariablePtr& var : constraintVars) {
        const QString name = fieldName(var);
        if (name.isEmpty())
            continue;
        const QX_FieldsPtr children = childrenOf ? childrenOf->item(name) : nullptr;
        // Suppose the entity is Order. A constraint on Customer does no harm if Customer is a
        // parent of Order, while one on Product, with children and not a parent, ends in the empty
        // text.
        if (children && children->Count() > 0 && !parents->item(name))
            return QString();
    }

    // The shown fields that depend on the entity and are not among its parents, each once.
    const OP_ExpressionsPtr collected = OP_Expressions::create();
    auto collect = [&](const OP_ExpressionsPtr& items) {
        if (!items)
            return;
        for (const OP_ExpressionPtr& item : items->items()) {
            const OP_VariablePtr var = OP_Lib::OP_GetVariable(item);
            const QString name = fieldName(var);
            // The empty-name test must come first: it also covers a null variable, which the next
            // test would dereference. The key is the variable's name, so a variable in both the
            // data and the output list is added once.
            if (name.isEmpty() || collected->ContainsKey(var->Name()) || parents->item(name))
                continue;
            const QX_FieldsPtr depends = dependsOf->item(name);
            if (depends && depends->item(entity))
                collected->Add(var, var->Name());
        }
    };
    collect(expanded->Data());
    collect(outputList);
    if (collected->Count() == 0)
        return QString();
    // QueueRequest splits this at the TAB again, so the handler receives the field list as its
    // parameter.
    return kRefresh + QLatin1Char('\t') + collected->toString();
}
