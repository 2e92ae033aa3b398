#include "framework/core/SessionHooks.h"
#include "framework/core/KGUI_IMenus.h"
#include "framework/core/ProgramFileUpdater.h"

SessionHooks& SessionHooks::instance()
{
    static SessionHooks hooks;
    return hooks;
}

void SessionHooks::reset()
{
    CheckUpdates = [] { ProgramFileUpdater::CheckUpdates(); };
    ClearFieldListCache = [] {};
    BuildMenus = [] {
        if (const auto menus = KGUI_IMenus::Current())
            menus->LoadMenuRecordSet();
    };
    GetFileRefArea = [] {};
    LoadCodeTables = [] {};
}
