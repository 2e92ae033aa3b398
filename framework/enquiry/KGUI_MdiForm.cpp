/*
 * Wraps a Qt widget as a framework window, shown as an MDI subwindow when the main window has an
 * area for it and as a window of its own otherwise. An event filter on the widget passes close,
 * resize and key events to the wrapper, whose form events a bound handler listens to. The filter
 * is a child of the widget and shares ownership of the wrapper, so the wrapper lives at least as
 * long as the filter. State flags keep load and unload to one time each and tell a close by the
 * program from one by the user. Commands other than close go to the hosted view.
 */
#include "framework/enquiry/KGUI_MdiForm.h"
#include "framework/core/KGUI_IFormHandler.h"
#include "framework/enquiry/KGUI_IResultsView.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/MdiChildWindow.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <QWidget>

namespace {

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Key codes as the window events give them: Escape is 27, letters and digits their character codes.
int keyCodeOf(int qtKey)
{
    // Return and the keypad's Enter both become 13, and qtKeyOf turns 13 back into Return, so the
    // difference is lost on the way. Qt numbers letters and digits by their character codes (Key_A
    // is 65), so these pass unchanged.
    switch (qtKey) {
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
        return 9;
    default:
        return qtKey;
    }
}

int qtKeyOf(int keyCode)
{
    switch (keyCode) {
    case 27:
        return Qt::Key_Escape;
    case 13:
        return Qt::Key_Return;
    case 9:
        return Qt::Key_Tab;
    default:
        return keyCode;
    }
}

// Shift state: 1 Shift, 2 Ctrl, 4 Alt.
int shiftOf(Qt::KeyboardModifiers modifiers)
{
    // The values add up as bits: Shift with Ctrl gives 1 | 2 = 3, and modifiersOf(3) gives both
    // back.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

Qt::KeyboardModifiers modifiersOf(int shift)
{
    Qt::KeyboardModifiers m;
    if (shift & 1)
        m |= Qt::ShiftModifier;
    if (shift & 2)
        m |= Qt::ControlModifier;
    if (shift & 4)
        m |= Qt::AltModifier;
    return m;
}

// Passes the widget's close, resize and key events to its handle, which it keeps alive.
class FormEventFilter : public QObject {
public:
    // Made a child of the widget, so Qt deletes the filter with it, and the filter's share in the
    // handle ends then.
    FormEventFilter(QWidget* widget, std::shared_ptr<KGUI_MdiForm> handle) : QObject(widget), handle_(std::move(handle))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent())
            return false;
        // Qt does not support exceptions thrown out of event handling, so they must end here.
        try {
            switch (event->type()) {
            case QEvent::Close:
                // Ignoring the event and returning true makes the widget's close() report failure.
                // An enclosing QMdiSubWindow asks its inner widget first and then stays open as
                // well.
                if (!handle_->onClose()) {
                    event->ignore();
                    return true;
                }
                return false;
            case QEvent::Resize:
                handle_->onResize();
                return false;
            case QEvent::KeyPress: {
                const auto* key = static_cast<QKeyEvent*>(event);
                handle_->onKeyPress(keyCodeOf(key->key()), shiftOf(key->modifiers()));
                return false;
            }
            default:
                return false;
            }
        } catch (...) {
            // A failing handler leaves the event to the window.
            return false;
        }
    }

private:
    std::shared_ptr<KGUI_MdiForm> handle_;
};

QMdiArea* mdiAreaOfMainWindow()
{
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    return MdiChildWindow::AreaOf(main ? main->qObject() : nullptr);
}

}  // namespace

std::shared_ptr<KGUI_MdiForm> KGUI_MdiForm::create(QWidget* widget, const QString& typeName)
{
    if (!widget)
        rt::raise(rt::errObjectNotSet, QStringLiteral("KGUI_MdiForm::create"));
    if (widget->objectName().isEmpty())
        widget->setObjectName(typeName);
    auto handle = std::make_shared<KGUI_MdiForm>(widget, typeName);
    Attach(widget, handle);
    return handle;
}

// Separate from the constructor, because the filter and the registration need the shared pointer,
// which does not exist until the object is built.
void KGUI_MdiForm::Attach(QWidget* widget, const std::shared_ptr<KGUI_MdiForm>& handle)
{
    new FormEventFilter(widget, handle);
    KGUI_Interface::instance().RegisterHandle(widget, handle);
}

KGUI_MdiForm::KGUI_MdiForm(QWidget* widget, const QString& typeName) : KGUI_QtWindow(widget), widget_(widget)
{
    setTypeName(typeName);
}

KGUI_MdiForm::~KGUI_MdiForm() = default;

QWidget* KGUI_MdiForm::widget() const { return widget_.data(); }

