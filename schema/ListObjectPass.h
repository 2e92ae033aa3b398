// The second pass of a current configuration run, after the schema implementation: every entity field
// with a list of values (list mode 1 or 2) gets its list object "Q_ListOf_" + field of the right kind
// (a view of the distinct values in use, or a table filled once from them), an index on the column it
// is built from, and its registration as an object with a query rule.
#pragma once

#include <QString>

class ConfigureRun;
namespace dao {
class Recordset;
}

class ListObjectPass {
public:
    // Raises 19899 "Table E does not exist!" for an entity the data engine has no object of, and the
    // failure to read a designer field's dictionary row; failures while building one list object are
    // logged and the pass goes on.
    static void Run(ConfigureRun& run);
    // The list object of one designer field of entity E with list mode 1 or 2.
    static void BuildListObject(ConfigureRun& run, const QString& entity, const QString& field, int mode);
    // The statement that the list object reads: the distinct values of the column, ordered on
    // database files.
    static QString ListQuerySql(const QString& entity, const QString& field);
};
