/*
 * Casts the current refresh queue to its request side, null when absent.
 */
#include "framework/views/KGUI_IRefreshRequests.h"
#include "framework/core/KGUI_IRefreshQueue.h"

std::shared_ptr<KGUI_IRefreshRequests> KGUI_IRefreshRequests::Current()
{
    return std::dynamic_pointer_cast<KGUI_IRefreshRequests>(KGUI_IRefreshQueue::Current());
}