// The widget that closing and window state apply to: the subwindow when the form sits in one, else
// the form's own widget. Null once the widget is gone, which callers have to test.
QWidget* KGUI_MdiForm::container() const
{
    if (!widget_)
        return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget_->parentWidget()))
        return sub;
    return widget_.data();
}

void KGUI_MdiForm::setCtlObject(const rt::ObjectPtr& view)
{
    // Stored even when it is not a results view, since commands and unsaved edits are looked up on
    // it through other contracts.
    ctlObject_ = view;
    const auto results = std::dynamic_pointer_cast<KGUI_IResultsView>(view);
    QWidget* content = results ? results->Widget() : nullptr;
    if (!content || !widget_)
        return;
    auto* layout = qobject_cast<QVBoxLayout*>(widget_->layout());
    if (!layout) {
        if (widget_->layout())
            return;  // the window has a layout of its own: the view places its widget itself
        layout = new QVBoxLayout(widget_);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Index 0 puts the view above what the layout already holds, and stretch 1 gives it the spare
    // height.
    layout->insertWidget(0, content, 1);
}

std::shared_ptr<KGUI_IShowResults> KGUI_MdiForm::ShowResults()
{
    return std::dynamic_pointer_cast<KGUI_IShowResults>(ctlObject_);
}

bool KGUI_MdiForm::Visible() const
{
    const QWidget* c = container();
    return c && c->isVisible();
}

void KGUI_MdiForm::Load()
{
    if (loaded_ || unloaded_)
        return;
    // Set before the event is raised, so a listener that calls Load or Show does not raise Loaded
    // again.
    loaded_ = true;
    Loaded.raise();
}

void KGUI_MdiForm::Show()
{
    if (!widget_ || unloaded_)
        return;
    // Load comes before anything is visible, so the handler has registered the window and bound
    // its commands when it appears.
    Load();
    auto* sub = qobject_cast<QMdiSubWindow*>(widget_->parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!sub && !widget_->isWindow())
        return;  // placed inside another window by its owner
    // An MDI area is looked for only when the widget is a window of its own and not yet in a
    // subwindow.
    if (!sub && (area = mdiAreaOfMainWindow()))
        sub = MdiChildWindow::Add(area, widget_);
    if (!sub)
        widget_->setAttribute(Qt::WA_DeleteOnClose);
    widget_->show();
    if (sub) {
        sub->show();
        MdiChildWindow::ShowInFront(sub);
    }
}

// Closes with the program's mode. Usually close() leads through the event filter to onClose, which
// does the unloading. A listener may still cancel there, and then the window stays open.
void KGUI_MdiForm::Unload()
{
    QWidget* c = container();
    if (!c || unloaded_)
        return;
    // onClose reads this flag to choose the mode, so it must be set around close() and reset even
    // if that raises.
    unloading_ = true;
    closeSeen_ = false;
    try {
        c->close();
    } catch (...) {
    }
    unloading_ = false;
    // A window whose close brought no close event goes all the same.
    if (!unloaded_ && !closeSeen_) {
        bool cancel = false;
        rt::tryRun([&] { QueryUnload.raise(cancel, vbFormCode); });
        unloaded_ = true;
        rt::tryRun([&] { Unloaded.raise(); });
        c->deleteLater();
    }
}

bool KGUI_MdiForm::onClose()
{
    closeSeen_ = true;
    // A further close event after unloading passes without raising the events a second time.
    if (unloaded_)
        return true;
    bool cancel = false;
    QueryUnload.raise(cancel, unloading_ ? vbFormCode : vbFormControlMenu);
    if (cancel)
        return false;
    // Set before Unloaded is raised, so a listener that calls Unload or CloseAsUser returns at
    // once.
    unloaded_ = true;
    rt::tryRun([&] { Unloaded.raise(); });
    if (QWidget* c = container())
        c->deleteLater();
    return true;
}

void KGUI_MdiForm::onKeyPress(int keyCode, int shift)
{
    if (!keyPreview_)
        return;
    KeyDown.raise(keyCode, shift);
}

bool KGUI_MdiForm::FocusControl(const QString& name)
{
    QWidget* control = widget_ ? widget_->findChild<QWidget*>(name) : nullptr;
    if (!control)
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

QString KGUI_MdiForm::ActiveControlName() const
{
    if (!widget_)
        rt::raise(rt::errObjectNotSet, QStringLiteral("KGUI_MdiForm::ActiveControl"));
    // focusWidget gives the child that last took the focus within this form, so the answer does
    // not depend on the form being the active window.
    const QWidget* focus = widget_->focusWidget();
    return focus ? focus->objectName() : QString();
}

void KGUI_MdiForm::RemoveRuntimeControls()
{
    if (!widget_)
        return;
    // Only children carrying a true "RunTimeControl" property go; a child without it reads as
    // false. deleteLater keeps the list valid: deleting a parent at once would also destroy listed
    // children not yet visited.
    for (QObject* child : widget_->findChildren<QObject*>())
        if (child->property("RunTimeControl").toBool())
            child->deleteLater();
}

int KGUI_MdiForm::WindowState() const
{
    const QWidget* c = container();
    if (!c)
        return vbNormal;
    // Tested first because Qt can hold both states at once: a maximised window that was then
    // minimised counts as minimised.
    if (c->isMinimized())
        return vbMinimized;
    if (c->isMaximized())
        return vbMaximized;
    return vbNormal;
}

void KGUI_MdiForm::setWindowState(int state)
{
    QWidget* c = container();
    if (!c)
        return;
    if (state == vbMinimized)
        c->showMinimized();
    else if (state == vbMaximized)
        c->showMaximized();
    else
        c->showNormal();
}

bool KGUI_MdiForm::HasControl(const QString& name) const
{
    // An empty name is refused first, because findChild treats a null name as matching any child.
    return widget_ && !name.isEmpty() && widget_->findChild<QObject*>(name);
}

void KGUI_MdiForm::ControlKeyDown(const QString& name, int keyCode, int shift)
{
    QWidget* control = widget_ ? widget_->findChild<QWidget*>(name) : nullptr;
    if (!control)
        rt::raise(rt::errNoSuchMember, QStringLiteral("KGUI_MdiForm::ControlKeyDown"));
    QKeyEvent event(QEvent::KeyPress, qtKeyOf(keyCode), modifiersOf(shift));
    // sendEvent delivers before it returns, so the event can live on the stack, and a key the
    // control ignores may come back through the filter during this call.
    QCoreApplication::sendEvent(control, &event);
}

// unloading_ stays false here, so QueryUnload gets the user's mode. With a KGUI_FormHandler bound
// the close is cancelled and may become a delayed command, so the window can still be open on
// return.
void KGUI_MdiForm::CloseAsUser()
{
    QWidget* c = container();
    if (!c || unloaded_)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(c)) {
        if (sub->isMinimized())
            sub->showNormal();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    c->close();
}

bool KGUI_MdiForm::HasUnsavedEdits() const
{
    // A view without this contract, or no view at all, counts as having no edits.
    const auto edits = std::dynamic_pointer_cast<KGUI_IUnsavedEdits>(ctlObject_);
    return edits && edits->HasUnsavedEdits();
}

int KGUI_MdiForm::Assess(const QString& cmdControl, const QString& cmdTag)
{
    if (same(cmdControl, "cmdClose"))
        return cmdAvailable;
    if (const auto handler = std::dynamic_pointer_cast<QX_ICommandHandler>(ctlObject_))
        return handler->Assess(cmdControl, cmdTag);
    return cmdUnavaliable;
}

bool KGUI_MdiForm::Execute(const QString& cmdControl, const QString& cmdTag)
{
    if (same(cmdControl, "cmdClose")) {
        // Goes through Unload and not CloseAsUser, so the form handler lets the window go. True is
        // returned even if another listener cancelled.
        Unload();
        return true;
    }
    if (const auto handler = std::dynamic_pointer_cast<QX_ICommandHandler>(ctlObject_))
        return handler->Execute(cmdControl, cmdTag);
    return false;
}

const rt::MemberTable* KGUI_MdiForm::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using F = KGUI_MdiForm;
        t.property<F>(QStringLiteral("TitleStr"), [](F& f) { return rt::Variant(f.TitleStr()); },
                      [](F& f, const rt::Variant& v) { f.setTitleStr(v.toString()); });
        t.property<F>(QStringLiteral("Title"), [](F& f) { return rt::Variant(f.Title()); },
                      [](F& f, const rt::Variant& v) { f.setTitle(v.toString()); });
        t.property<F>(QStringLiteral("formHandler"),
                      [](F& f) { return rt::Variant(std::dynamic_pointer_cast<rt::Object>(f.formHandler())); },
                      [](F& f, const rt::Variant& v) {
                          // Anything that is not an object, or not a form handler, clears the
                          // handler.
                          f.setFormHandler(v.isObject() ? std::dynamic_pointer_cast<KGUI_IFormHandler>(v.toObject()) : nullptr);
                      });
        // Readable by name only; the view is set through setCtlObject, which also places its
        // widget.
        t.property<F>(QStringLiteral("ctlObject"), [](F& f) { return rt::Variant(f.ctlObject()); });
        t.property<F>(QStringLiteral("AppObj"), [](F& f) { return rt::Variant(f.AppObj()); },
                      [](F& f, const rt::Variant& v) { f.setAppObj(v.isObject() ? v.toObject() : nullptr); });
        return t;
    }();
    return &table;
}
