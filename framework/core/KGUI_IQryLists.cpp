/*
 * Holds the shared field-list service; installing another swaps the whole object, its cache
 * included.
 */
#include "framework/core/KGUI_IQryLists.h"

namespace {
std::shared_ptr<KGUI_IQryLists>& installed()
{
    static std::shared_ptr<KGUI_IQryLists> lists;
    return lists;
}
}  // namespace

std::shared_ptr<KGUI_IQryLists> KGUI_IQryLists::Current() { return installed(); }
void KGUI_IQryLists::Install(const std::shared_ptr<KGUI_IQryLists>& lists) { installed() = lists; }
