/*
 * Keeps the steps of opening a database session in one shared object, built on first use. Its
 * constructor runs reset, and a later reset replaces what a part has installed since.
 */
#include "framework/core/SessionHooks.h"
#include "framework/core/KGUI_IMenus.h"
#include "framework/core/KGUI_IQryLists.h"
#include "framework/core/KGUI_ISelections.h"
#include "framework/core/ProgramFileUpdater.h"

SessionHooks& SessionHooks::instance()
{
    static SessionHooks hooks;
    return hooks;
}

void SessionHooks::reset()
{
    CheckUpdates = [] { ProgramFileUpdater::CheckUpdates(); };
    ClearFieldListCache = [] {
        if (const auto lists = KGUI_IQryLists::Current())
            lists->ResetCache();
        // The completion setting belongs to the database just opened.
        if (const auto selections = KGUI_ISelections::Current())
            selections->ResetMode();
    };
    BuildMenus = [] {
        if (const auto menus = KGUI_IMenus::Current())
            menus->LoadMenuRecordSet();
    };
    // Empty functions rather than unset ones, because calling an unset std::function throws.
    GetFileRefArea = [] {};
    LoadCodeTables = [] {};
    ResetCodeTables = [] {};
}
