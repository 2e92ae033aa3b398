/*
 * Holds the one prompting service, which Install replaces and Current hands out as a shared
 * pointer, possibly null.
 */
#include "framework/core/KGUI_IParamPrompting.h"

namespace {
std::shared_ptr<KGUI_IParamPrompting>& installed()
{
    static std::shared_ptr<KGUI_IParamPrompting> service;
    return service;
}
}  // namespace

std::shared_ptr<KGUI_IParamPrompting> KGUI_IParamPrompting::Current() { return installed(); }
void KGUI_IParamPrompting::Install(const std::shared_ptr<KGUI_IParamPrompting>& service) { installed() = service; }
