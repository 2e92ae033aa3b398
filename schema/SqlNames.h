// Names the structure engine writes into statements: the check every name from the designer tables
// and the server's catalogue passes before a statement is built, and the form a name takes in one:
// bare, or quoted when it is a reserved word of the database kind ([Date] on Jet and SQL Server,
// "Date" on Oracle).
#pragma once

#include <QString>

class SqlNames {
public:
    // The longest name the designer and the catalogue may give.
    static constexpr int MaxNameLength = 64;
    // The longest name the engine writes (names it makes add a prefix and a number to a table's).
    static constexpr int MaxWrittenLength = 128;

    // True for an ASCII letter or "_", then ASCII letters, digits and "_", at most maxLength characters.
    static bool IsValidName(const QString& name, int maxLength = MaxNameLength);
    // Raises 5 "Invalid name for a database object: " + name (what + ": " + name when what is given)
    // unless IsValidName.
    static void CheckName(const QString& name, const QString& what = QString(), int maxLength = MaxNameLength);
    // True when the name (any case) is a reserved word of the kind ("ACCESS", "SQLSRV", "ORACLE").
    static bool IsReservedWord(const QString& name, const QString& databaseKind);
    // The name as it stands in a statement of the kind: checked (at most MaxWrittenLength characters),
    // then bare, or quoted when it is a reserved word.
    static QString Written(const QString& name, const QString& databaseKind);
};
