// The windows of the framework and the application inside the main window's document area, all put
// there the same way: a child window that lives as long as its form (it goes when the form goes), and
// that comes in front of the other windows and becomes the active one whenever it is shown. Each
// window keeps the state it was given (maximised, normal, minimised) whichever window is the active
// one; a window shown for the first time while the window the user works in is maximised comes
// maximised, and minimising the window in front makes the one used before it the active one.
// Ctrl+F4 closes the active child window, as a click on its close box does; Ctrl+Tab and Ctrl+F6 go
// to the next window (MdiSwitchKeys).
#pragma once

#include <QList>

class QMdiArea;
class QMdiSubWindow;
class QObject;
class QWidget;

class MdiChildWindow {
public:
    // The document area of a main window (the object itself when it is one, else its child area);
    // nothing without one.
    static QMdiArea* AreaOf(QObject* mainWindow);
    // Puts form into the area as a child window and returns it; the caller shows it. Whenever it is
    // shown it comes in front and becomes the active one; it goes when the form goes.
    static QMdiSubWindow* Add(QMdiArea* area, QWidget* form);
    // Brings a child window in front of the others and makes it the active one.
    static void ShowInFront(QMdiSubWindow* sub);
    // The child windows the user can choose, in the order the Window menu lists them: as they were made,
    // those shown or minimised.
    static QList<QMdiSubWindow*> Listed(QMdiArea* area);
    // The window the user chose (from the Window menu, or by the keys that switch windows): restored
    // when minimised, then in front and the active one.
    static void Choose(QMdiSubWindow* sub);
    // Gives the focus to the window in front of the area (the one last put there, else the active
    // one); false when the area shows none.
    static bool FocusFront(QMdiArea* area);
    // Whether the window that holds `inside` is going or gone: its child window hidden (closed), or
    // its form closed while the child window is not minimised; for a window outside an area, that
    // window hidden. What was typed into a window being cancelled is not checked any more.
    static bool Closing(const QWidget* inside);
    // Hides a child window; the visible one active most recently before it becomes the active one,
    // as the window a hidden form leaves behind.
    static void HideBehind(QMdiSubWindow* sub);
};
