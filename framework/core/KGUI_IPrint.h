// The print layer's services of modPrint that the framework calls. The reporting subsystem installs
// the implementation; without one there is nothing to recompute.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <memory>

class KGUI_IPrint {
public:
    virtual ~KGUI_IPrint() = default;
    // Recomputes the printable page width and every open window's print borders; failures ignored.
    virtual void UpdatePrintBorders() = 0;
    // Prints the pages of a window (the user picks pages when it has more than one); preview shows
    // the print preview instead.
    virtual void PrintFormPages(const KGUI_WindowPtr& window, bool preview) = 0;

    static std::shared_ptr<KGUI_IPrint> Current();
    static void Install(const std::shared_ptr<KGUI_IPrint>& print);
};
