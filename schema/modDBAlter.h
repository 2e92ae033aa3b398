// The schema implementation run: makes the physical database agree with the system tables that
// describe it (ZuRez_dbObjects, ZuRez_dbObjects_Fields, ZuRez_Fields). Drops the objects marked
// deleted, creates missing tables, adds, alters and drops columns, and keeps each table's primary key,
// unique keys and the indexes on changed columns in line with the object's unique keys. Every
// statement is logged ("EXEC: ") between "BEGINNING ALTERING " and "FINISHED ALTERING " of its table.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

class modDBAlter {
public:
    // The body of ImplementDB: rebuilds the dictionary and the object registry from the system tables,
    // runs the variant of the database kind ("ACCESS" or "SQLSRV"; any other kind changes nothing) and rebuilds the
    // registry again. Raises every failure to its caller.
    static void ImplementSchema();
    // The field's definition from its ZuRez_Fields row; nothing when there is no such row.
    static QX_FieldPtr LoadFieldDefinition(const QString& fieldName);
    // The run on a database file, the back end of the session's linked tables, opened as a second
    // connection. Each table's statements run in one transaction there: a failing statement rolls
    // that table back and raises 18907.
    static void ImplementAccess();
    // The run on a SQL Server database (see ImplementServer).
    static void ImplementServer();
    // Installs the schema implementation and the reverse engineering as the entry's bodies.
    static void Install();
};
