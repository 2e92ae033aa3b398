// The last steps of the older configuration path: the maintenance menus of the fields whose list of
// values is a table ("Maint_" + field under "Menu_MF" with its editor row), the removal of the
// maintenance menus of fields that lost such a list, the place of the parent entry "MF", and the
// review of the registered views' field lists. All on the run's database.
#pragma once

#include <QString>

class LegacyRun;

class LegacyMenusPass {
public:
    static void Run(LegacyRun& run);
    // Adds the field's entry and its editor row, each unless a row of its name is there already (that
    // row is left as it is). A field without a caption ends the run.
    static void AddEntry(LegacyRun& run, const QString& field);
    static void RemoveEntry(LegacyRun& run, const QString& field);
    // "MF" under "Menu_Setup" while "Menu_MF" has entries, else under "Menu_None".
    static void PlaceParent(LegacyRun& run);
    // Every registered view's field list: the columns it delivers that the dictionary knows. A view
    // that fails is reported to the engine's error collection and skipped.
    static void ReviewViews(LegacyRun& run);
    static QString DictionaryFieldsOf(LegacyRun& run, const QString& view);
};
