#include "framework/core/FrameworkHooks.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "platform/zant_gui/KGUI_Interface.h"

FrameworkHooks& FrameworkHooks::instance()
{
    static FrameworkHooks hooks;
    return hooks;
}

void FrameworkHooks::reset()
{
    CloseSession = [] {};
    OpenSession = [](const QString&) {};
    ResetMenus = [] {};
    SetMainCaption = [] {
        if (auto main = KGUI_Interface::instance().MainWindow())
            main->setCaption(FrameworkState::instance().AppTitle);
    };
    UpdateStandardMenus = [] {};
    SetMenuHandlers = [](const KGUI_WindowPtr& main) { KGUI_Application::SetMenuHandlers(main); };
    Idle = [] {};
    ExecDelayedCommand = [] {};
    Execute = [](const QString&, const QString&) { return false; };
    Assess = [](const QString&, const QString&) { return 0; };
    MakeRecordEditor = [](const QString&) { return rt::ObjectPtr(); };
}
