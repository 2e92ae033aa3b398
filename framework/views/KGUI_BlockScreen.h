// The screen blocker: while an object of this class lives, the active window and its active control
// show the hourglass; releasing it puts back the pointer the window had. Create one on the stack (or
// hold it) around work that keeps the user waiting. Without an active window it does nothing.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <functional>

class KGUI_BlockScreen {
public:
    KGUI_BlockScreen();
    ~KGUI_BlockScreen();
    KGUI_BlockScreen(const KGUI_BlockScreen&) = delete;
    KGUI_BlockScreen& operator=(const KGUI_BlockScreen&) = delete;

    // The active control of a window as a handle whose pointer can be set; the window layer installs
    // it (nothing: no control).
    using ControlFinder = std::function<KGUI_WindowPtr(const KGUI_WindowPtr& window)>;
    static void setControlFinder(ControlFinder finder);

private:
    KGUI_WindowPtr window_;
    KGUI_WindowPtr control_;
    int pointer_ = KGUI_Window::vbDefault;
};
