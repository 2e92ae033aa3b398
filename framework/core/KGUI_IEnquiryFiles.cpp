/*
 * Keeps one shared enquiry-file service; Current returns null before the first Install, so callers
 * check it.
 */
#include "framework/core/KGUI_IEnquiryFiles.h"

namespace {
std::shared_ptr<KGUI_IEnquiryFiles>& installed()
{
    static std::shared_ptr<KGUI_IEnquiryFiles> service;
    return service;
}
}  // namespace

std::shared_ptr<KGUI_IEnquiryFiles> KGUI_IEnquiryFiles::Current() { return installed(); }
void KGUI_IEnquiryFiles::Install(const std::shared_ptr<KGUI_IEnquiryFiles>& service) { installed() = service; }
