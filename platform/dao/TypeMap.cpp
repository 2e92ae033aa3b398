/*
 * Translates column types by way of the type codes: a declared name or an ODBC type is read into a
 * code and a size, and a code is turned back into a declared name. fromDeclared trims and
 * upper-cases the name, then tries mostly exact names before looser fragments, so the order of its
 * tests decides the result. Both readers take the size from defaultSize, except for dbText, which
 * returns early with a size of its own.
 */
#include "platform/dao/TypeMap.h"
#include "platform/dao/DaoConstants.h"
#include <QByteArray>
#include <cstring>
#include <sqlext.h>

namespace dao {

namespace {

bool contains(const QByteArray& s, const char* part) { return s.contains(part); }

}  // namespace

ColumnType TypeMap::fromDeclared(const QString& declared) { return fromDeclared(declared.toUtf8().constData()); }

ColumnType TypeMap::fromDeclared(const char* declared)
{
    ColumnType ct;
    if (!declared || !*declared)
        return ct;
    QByteArray d = QByteArray(declared).trimmed().toUpper();
    // The size in brackets: "TEXT(50)", "VARCHAR (255)", "DECIMAL(19,4)".
    int size = -1;
    // "DECIMAL(19,4)" leaves the name "DECIMAL" and the size 19; what follows the comma is
    // dropped. Without a closing bracket the rest of the text is taken, and a size that is not a
    // number stays -1.
    const int open = d.indexOf('(');
    if (open >= 0) {
        const int close = d.indexOf(')', open);
        QByteArray inner = d.mid(open + 1, (close < 0 ? d.size() : close) - open - 1);
        const int comma = inner.indexOf(',');
        if (comma >= 0)
            inner.truncate(comma);
        bool ok = false;
        const int n = inner.trimmed().toInt(&ok);
        if (ok)
            size = n;
        d = d.left(open).trimmed();
    }
    // Tested as a fragment because the word can follow others, as in "INTEGER PRIMARY KEY
    // AUTOINCREMENT". The INT test further down would also match that text, but would leave the
    // flag unset.
    if (contains(d, "AUTOINCREMENT") || d == "COUNTER") {
        ct.autoIncrement = true;
        ct.type = dbLong;
    } else if (d == "BOOLEAN" || d == "BOOL" || d == "BIT" || d == "YESNO" || d == "LOGICAL" || d == "LOGICAL1") {
        ct.type = dbBoolean;
    } else if (d == "TINYINT" || d == "BYTE" || d == "INTEGER1") {
        ct.type = dbByte;
    } else if (d == "SMALLINT" || d == "SHORT" || d == "INTEGER2") {
        ct.type = dbInteger;
    } else if (d == "BIGINT" || d == "INTEGER8") {
        ct.type = dbBigInt;
    } else if (d == "CURRENCY" || d == "MONEY" || d == "SMALLMONEY") {
        ct.type = dbCurrency;
    } else if (d == "REAL" || d == "SINGLE" || d == "FLOAT4" || d == "IEEESINGLE") {
        ct.type = dbSingle;
    } else if (d == "DATETIME" || d == "DATE" || d == "SMALLDATETIME" || d == "DATETIME2") {
        ct.type = dbDate;
    } else if (d == "TIME") {
        ct.type = dbTime;
    } else if (d == "TIMESTAMP") {
        ct.type = dbDateTime;
    } else if (d == "GUID" || d == "UNIQUEIDENTIFIER") {
        ct.type = dbGUID;
    } else if (d == "LONGTEXT" || d == "MEMO" || d == "NOTE" || d == "LONGCHAR" || d == "NTEXT" || d == "CLOB"
               || (d == "TEXT" && size < 0)) {
        // A bare "TEXT" is a memo, while "TEXT(50)" has a size and goes on to the next branch.
        // LONGCHAR and LONGTEXT must be matched here, before the CHAR and TEXT fragments can take
        // them.
        ct.type = dbMemo;
    } else if (contains(d, "CHAR") || contains(d, "TEXT") || d == "STRING" || d == "ALPHANUMERIC") {
        // VARCHAR(n), CHAR(n), NVARCHAR(n), TEXT(n); without a size the old engine's largest text.
        ct.type = dbText;
        // A size of 0 counts as none, so "TEXT(0)" gives 255. The early return keeps defaultSize
        // from replacing the size with 50.
        ct.size = size > 0 ? size : 255;
        return ct;
    } else if (contains(d, "BLOB") || contains(d, "BINARY") || d == "IMAGE" || d == "OLEOBJECT" || d == "GENERAL") {
        ct.type = dbLongBinary;
    } else if (contains(d, "INT") || d == "LONG") {
        // The exact tests above have already taken TINYINT, SMALLINT and BIGINT, so "INTEGER" or
        // "MEDIUMINT" is what reaches the INT fragment.
        ct.type = dbLong;
    } else if (contains(d, "DOUB") || contains(d, "FLOA") || contains(d, "REAL") || contains(d, "NUM")
               || contains(d, "DEC") || d == "NUMBER") {
        ct.type = dbDouble;
    } else {
        ct.type = dbDouble;  // SQLite gives any other declared type numeric affinity
    }
    ct.size = defaultSize(ct.type);
    return ct;
}

QString TypeMap::declaredFor(int type, int size)
{
    switch (type) {
    case dbBoolean: return QStringLiteral("BOOLEAN");
    case dbByte: return QStringLiteral("TINYINT");
    case dbInteger: return QStringLiteral("SMALLINT");
    case dbLong: return QStringLiteral("INTEGER");
    case dbCurrency: return QStringLiteral("CURRENCY");
    case dbSingle: return QStringLiteral("REAL");
    case dbDouble: return QStringLiteral("DOUBLE");
    case dbDate: return QStringLiteral("DATETIME");
    case dbTime: return QStringLiteral("TIME");
    case dbDateTime: return QStringLiteral("TIMESTAMP");
    // The size is written even when none is given, since a bare TEXT would read back as dbMemo:
    // size 0 gives "TEXT(50)", which returns as dbText and 50.
    case dbText: return QStringLiteral("TEXT(%1)").arg(size > 0 ? size : 50);
    case dbBinary:
    // dbBinary shares this name, so fromDeclared reads it back as dbLongBinary.
    case dbLongBinary: return QStringLiteral("BLOB");
    case dbMemo: return QStringLiteral("LONGTEXT");
    case dbGUID: return QStringLiteral("GUID");
    case dbBigInt: return QStringLiteral("BIGINT");
    default: return QStringLiteral("DOUBLE");
    }
}

int TypeMap::defaultSize(int type)
{
    switch (type) {
    case dbBoolean: return 1;
    case dbByte: return 1;
    case dbInteger: return 2;
    case dbLong: return 4;
    case dbCurrency: return 8;
    case dbSingle: return 4;
    case dbDouble: return 8;
    case dbDate:
    case dbTime:
    case dbDateTime: return 8;
    case dbText: return 50;
    case dbGUID: return 16;
    case dbBigInt: return 8;
    // Memo and binary columns have no fixed size; unknown codes end here too.
    default: return 0;
    }
}

ColumnType TypeMap::fromOdbc(int sqlType, long long columnSize)
{
    ColumnType ct;
    switch (sqlType) {
    case SQL_BIT: ct.type = dbBoolean; break;
    case SQL_TINYINT: ct.type = dbByte; break;
    case SQL_SMALLINT: ct.type = dbInteger; break;
    case SQL_INTEGER: ct.type = dbLong; break;
    case SQL_BIGINT: ct.type = dbBigInt; break;
    case SQL_REAL: ct.type = dbSingle; break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC: ct.type = dbDouble; break;
    // ODBC 2 and ODBC 3 use different codes for dates and times, so both sets are listed. A
    // timestamp gives dbDate here, whereas a declared "TIMESTAMP" gives dbDateTime.
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP: ct.type = dbDate; break;
    case SQL_TYPE_TIME:
    case SQL_TIME: ct.type = dbTime; break;
    case SQL_GUID: ct.type = dbGUID; break;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_LONGVARCHAR:  // some drivers call every declared text long, with its size
    case SQL_WLONGVARCHAR:
        // A width of 255 gives dbText with size 255; a width of 256, or one reported as 0, gives
        // dbMemo with size 0.
        if (columnSize > 0 && columnSize <= 255) {
            ct.type = dbText;
            ct.size = int(columnSize);
            return ct;
        }
        ct.type = dbMemo;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: ct.type = dbLongBinary; break;
    // Returns at once, because defaultSize would turn the 255 into 50.
    default: ct.type = dbText; ct.size = 255; return ct;
    }
    ct.size = defaultSize(ct.type);
    return ct;
}

}  // namespace dao
