#include "platform/widgets/MdiChildWindow.h"
#include "platform/widgets/ButtonKeyFocus.h"
#include "platform/widgets/DialogFocusReturn.h"
#include "platform/widgets/MdiFrontKeeper.h"
#include "platform/widgets/MdiSwitchKeys.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace {

// Makes the shown (not minimised) child window active most recently, other than except, the active
// one, in the state it has; false when there is none.
bool activateLatest(QMdiArea* area, QMdiSubWindow* except)
{
    const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        if (*it != except && (*it)->isVisible() && !(*it)->isMinimized()) {
            area->setActiveSubWindow(*it);
            return true;
        }
    return false;
}

// The window the user works in: the area's current one (also while a dialog or the wait window has
// the focus), else the one in front that shows.
QMdiSubWindow* workingWindow(QMdiArea* area, const QMdiSubWindow* except)
{
    if (QMdiSubWindow* current = area->currentSubWindow(); current && current != except && current->isVisible())
        return current;
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        if (*it != except && (*it)->isVisible() && !(*it)->isMinimized())
            return *it;
    return nullptr;
}

// Watches a child window and its form: the child window comes in front whenever it is shown, and it
// closes when its form is closed, so that no empty frame stays behind.
class MdiChildWatcher : public QObject {
public:
    MdiChildWatcher(QMdiSubWindow* sub, QWidget* form) : QObject(sub), sub_(sub), form_(form)
    {
        sub->installEventFilter(this);
        form->installEventFilter(this);
        // A form that goes while its window is minimised (closed by the program) takes the frame too.
        // The frame is watched as a plain object: the form also goes while the frame itself is being
        // destroyed, when the frame is no longer a child window.
        QPointer<QObject> frame = sub;
        connect(form, &QObject::destroyed, this, [frame] {
            if (frame)
                QTimer::singleShot(0, frame, [frame] {
                    auto* sub = qobject_cast<QMdiSubWindow*>(frame.data());
                    if (sub && !sub->widget())
                        sub->close();
                });
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && watched == sub_ && shown_ && sub_->isVisible()) {
            // A child window on the screen that changes its state (maximised, restored) is hidden
            // and shown again: that showing is not the window's coming on the screen.
            changingState_ = true;
            QPointer<MdiChildWatcher> self = this;
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->changingState_ = false;
            });
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            if (sub_->isMinimized() && !(change->oldState() & Qt::WindowMinimized))
                minimised();
        } else if (event->type() == QEvent::Show && watched == sub_) {
            if (!shown_)
                firstShown();
            if (!shown_ || !changingState_)
                front();
            shown_ = true;
        } else if (event->type() == QEvent::EnabledChange && watched == sub_ && wantsFront_ && sub_->isEnabled()) {
            // Shown while the busy program held the main window disabled, when no window can become
            // the active one: it becomes the active one now, unless another came in front meanwhile.
            QMdiArea* area = sub_->mdiArea();
            const QList<QMdiSubWindow*> stack = area ? area->subWindowList(QMdiArea::StackingOrder) : QList<QMdiSubWindow*>();
            if (!stack.isEmpty() && stack.last() == sub_)
                front();
            else
                wantsFront_ = false;
        } else if (event->type() == QEvent::Close && watched == sub_ && sub_->mdiArea() && sub_->mdiArea()->activeSubWindow() == sub_) {
            // A window closed while it was the active one leaves the one active before it active, as
            // it does when closed by its own button.
            QPointer<QMdiArea> area = sub_->mdiArea();
            QPointer<QMdiSubWindow> sub = sub_;
            QTimer::singleShot(0, area, [area, sub] {
                if (area && !area->activeSubWindow() && (!sub || !sub->isVisible()))
                    activateLatest(area, sub);
            });
        } else if (event->type() == QEvent::Close && watched == form_ && sub_) {
            // Looked at once the close has run: a refused close keeps the window.
            QPointer<QMdiSubWindow> sub = sub_;
            QPointer<QWidget> form = form_;
            QTimer::singleShot(0, sub, [sub, form] {
                if (sub && (!form || (form->isHidden() && !sub->isMinimized())))
                    sub->close();
            });
        }
        return false;
    }

