// The menus built from the menu table (modCommands.ResetMenus, LoadMenuRecordSet) as the start-up and
// the command road reach them. The menu builder installs the implementation.
#pragma once

#include <memory>

class KGUI_IMenus {
public:
    virtual ~KGUI_IMenus() = default;
    // Back to the menus of the state without a database.
    virtual void ResetMenus() = 0;
    // Reads the menu rows again and publishes them as "MenuRecordSet".
    virtual void LoadMenuRecordSet() = 0;

    static std::shared_ptr<KGUI_IMenus> Current();
    static void Install(const std::shared_ptr<KGUI_IMenus>& service);
};
