/*
 * Keeps the installed menu service; Current gives null until Install has run, so callers test it.
 */
#include "framework/core/KGUI_IMenus.h"

namespace {
std::shared_ptr<KGUI_IMenus>& installed()
{
    static std::shared_ptr<KGUI_IMenus> service;
    return service;
}
}  // namespace

std::shared_ptr<KGUI_IMenus> KGUI_IMenus::Current() { return installed(); }
void KGUI_IMenus::Install(const std::shared_ptr<KGUI_IMenus>& service) { installed() = service; }
