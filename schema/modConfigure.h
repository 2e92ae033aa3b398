// The current configuration path and the helpers both configuration paths share: the record of the
// system objects a run added or removed, the geographic field names, the expansion of list
// placeholders in templates, the list mode of a designed field and the name collections the
// record is computed from.
#pragma once

#include "platform/runtime/Collection.h"
#include <QString>
#include <functional>
#include <memory>

class ConfigureRun;
namespace dao {
class Database;
class Recordset;
}  // namespace dao

class modConfigure {
public:
    // ---- Helpers ----
    // Records each name under the module in ZuRez_Modules_Objects; a failing name is logged and skipped.
    static void AddModuleObjects(const rt::CollectionPtr& names, int module);
    // Removes each name's row of the module from ZuRez_Modules_Objects; failures are logged and skipped.
    static void RemoveModuleObjects(const rt::CollectionPtr& names, int module);
    // "City", "Locality", "Region", "State", "Country", "Area", "CPostCode", "ZipCode", keyed by themselves.
    static rt::CollectionPtr GeoFieldList();
    // Replaces the placeholder (any case) by the list; a blank list first takes one neighbouring comma
    // with it ("P," then ", P" then ",P").
    static QString ExpandTemplateList(const QString& templateText, const QString& placeholder, const rt::Variant& list);
    // The list mode of the current designer row: hasList (true 1, else 0), replaced by LovType when the
    // row has that column (Null 0, rounded to a whole number).
    static int ListOfValuesMode(const dao::Recordset& row);
    // Adds the first column of each row of the statement to the names, keyed by itself; a name already
    // there or a Null is skipped. A statement that cannot be opened raises.
    static void CollectNames(const QString& sql, const rt::CollectionPtr& names);
    // The names in ZuRez_Fields, ZuRez_DBObjects, ZuRez_QueryRules, ZuRez_Commands and ZuRez_Menus, once each.
    static rt::CollectionPtr SystemObjectNames();
    // The items of a, in a's order, whose text is no key of b (without regard to case).
    static rt::CollectionPtr NamesNotIn(const rt::CollectionPtr& a, const rt::CollectionPtr& b);
    // Compares the system object names now with those before the run and records what appeared and
    // what vanished under the module. Failures are logged; when the names cannot be read now, nothing
    // is recorded or removed.
    static void UpdateModuleObjects(const rt::CollectionPtr& before, int module);

    // ---- The current configuration path ----
    // The run: designer check, target database, reverse engineering, the snapshot of the system
    // objects, field dictionary pass, schema implementation, list-object pass, then the later phases.
    static void ConfigureCurrent();
    // Refuses a designer that the run cannot apply, before anything is written: 19891 a text field
    // longer than 255 on a database file, 19892 a field still named NewField0 to NewField9, 19893 an
    // entity or field name refused by CheckDesignerName or looking like another. Then
    // ComposeDesignerNames.
    static void CheckDesigner();
    // Raises 19893 from source for an entity or field name the designer gives that the one rule of a
    // given name refuses (DB_Object::nameFault, the name read composed, as the field editor reads it:
    // letters of any script with their marks, digits, "_", "$", "#" and inner blanks, at most
    // SqlNames::MaxNameLength characters), its text saying whether for its length or its characters.
    static void CheckDesignerName(const QString& name, const QString& source);
    // A designed field whose name fits only composed (written with combining marks by another program,
    // longer than a name as it is spelt) takes the composed spelling, the one the field editor keeps,
    // before anything is applied: the dictionary and the columns could not hold it as spelt. A table
    // holding a column of that spelling keeps it, and the name is refused for its length (19893).
    static void ComposeDesignerNames(const std::shared_ptr<dao::Database>& db, const QString& source);
    // The database the list objects' index statements run on (see ConfigureRun::targetDatabase).
    // Database files: 19899 "Cannot find table SetEntities!" when the session has no linked SetEntities.
    static std::shared_ptr<dao::Database> OpenTargetDatabase();
    // The connect text the back end is opened with: ";" and the command string from its "pwd=" (any
    // case) on, or empty. It is never logged.
    static QString BackEndConnect(const QString& commandString);

    // The later phases of the run (categories and templates, maintenance menus, view review, module
    // objects). Each runs its pass (CategoriesPass, MaintenanceMenuPass, ViewReviewPass,
    // UpdateModuleObjects under the engine's module) unless an entry is installed in its place; an
    // empty entry restores the pass.
    using Phase = std::function<void(ConfigureRun&)>;
    static void setCategoriesPhase(Phase phase);
    static void setMaintenanceMenusPhase(Phase phase);
    static void setViewReviewPhase(Phase phase);
    static void setModuleObjectsPhase(Phase phase);
    // Installs the current configuration path as the entry's body.
    static void Install();

    // Runs a step whose failure the run continues past: the failure is written to the log as one line
    // naming the step. True when the step went through.
    static bool IgnoringFailure(const QString& step, const std::function<void()>& body);
    // A value as a text literal of the current dialect.
    static QString Literal(const QString& text);
};
