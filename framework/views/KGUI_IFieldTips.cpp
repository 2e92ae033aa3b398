/*
 * Keeps one shared tips implementation for the whole process; installing another, or a null
 * pointer, replaces it.
 */
#include "framework/views/KGUI_IFieldTips.h"

namespace {
std::shared_ptr<KGUI_IFieldTips>& installed()
{
    static std::shared_ptr<KGUI_IFieldTips> tips;
    return tips;
}
}  // namespace

std::shared_ptr<KGUI_IFieldTips> KGUI_IFieldTips::Current() { return installed(); }
void KGUI_IFieldTips::Install(const std::shared_ptr<KGUI_IFieldTips>& tips) { installed() = tips; }
