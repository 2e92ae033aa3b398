// The tips window frmHelp as the command road and the idle routine reach it. The help tips install
// the implementation; until then no tips window appears.
#pragma once

#include <memory>

class KGUI_ITipsWindow {
public:
    virtual ~KGUI_ITipsWindow() = default;
    // Loads the tips window when it is not loaded (a loaded window stays).
    virtual void Load() = 0;
    // Shows the active window's tips at once, loading the window when needed.
    virtual void Refresh() = 0;
    // Moves the window to the bottom right corner of the main window.
    virtual void Reposition() = 0;

    static std::shared_ptr<KGUI_ITipsWindow> Current();
    static void Install(const std::shared_ptr<KGUI_ITipsWindow>& service);
};
