// The dictionary row and list of values of one designed field on the older configuration path,
// written inside its pass over the entities: the field's ZuRez_Fields row copied from its designer
// row with the flags of its type, and for a field with a list of values (mode 1 a view, mode 2 a
// table) its list object "Q_ListOf_" + field, registered with the field list "AutoDetect" and a
// query rule. The run's menu-removal and table-list sets are filled on the way.
#pragma once

#include <QString>

class LegacyRun;
namespace dao {
class Recordset;
}

class LegacyFieldRow {
public:
    // rawType: the designer's type code; columnType: the code the column was created with in this run
    // (the raw code for a column that was there already); mode: the field's list mode.
    static void Write(LegacyRun& run, const QString& entity, const dao::Recordset& designer, int rawType, int columnType, int mode);
    // The list object of an entity field with list mode 1 or 2: its registration, the view or table
    // and its query rule, which is added only when the rule is not there yet.
    static void WriteValueList(LegacyRun& run, const QString& entity, const QString& field, int mode);
    // The statement of a list object: the distinct values of the column, in order.
    static QString ListQuerySql(const QString& entity, const QString& field);
};
