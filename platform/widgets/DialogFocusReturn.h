// Gives the focus back to the window a dialog was asked from once the dialog closes. The window
// manager gives it back to a dialog's owner; a dialog asked for while no window of the program was
// active (the main window still coming back from the wait window of a busy program) has no owner,
// and when it closes no window of the program has the focus: the keys typed next go nowhere. A dialog
// answered before the window manager was done with it can also be made active after it closed, or
// leave the focus with no window: both are mended a moment later.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

class DialogFocusReturn : public QObject {
public:
    // Watches every dialog of the application from now on (once; later calls do nothing).
    static void Install();
    // The window a new dialog belongs to: the active window, else the program's main window.
    static QWidget* Owner();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogFocusReturn() = default;
    void closed(QWidget* dialog);
    void reactivateAfterHidden(QWidget* hidden);
    // No shown window of the program active a moment after a dialog closed: the focus goes back to
    // the window the dialog was asked from, else the main window.
    void reactivateIfNoneActive();

    // How long after a dialog closed a loss of the focus is taken for the window manager's late answer.
    static constexpr qint64 kLateNoticeMs = 2000;
    // How long the desktop is given to hand the focus to some window before it is handed back.
    static constexpr int kSettleMs = 250;

    QHash<QObject*, QPointer<QWidget>> openers_;
    // The dialog closed last and the window it handed the focus back to (for a late notice).
    QPointer<QWidget> lastClosed_;
    QPointer<QWidget> lastOpener_;
    QElapsedTimer lastClosedAt_;
    // A window was shown after the last dialog closed.
    bool shownSinceClose_ = false;
};
