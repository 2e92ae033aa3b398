/*
 * Keeps the installed refresh queue; replacing it does not carry over requests queued in the
 * former one.
 */
#include "framework/core/KGUI_IRefreshQueue.h"

namespace {
std::shared_ptr<KGUI_IRefreshQueue>& installed()
{
    static std::shared_ptr<KGUI_IRefreshQueue> service;
    return service;
}
}  // namespace

std::shared_ptr<KGUI_IRefreshQueue> KGUI_IRefreshQueue::Current() { return installed(); }
void KGUI_IRefreshQueue::Install(const std::shared_ptr<KGUI_IRefreshQueue>& service) { installed() = service; }
