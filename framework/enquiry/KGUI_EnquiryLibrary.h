// The enquiry road's part of the framework library's registration: its public classes by identifier
// ("Orvo2.KGUI_FormHandler") and the installation of the road (KGUI_IEnquiryRoad) with the window
// helpers it uses on the screen. The library's registration entry is to call both.
#pragma once

namespace rt {
class ComponentRegistry;
}

namespace KGUI_EnquiryLibrary {

void RegisterClasses(rt::ComponentRegistry& registry);
// Makes GetRecordSet the list views' record-set opener, and installs the enquiry road unless a road is
// installed already.
void Install();

}  // namespace KGUI_EnquiryLibrary
