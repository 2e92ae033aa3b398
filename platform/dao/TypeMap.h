// Column types both ways: SQLite declared type names and ODBC SQL types to the type codes, and the
// declared type this layer writes for a type code. The written names read back to the same code and
// give SQLite the right affinity (text columns TEXT, numbers NUMERIC/INTEGER/REAL, dates as text).
#pragma once

#include <QString>

namespace dao {

struct ColumnType {
    int type = 0;          // type code; 0 when the declared type says nothing (an expression)
    int size = 0;          // defined size: characters of a text column, bytes of the others
    bool autoIncrement = false;
};

class TypeMap {
public:
    // "TEXT(50)" gives 10 and 50, "BOOLEAN" 1, "LONGTEXT" 12, "" 0.
    static ColumnType fromDeclared(const QString& declared);
    static ColumnType fromDeclared(const char* declared);
    // The declared type written for a code: "BOOLEAN", "SMALLINT", "INTEGER", "CURRENCY", "REAL",
    // "DOUBLE", "DATETIME", "TEXT(n)", "BLOB", "LONGTEXT", "TIME", "TIMESTAMP", ...
    static QString declaredFor(int type, int size);
    // The size a field of the code has when none is given (text 50, memo 0, long 4, ...).
    static int defaultSize(int type);
    // An ODBC SQL type (SQL_INTEGER, SQL_WVARCHAR, ...) and its column size.
    static ColumnType fromOdbc(int sqlType, long long columnSize);
    // True for the codes whose values are dates or times.
    static bool isDateType(int type) { return type == 8 || type == 22 || type == 23 || type == 25; }
    static bool isTextType(int type) { return type == 10 || type == 12 || type == 18; }
};

}  // namespace dao