private:
    // A window that comes on the screen for the first time, neither maximised nor minimised, while
    // the window the user works in is maximised, comes maximised too: it has no state of its own yet.
    void firstShown()
    {
        QMdiArea* area = sub_->mdiArea();
        if (!area || sub_->isMaximized() || sub_->isMinimized())
            return;
        if (const QMdiSubWindow* working = workingWindow(area, sub_); working && working->isMaximized())
            sub_->setWindowState((sub_->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
    // The window the user minimised was the one in front: the window shown and active most recently
    // before it becomes the active one, in the state it has.
    void minimised()
    {
        QPointer<QMdiArea> area = sub_->mdiArea();
        QPointer<QMdiSubWindow> sub = sub_;
        if (!area)
            return;
        QTimer::singleShot(0, area, [area, sub] {
            if (!area || !sub || !sub->isMinimized())
                return;
            QMdiSubWindow* current = area->currentSubWindow();
            if (!current || current == sub || current->isMinimized() || !current->isVisible())
                if (activateLatest(area, sub))
                    MdiChildWindow::ShowInFront(area->activeSubWindow());
        });
    }

    void front()
    {
        MdiChildWindow::ShowInFront(sub_);
        wantsFront_ = sub_ && sub_->mdiArea() && sub_->mdiArea()->activeSubWindow() != sub_;
    }

    QPointer<QMdiSubWindow> sub_;
    QPointer<QWidget> form_;
    bool wantsFront_ = false;
    bool changingState_ = false;
    bool shown_ = false;
};

// Ctrl+F4, the desktop's key for closing a child window, closes the area's active child window as
// a click on its close box does (a window that asks or refuses has its say). One per area; it lives
// with the area and works wherever the focus is in the area's main window.
void installCloseKey(QMdiArea* area)
{
    static const char* const kProperty = "MdiChildWindowCloseKey";
    if (area->property(kProperty).toBool())
        return;
    area->setProperty(kProperty, true);
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), area);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, area, [area] {
        QMdiSubWindow* sub = area->activeSubWindow();
        if (!sub)
            sub = area->currentSubWindow();
        if (sub && sub->isVisible())
            sub->close();
    });
}

}  // namespace

QMdiArea* MdiChildWindow::AreaOf(QObject* mainWindow)
{
    if (!mainWindow)
        return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(mainWindow))
        return area;
    return mainWindow->findChild<QMdiArea*>();
}

QMdiSubWindow* MdiChildWindow::Add(QMdiArea* area, QWidget* form)
{
    if (!area || !form)
        return nullptr;
    MdiFrontKeeper::For(area);
    installCloseKey(area);
    MdiSwitchKeys::Manage(area);
    DialogFocusReturn::Install();
    ButtonKeyFocus::Install();
    // Each window keeps the state it was given: making another one the active one neither maximises
    // it nor restores the maximised one it replaces (which would come back at a size it never had).
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    new MdiChildWatcher(sub, form);
    return sub;
}

void MdiChildWindow::ShowInFront(QMdiSubWindow* sub)
{
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || !sub->isVisible())
        return;
    sub->raise();
    // Made the active one, with the focus inside it so that the keys reach it.
    MdiFrontKeeper::For(area)->setFront(sub);
}

QList<QMdiSubWindow*> MdiChildWindow::Listed(QMdiArea* area)
{
    QList<QMdiSubWindow*> listed;
    if (area)
        for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
            if (sub->isVisible() || sub->isMinimized())
                listed << sub;
    return listed;
}

void MdiChildWindow::Choose(QMdiSubWindow* sub)
{
    if (!sub)
        return;
    if (sub->isMinimized())
        sub->showNormal();
    ShowInFront(sub);
}

bool MdiChildWindow::FocusFront(QMdiArea* area)
{
    return area && MdiFrontKeeper::For(area)->focusFront();
}

bool MdiChildWindow::Closing(const QWidget* inside)
{
    if (!inside)
        return true;
    const QWidget* form = inside;
    for (const QWidget* w = inside; w; w = w->parentWidget()) {
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w))
            return !sub->isVisible() || (form->isHidden() && !sub->isMinimized() && !sub->isShaded());
        if (w->isWindow())
            return !w->isVisible();
        form = w;
    }
    return false;
}

void MdiChildWindow::HideBehind(QMdiSubWindow* sub)
{
    if (!sub)
        return;
    QMdiArea* area = sub->mdiArea();
    sub->hide();
    if (!area || (area->activeSubWindow() && area->activeSubWindow() != sub))
        return;
    activateLatest(area, sub);
}
