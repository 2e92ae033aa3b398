/*
 * Holds the installed tips window service in a function-local static; callers of Current must
 * expect null before Install.
 */
#include "framework/core/KGUI_ITipsWindow.h"

namespace {
std::shared_ptr<KGUI_ITipsWindow>& installed()
{
    static std::shared_ptr<KGUI_ITipsWindow> service;
    return service;
}
}  // namespace

std::shared_ptr<KGUI_ITipsWindow> KGUI_ITipsWindow::Current() { return installed(); }
void KGUI_ITipsWindow::Install(const std::shared_ptr<KGUI_ITipsWindow>& service) { installed() = service; }
