#include "platform/widgets/DialogFocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

void DialogFocusReturn::Install()
{
    static QPointer<DialogFocusReturn> installed;
    if (installed || !qApp)
        return;
    installed = new DialogFocusReturn;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

namespace {

QWidget* shownMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

// The window made the active one, both for the window manager and at once for the program (whose
// keys would otherwise go to the window Qt still takes for active until the desktop answers).
void activate(QWidget* window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

}  // namespace

QWidget* DialogFocusReturn::Owner()
{
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return shownMainWindow();
}

bool DialogFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The window manager's notice that a dialog has the focus can arrive after the dialog was closed
    // (answered at once): the program would then keep a hidden window active, and the keys typed next
    // would go nowhere. The focus goes back to where the dialog would have left it.
    if (type == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && !w->isVisible())
            reactivateAfterHidden(w);
    }
    // A dialog closed before the window manager was done giving it the focus can leave the focus
    // with no window at all: no notice follows, and the keys typed next go nowhere.
    // (A window shown since then is to take the focus: the desktop's notice for it may still come.)
    if (type == QEvent::WindowDeactivate && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
        lastClosedAt_.isValid() && lastClosedAt_.elapsed() < kLateNoticeMs && !shownSinceClose_)
        QTimer::singleShot(kSettleMs, this, [this] { reactivateIfNoneActive(); });
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (type == QEvent::Show && w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            shownSinceClose_ = true;
        if (w->isWindow() && w->windowModality() != Qt::NonModal && !(w->windowType() == Qt::Popup)) {
            if (type == QEvent::Show) {
                QWidget* opener = QApplication::activeWindow();
                if (!opener || opener == w)
                    opener = w->parentWidget() ? w->parentWidget()->window() : Owner();
                openers_.insert(w, opener);
            } else {
                closed(w);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void DialogFocusReturn::closed(QWidget* dialog)
{
    const QPointer<QWidget> opener = openers_.take(dialog);
    if (!opener)
        return;
    lastClosed_ = dialog;
    lastOpener_ = opener;
    lastClosedAt_.start();
    shownSinceClose_ = false;
    // Looked at once the dialog's own closing has run (and the window manager had its say). The window
    // manager may already have given the focus to the opener while the dialog was still up, when Qt
    // kept it on the dialog: no second notice comes, and the keys would go to the hidden dialog.
    QTimer::singleShot(0, this, [this] { reactivateIfNoneActive(); });
}

void DialogFocusReturn::reactivateAfterHidden(QWidget* hidden)
{
    QPointer<QWidget> gone(hidden);
    QTimer::singleShot(0, this, [this, gone] {
        // Still the active window, still hidden: else the notice has been overtaken already.
        if (!gone || gone->isVisible() || QApplication::activeWindow() != gone)
            return;
        QWidget* target = QApplication::activeModalWidget();
        if (!target || !target->isVisible())
            target = gone == lastClosed_ ? lastOpener_.data() : nullptr;
        if (!target || !target->isVisible())
            target = gone->parentWidget() ? gone->parentWidget()->window() : nullptr;
        if (!target || !target->isVisible())
            target = shownMainWindow();
        if (!target || target == gone)
            return;
        activate(target);
    });
}

void DialogFocusReturn::reactivateIfNoneActive()
{
    // A window shown since the close is to have the focus (its notice from the desktop may still come).
    const QWidget* active = QApplication::activeWindow();
    if ((active && active->isVisible()) || QApplication::activeModalWidget() || shownSinceClose_ ||
        !lastClosedAt_.isValid() || lastClosedAt_.elapsed() >= kLateNoticeMs + kSettleMs)
        return;
    QWidget* target = lastOpener_.data();
    if (!target || !target->isVisible())
        target = shownMainWindow();
    if (target)
        activate(target);
}
