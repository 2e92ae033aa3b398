// Registration and installation of the control objects, the parameter prompting, the login dialog
// and the window helpers' window-layer parts. The framework library's registration entry calls
// Register; the desktop (or a test) calls InstallServices once a widget application exists.
#pragma once

namespace rt {
class ComponentRegistry;
}

class KGUI_ControlsSetup {
public:
    // "Orvo2.KGUI_CtlObjGeneral" and "Orvo2.KGUI_CtlObjSherCombo" (prefix: the library's name).
    static void Register(rt::ComponentRegistry& registry, const char* libraryName = "Orvo2");
    // The prompting service and the session's reference-folder step; with a widget application also
    // the login dialog and the window layer's parts (KGUI_ViewWidgets::Install).
    static void InstallServices();
};
