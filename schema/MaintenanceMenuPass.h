// The maintenance menus of a current configuration run: every field whose list of values is a table
// of its own gets an entry "Maint_" + field under "Menu_MF", which edits that table in a list window,
// with its editor row "Sub1_Maint_" + field; the entries of fields that lost such a list go, and the
// parent entry "MF" is placed under "Menu_Setup" while it has entries, else under "Menu_None".
#pragma once

#include <QString>

class ConfigureRun;

class MaintenanceMenuPass {
public:
    static void Run(ConfigureRun& run);
    // Adds the two rows of the field unless its entry exists (an existing entry is left as it is).
    static void AddEntry(const QString& field);
    // Deletes the field's entry and editor row.
    static void RemoveEntry(const QString& field);
    // Moves "MF" under "Menu_Setup" when "Menu_MF" has rows, else under "Menu_None".
    static void PlaceParent();
};
