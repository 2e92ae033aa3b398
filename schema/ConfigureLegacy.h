// The older configuration path, for databases of structure version 206 or less: it changes the
// physical tables itself through the table definitions of the database layer (columns added, text
// columns resized, list indexes made, undesigned columns dropped), writes each designed field's
// dictionary row and list object in the same pass over the entities (LegacyFieldRow), then brings the
// categories, field lists, templates and menus in line (LegacyTemplatesPass, LegacyMenusPass), and
// after a complete run asks the framework to re-open the database.
#pragma once

#include <QString>
#include <functional>

class LegacyRun;
namespace rt {
class Variant;
}
namespace dao {
class Recordset;
class TableDef;
}  // namespace dao

class ConfigureLegacy {
public:
    // The whole run. Raises 19891, 19892, 19893 (designer refused, nothing changed), 19899 (no
    // SetEntities link, an entity without a database object) and every database error outside the
    // places that continue past theirs; a column that cannot be created is reported to the engine's
    // error collection and the run closes without the remaining entities and without the re-open.
    static void Run();
    // Refuses a designer the run cannot apply, before anything is written: 19891 a text field longer
    // than 255 (on every kind of database), 19892 a field still named NewField0 to NewField9, 19893 an
    // entity or field name the data engine cannot carry (SqlNames::IsValidName; names are quoted in
    // statements where they are no plain identifiers).
    static void Validate();
    // Columns, indexes, dictionary rows and list objects of one entity's designed fields, then the
    // columns no longer designed. False when a column could not be created (already reported).
    static bool ProcessEntity(LegacyRun& run, const QString& entity);
    // Drops the entity's columns that no designer row of it describes (keys, names, the entity's own
    // column and system columns stay), with their indexes; a column no entity describes loses its list
    // object and dictionary row too, and its maintenance menus are marked to go.
    static void DropUndesignedColumns(LegacyRun& run, const QString& entity, dao::TableDef& table);
    // The snapshot after, the module objects, and the re-open of a complete run; never fails.
    static void Close(LegacyRun& run);

    // The column type a designer type code is created with: the text subtypes 81, 82 and 91 as text
    // (10), a time (22) as a date (8), any other code as it is.
    static int ColumnType(int designerType);
    // The first value of "SELECT field FROM table WHERE condition" on the run's database (Null when
    // there is no row).
    static rt::Variant Lookup(const LegacyRun& run, const QString& field, const QString& table, const QString& condition);
    // Runs a step whose failure the run continues past: the failure is logged naming the step.
    static bool Ignoring(const QString& step, const std::function<void()>& body);
    // A text as a literal of the current dialect.
    static QString Literal(const QString& text);

    // Installs the run as the engine's older configuration path.
    static void Install();
};
