/*
 * Keeps the installed auto-completion service in one function-local static; Current gives null as
 * long as nothing has been installed.
 */
#include "framework/core/KGUI_ISelections.h"

namespace {
std::shared_ptr<KGUI_ISelections>& installed()
{
    static std::shared_ptr<KGUI_ISelections> selections;
    return selections;
}
}  // namespace

std::shared_ptr<KGUI_ISelections> KGUI_ISelections::Current() { return installed(); }
void KGUI_ISelections::Install(const std::shared_ptr<KGUI_ISelections>& selections) { installed() = selections; }
