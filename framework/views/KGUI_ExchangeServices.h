// Installs the framework's exchange and help services where none is installed yet: the field tips,
// the tips window, the enquiry files with their save options dialog, and the copy options dialog of
// list copies.
#pragma once

namespace KGUI_ExchangeServices {

void Install();
// The enquiry files alone (Enquiry > Load and Save), where none is installed yet.
void InstallEnquiryFiles();

}  // namespace KGUI_ExchangeServices
