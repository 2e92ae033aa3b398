#include "platform/widgets/MdiFrontKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVariant>

MdiFrontKeeper* MdiFrontKeeper::For(QMdiArea* area)
{
    if (!area)
        return nullptr;
    // The area holds its keeper under a property of its own (the class has no meta-object to be
    // found by).
    static const char* const kProperty = "MdiFrontKeeper";
    if (auto* keeper = static_cast<MdiFrontKeeper*>(area->property(kProperty).value<QObject*>()))
        return keeper;
    auto* keeper = new MdiFrontKeeper(area);
    area->setProperty(kProperty, QVariant::fromValue<QObject*>(keeper));
    return keeper;
}

MdiFrontKeeper::MdiFrontKeeper(QMdiArea* area) : QObject(area), area_(area)
{
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) { activated(sub); });
    front_ = area->activeSubWindow();
}

void MdiFrontKeeper::keep(QMdiSubWindow* sub)
{
    front_ = sub;
    history_.removeIf([sub](const QPointer<QMdiSubWindow>& w) { return !w || w == sub; });
    history_.append(sub);
}

bool MdiFrontKeeper::goingAway(const QMdiSubWindow* sub)
{
    return !sub->isVisible() || (sub->widget() && sub->widget()->isHidden() && !sub->isMinimized() && !sub->isShaded());
}

QMdiSubWindow* MdiFrontKeeper::lastKept() const
{
    for (auto it = history_.crbegin(); it != history_.crend(); ++it)
        if (*it && !goingAway(*it) && (*it)->mdiArea() == area_)
            return *it;
    return nullptr;
}

void MdiFrontKeeper::setFront(QMdiSubWindow* sub)
{
    if (!sub || !area_ || sub->mdiArea() != area_)
        return;
    keep(sub);
    watchWindow();
    holdFront();
}

bool MdiFrontKeeper::focusFront()
{
    if (!area_)
        return false;
    watchWindow();
    if (!front_ || goingAway(front_) || front_->mdiArea() != area_)
        front_ = lastKept();
    if (!front_)
        front_ = area_->activeSubWindow();
    if (!front_ || !front_->isVisible())
        return false;
    holdFront();
    return true;
}

void MdiFrontKeeper::watchWindow()
{
    // The main window is watched from the first use (the area may have been made before its main
    // window).
    QWidget* window = area_ ? area_->window() : nullptr;
    if (window == window_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

QWidget* MdiFrontKeeper::FocusTarget(QMdiSubWindow* sub)
{
    if (!sub)
        return nullptr;
    const auto takes = [sub](QWidget* w) {
        return w && sub->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    if (QWidget* last = sub->focusWidget(); last && last != sub && takes(last))
        return last;
    if (QWidget* form = sub->widget()) {
        QWidget* w = form;
        do {
            if (takes(w))
                return w;
            w = w->nextInFocusChain();
        } while (w && w != form);
    }
    return sub;
}

bool MdiFrontKeeper::mainWindowSettled() const
{
    return window_ && window_->isEnabled() && window_->isActiveWindow() && !returning_ && !QApplication::activeModalWidget();
}

void MdiFrontKeeper::activated(QMdiSubWindow* sub)
{
    if (!sub)
        return;
    if (front_ && front_ != sub && goingAway(front_)) {
        // The window in front is closing (its form went first), and Qt activated the next one of
        // its own list or the one whose widget took the focus: the one put in front before it
        // comes back instead.
        restoreSoon();
        return;
    }
    // The user's choice (a click on a window, the Window menu) while the main window has the focus;
    // Qt's own activations while it comes back are undone by the restore.
    if (mainWindowSettled() || !front_)
        keep(sub);
}

bool MdiFrontKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::EnabledChange:
            if (window_->isEnabled()) {
                // Enabled again: the window in front gets back the focus its disabling took, before
                // the desktop's activation makes Qt look for a widget to give it to (a widget given
                // the focus in a window that is not active is the one it gets when it becomes so).
                returning_ = true;
                holdFront();
                restoreSoon();
            }
            break;
        case QEvent::WindowActivate:
            // Sent as the main window becomes the active one, before Qt gives the focus to its
            // focus widget: that widget is made the one of the window in front first.
            returning_ = true;
            holdFront();
            restoreSoon();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MdiFrontKeeper::holdFront()
{
    if (!area_ || !window_ || !window_->isEnabled() || !front_ || goingAway(front_) || front_->mdiArea() != area_)
        return;
    if (area_->activeSubWindow() != front_)
        area_->setActiveSubWindow(front_);
    QWidget* focus = window_->focusWidget();
    // The user's place outside the area (the quick search bar) keeps the focus.
    const bool besideArea = focus && focus != window_ && !area_->isAncestorOf(focus) && focus != area_;
    if (!besideArea && focus != front_ && !front_->isAncestorOf(focus))
        if (QWidget* target = FocusTarget(front_))
            target->setFocus(Qt::OtherFocusReason);
}

void MdiFrontKeeper::restoreSoon()
{
    if (restorePosted_)
        return;
    restorePosted_ = true;
    QTimer::singleShot(0, this, [this] { restore(); });
}

void MdiFrontKeeper::restore()
{
    restorePosted_ = false;
    returning_ = false;
    if (!area_ || !window_ || !window_->isEnabled())
        return;
    if (!front_ || goingAway(front_) || front_->mdiArea() != area_) {
        // The window in front went: the one before it, else what Qt chose.
        QMdiSubWindow* before = lastKept();
        if (!before) {
            front_ = area_->activeSubWindow();
            return;
        }
        front_ = before;
    }
    holdFront();
    const QList<QMdiSubWindow*> stack = area_->subWindowList(QMdiArea::StackingOrder);
    if (!stack.isEmpty() && stack.last() != front_)
        front_->raise();
}
