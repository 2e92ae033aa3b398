/*
 * Keeps the installed print service in one slot that Install overwrites; null clears it again.
 */
#include "framework/core/KGUI_IPrint.h"

namespace {
std::shared_ptr<KGUI_IPrint>& installed()
{
    static std::shared_ptr<KGUI_IPrint> print;
    return print;
}
}  // namespace

std::shared_ptr<KGUI_IPrint> KGUI_IPrint::Current() { return installed(); }
void KGUI_IPrint::Install(const std::shared_ptr<KGUI_IPrint>& print) { installed() = print; }
