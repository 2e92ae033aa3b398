// Keeps the child window that the program or the user put in front as the active one of its document
// area while the desktop moves the focus around. On a desktop with a window manager the main window
// loses the focus whenever another window takes it (the wait window of a busy program, a dialog) and
// gets it back when that one goes; while the program is busy the main window is disabled, which takes
// the focus from every child. When the main window gets the focus back, Qt gives it to the widget that
// last had it or else the first that takes it, and activates whichever child window holds that widget:
// often the maximised home screen, which then hides the window the user was in. The keeper remembers
// the window in front and makes it the active one again, with the focus inside it, once the main
// window is enabled and active again. When the window in front closes, the one put in front before
// it comes back.
#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

class MdiFrontKeeper : public QObject {
public:
    // The keeper of the area, made on first use (a child of the area).
    static MdiFrontKeeper* For(QMdiArea* area);

    // The program put `sub` in front: it is the window to keep there; it is made the active one,
    // with the main window's focus inside it.
    void setFront(QMdiSubWindow* sub);
    QMdiSubWindow* front() const { return front_; }
    // The window in front (the one put there last that is still on the screen, else the active one)
    // made the active one, with the focus inside it; false when the area shows none.
    bool focusFront();

    // The widget inside `sub` that the focus goes to: the one that had it last, else the first in the
    // focus chain that takes the focus, else the child window itself.
    static QWidget* FocusTarget(QMdiSubWindow* sub);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MdiFrontKeeper(QMdiArea* area);
    void activated(QMdiSubWindow* sub);
    bool mainWindowSettled() const;
    void keep(QMdiSubWindow* sub);
    // A window hidden, or whose form was closed (it goes with it).
    static bool goingAway(const QMdiSubWindow* sub);
    QMdiSubWindow* lastKept() const;
    // The window in front active, and the main window's focus widget inside it.
    void holdFront();
    void watchWindow();
    void restoreSoon();
    void restore();

    QPointer<QMdiArea> area_;
    QPointer<QWidget> window_;
    QPointer<QMdiSubWindow> front_;
    // The windows put in front, oldest first: when the window in front goes, the one before it
    // comes back (a prompt's opener, not whichever window Qt last activated on its own).
    QList<QPointer<QMdiSubWindow>> history_;
    // Between the main window's return (enabled or active again) and the restore: activations Qt
    // makes on its own then are not the user's choice.
    bool returning_ = false;
    bool restorePosted_ = false;
};
