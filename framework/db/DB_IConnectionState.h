// What the SQL renderer and the object converter read of the database they belong to: its kind, its
// connection, the database statements run on, and the naming of its temporary objects. The database
// class implements it and hands itself (weakly) to both.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <memory>

namespace dao {
class Database;
}
class DB_KeyTables;

class DB_IConnectionState {
public:
    virtual ~DB_IConnectionState() = default;
    // "ACCESS", "SQLSRV" or "ORACLE" (compared without regard to case).
    virtual QString databaseType() const = 0;
    // Texts are written as national texts where the dialect has them.
    virtual bool isInternational() const = 0;
    // "FILE" or "ODBC".
    virtual QString connectType() const = 0;
    // For a database file ";DATABASE=" followed by the file's path.
    virtual QString connectString() const = 0;
    // Part of the names of this connection's temporary objects; empty for a database file.
    virtual QString connectionSuffix() const = 0;
    // The counter of temporary objects, increased and then given (1, 2, ...); never reset while the
    // database object lives.
    virtual long nextTempNumber() = 0;
    // The database that statements run on and that holds the temporary views and tables.
    virtual std::shared_ptr<dao::Database> workDatabase() const = 0;
    // Runs a statement that makes a view or a table on the work database, with the errors of the
    // database's statement runner.
    virtual void executeStatement(const QString& sql) = 0;
    // The same with values bound to the statement's markers ("?").
    virtual void executeBound(const QString& sql, const QVector<rt::Variant>& values) = 0;
    // The work tables that long lists of values become in conditions; nothing where a connection
    // keeps none (its conditions then name each value).
    virtual DB_KeyTables* keyTables() { return nullptr; }
};
