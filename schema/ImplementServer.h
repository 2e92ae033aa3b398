// The schema implementation run on a SQL Server database: drops the objects marked deleted, creates
// the missing tables and brings every other table in line with its design through ALTER TABLE
// statements (columns added, altered and dropped; keys, constraints, indexes and defaults on
// changed columns dropped and made again), logging every statement. A failing statement is reported
// through the engine's error collection with the hint to run it again from the log, and the run goes
// on. The views that use a changed table are re-compiled at the end, and the log gets a summary of
// the changes.
#pragma once

#include <QString>

class ImplementServer {
public:
    // The run; raises the errors that stop it (a table without fields, a field without a dictionary
    // row, a failing DROP TABLE or catalogue read, the user's stop).
    static void Run();

    // The statement that gives a column its default again, from the expression the server keeps
    // ("ALTER TABLE t ADD CONSTRAINT name DEFAULT expr FOR column"); empty when the expression is not
    // one bracketed expression the statement can carry.
    // The catalogue read of an existing table's columns: field, data_type, seq_no, width and
    // is_nullable, in column order.
    static QString ColumnsSql(const QString& tableName);

    static QString DefaultDDL(const QString& tableName, const QString& constraintName, const QString& column,
                              const QString& expression);
};
