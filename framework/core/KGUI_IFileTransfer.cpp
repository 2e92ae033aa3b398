/*
 * Shares one file transfer service; callers of Current hold their own reference, so a replacement
 * cannot destroy it mid-upload.
 */
#include "framework/core/KGUI_IFileTransfer.h"

namespace {
std::shared_ptr<KGUI_IFileTransfer>& installed()
{
    static std::shared_ptr<KGUI_IFileTransfer> service;
    return service;
}
}  // namespace

std::shared_ptr<KGUI_IFileTransfer> KGUI_IFileTransfer::Current() { return installed(); }
void KGUI_IFileTransfer::Install(const std::shared_ptr<KGUI_IFileTransfer>& service) { installed() = service; }
