/*
 * Holds the enquiry road in a single slot; a later Install replaces it, and null empties it.
 */
#include "framework/core/KGUI_IEnquiryRoad.h"

namespace {
std::shared_ptr<KGUI_IEnquiryRoad>& installed()
{
    // Built on first call, so Install works even during static initialisation.
    static std::shared_ptr<KGUI_IEnquiryRoad> service;
    return service;
}
}  // namespace

std::shared_ptr<KGUI_IEnquiryRoad> KGUI_IEnquiryRoad::Current() { return installed(); }
void KGUI_IEnquiryRoad::Install(const std::shared_ptr<KGUI_IEnquiryRoad>& service) { installed() = service; }
