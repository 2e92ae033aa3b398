// The definition statements a server connection runs for the table definitions above it: adding and
// dropping a column, creating and dropping an index, written in the server's own dialect. Names are
// always quoted (brackets on SQL Server, double quotes elsewhere, the quote character doubled inside a
// name), so a name never changes what a statement does.
#pragma once

#include "platform/dao/Backend.h"
#include <QString>

namespace dao {

class OdbcDdl {
public:
    enum class Dialect { SqlServer, Oracle, Standard };

    // The dialect of a server by the name it gives itself (SQL_DBMS_NAME): "Microsoft SQL Server",
    // "Oracle", anything else the standard form.
    static Dialect dialectOf(const QString& dbmsName);
    static QString quoteName(Dialect dialect, const QString& name);
    // The column type written for a type code and size (a text column without a size has 50
    // characters). Raises 3259 "Invalid field data type." for a code the dialect has no type of.
    static QString columnType(Dialect dialect, int type, int size);
    // "ALTER TABLE ... ADD ..." with the column's type, its null option and a default that is a number
    // or a quoted text (any other default raises 3251: it would be an expression of the old engine).
    static QString addColumn(Dialect dialect, const QString& table, const ColumnInfo& column);
    static QString dropColumn(Dialect dialect, const QString& table, const QString& column);
    // CREATE [UNIQUE] INDEX, or the primary key as a table constraint.
    static QString createIndex(Dialect dialect, const QString& table, const IndexInfo& index);
    // DROP INDEX in the dialect's form, or dropping the primary key's constraint.
    static QString dropIndex(Dialect dialect, const QString& table, const QString& index, bool primary);
};

}  // namespace dao
