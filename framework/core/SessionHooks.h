// Steps of opening a database session that belong to parts built separately: program-file updates,
// the enquiry editor's field-list cache, the menus, the reference folder and the code tables. Each
// part installs its step here; until then a step does nothing (the menus step reads the menu rows
// through the menus service when one is installed; the update step is the program-file updater; the
// field-list step resets the installed field lists and auto-completion).
#pragma once

#include <functional>

class SessionHooks {
public:
    static SessionHooks& instance();

    // Applies program-file updates; 18000 (declined) and 18300 (files written, restart) end the opening.
    std::function<void()> CheckUpdates;
    // Empties the enquiry editor's cache of field lists and forgets the auto-complete setting.
    std::function<void()> ClearFieldListCache;
    // Builds the main window's menus from the menu table and publishes "MenuRecordSet".
    std::function<void()> BuildMenus;
    // Settles the reference folder of file-reference fields and publishes "FileRefArea".
    std::function<void()> GetFileRefArea;
    // Loads the code tables of coded fields.
    std::function<void()> LoadCodeTables;
    // Forgets the code tables of the previous database: each is loaded when first asked for.
    std::function<void()> ResetCodeTables;

    // Every step back to its default (tests).
    void reset();

private:
    SessionHooks() { reset(); }
};
