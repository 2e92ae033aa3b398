/*
 * Writes the ALTER TABLE, CREATE INDEX and DROP INDEX statements that change a table on a server,
 * as text for the caller to run. dialectOf picks one of three dialects from the server's name for
 * itself, and the caller passes it to the other functions, which keep no state between calls. The
 * statement builders put names through quoteName, and addColumn takes its type and default from
 * columnType and odbcDdlDefault. What cannot be expressed raises an error before any statement is
 * returned.
 */
#include "platform/dao/OdbcDdl.h"

#include "platform/dao/DBEngine.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Error.h"
#include "platform/dao/TypeMap.h"
#include <QRegularExpression>
#include <QStringList>

namespace dao {

namespace {

// Raised by columnType for a field type that the dialect has no name for.
constexpr int odbcDdlInvalidType = 3259;

// Accepts a plain number or one quoted text and raises errNotSupported for the rest, so an
// expression such as Now() never reaches the server. -12.5 passes unchanged, while .5 and 1e5 do
// not match the number pattern and are refused.
QString odbcDdlDefault(OdbcDdl::Dialect dialect, const QString& value)
{
    const QString v = value.trimmed();
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    if (number.match(v).hasMatch())
        return v;
    // A text in quotes of either kind becomes a literal of the server.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front()) {
        const QChar quote = v.front();
        QString text;
        bool single = true;  // one literal: every quote inside is doubled
        // Undoes the doubling of quotes and checks that the outer quotes belong together. "say
        // ""hi""" gives say "hi", but "a" & "b" stops at the quote after a, which has no twin, and
        // is refused. The bound keeps the closing quote from being taken as a twin.
        for (qsizetype i = 1; i < v.size() - 1; ++i) {
            if (v[i] == quote) {
                if (i + 1 >= v.size() - 1 || v[i + 1] != quote) {
                    single = false;
                    break;
                }
                ++i;
            }
            text += v[i];
        }
        if (!single)
            DBEngine::raise(errNotSupported, QStringLiteral("Fields::Append"),
                            QStringLiteral("The default value '%1' cannot be written for a server.").arg(v));
        // The text is now free of its old quoting, so it is quoted afresh: "it's" becomes 'it''s'.
        // On SQL Server the N prefix makes it a Unicode literal.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return (dialect == OdbcDdl::Dialect::SqlServer ? QStringLiteral("N'") : QStringLiteral("'")) + text + QLatin1Char('\'');
    }
    DBEngine::raise(errNotSupported, QStringLiteral("Fields::Append"),
                    QStringLiteral("The default value '%1' cannot be written for a server.").arg(v));
}

}  // namespace

// Looks for a part of the name in any letter case, so "Microsoft SQL Server" matches; a name with
// neither text, such as "PostgreSQL", falls to Standard.
OdbcDdl::Dialect OdbcDdl::dialectOf(const QString& dbmsName)
{
    if (dbmsName.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        return Dialect::SqlServer;
    if (dbmsName.contains(QLatin1String("Oracle"), Qt::CaseInsensitive))
        return Dialect::Oracle;
    return Dialect::Standard;
}

// Doubles the closing quote inside the name so that it cannot end the name early: a]b becomes
// [a]]b] on SQL Server, and a"b becomes "a""b" elsewhere. The name is taken as one identifier, so
// a dot in it does not separate a schema from a table.
QString OdbcDdl::quoteName(Dialect dialect, const QString& name)
{
    QString n = name;
    if (dialect == Dialect::SqlServer)
        return QLatin1Char('[') + n.replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString OdbcDdl::columnType(Dialect dialect, int type, int size)
{
    // Only text columns use this; a size of zero or less gets the engine's default text size.
    const int chars = size > 0 ? size : TypeMap::defaultSize(dbText);
    switch (dialect) {
    case Dialect::SqlServer:
        switch (type) {
        case dbBoolean: return QStringLiteral("BIT");
        case dbByte: return QStringLiteral("TINYINT");
        case dbInteger: return QStringLiteral("SMALLINT");
        case dbLong: return QStringLiteral("INT");
        case dbCurrency: return QStringLiteral("MONEY");
        case dbSingle: return QStringLiteral("REAL");
        case dbDouble: return QStringLiteral("FLOAT");
        case dbDate:
        case dbTime:
        case dbDateTime: return QStringLiteral("DATETIME");
        case dbText: return QStringLiteral("VARCHAR(%1)").arg(chars);
        case dbMemo: return QStringLiteral("TEXT");
        case dbLongBinary: return QStringLiteral("IMAGE");
        case dbBigInt: return QStringLiteral("BIGINT");
        default: break;
        }
        break;
    case Dialect::Oracle:
        switch (type) {
        // Oracle's whole numbers are given by decimal digits, enough for the largest value of the
        // field type: 3 for 255, 5 for 32767, 10 for 2147483647. Currency has 4 digits after the
        // point and 15 before it, hence 19,4.
        case dbBoolean: return QStringLiteral("NUMBER(1)");
        case dbByte: return QStringLiteral("NUMBER(3)");
        case dbInteger: return QStringLiteral("NUMBER(5)");
        case dbLong: return QStringLiteral("NUMBER(10)");
        case dbCurrency: return QStringLiteral("NUMBER(19,4)");
        case dbSingle: return QStringLiteral("REAL");
        case dbDouble: return QStringLiteral("FLOAT");
        // Oracle's DATE also holds the time of day, so it serves the three date and time types.
        case dbDate:
        case dbTime:
        case dbDateTime: return QStringLiteral("DATE");
        case dbText: return QStringLiteral("VARCHAR2(%1)").arg(chars);
        case dbMemo: return QStringLiteral("CLOB");
        case dbLongBinary: return QStringLiteral("BLOB");
        case dbBigInt: return QStringLiteral("NUMBER(19)");
        default: break;
        }
        break;
    case Dialect::Standard:
        switch (type) {
        case dbBoolean: return QStringLiteral("BOOLEAN");
        // Standard SQL has no one-byte integer, so a byte takes the next larger type.
        case dbByte:
        case dbInteger: return QStringLiteral("SMALLINT");
        case dbLong: return QStringLiteral("INTEGER");
        case dbCurrency: return QStringLiteral("DECIMAL(19,4)");
        case dbSingle: return QStringLiteral("REAL");
        case dbDouble: return QStringLiteral("DOUBLE PRECISION");
        case dbDate:
        case dbDateTime: return QStringLiteral("TIMESTAMP");
        case dbTime: return QStringLiteral("TIME");
        case dbText: return QStringLiteral("VARCHAR(%1)").arg(chars);
        case dbMemo: return QStringLiteral("CLOB");
        case dbLongBinary: return QStringLiteral("BLOB");
        case dbBigInt: return QStringLiteral("BIGINT");
        default: break;
        }
        break;
    }
    // Reached when the dialect's switch found no match. No return follows, so raise has to throw.
    DBEngine::raise(odbcDdlInvalidType, QStringLiteral("Fields::Append"), QStringLiteral("Invalid field data type."));
}

QString OdbcDdl::addColumn(Dialect dialect, const QString& table, const ColumnInfo& column)
{
    QString definition = quoteName(dialect, column.name) + QLatin1Char(' ') + columnType(dialect, column.type, column.size);
    // The default comes before the null rule because Oracle accepts them only in that order. An
    // empty default adds no clause at all.
    if (!column.defaultValue.isEmpty())
        definition += QStringLiteral(" DEFAULT ") + odbcDdlDefault(dialect, column.defaultValue);
    // Oracle's columns are nullable unless they say otherwise; the others are told either way.
    if (column.required)
        definition += QStringLiteral(" NOT NULL");
    else if (dialect != Dialect::Oracle)
        definition += QStringLiteral(" NULL");
    // For a required long field Qty with default 0 in Orders, SQL Server gets ALTER TABLE [Orders]
    // ADD [Qty] INT DEFAULT 0 NOT NULL; Oracle wants the definition in parentheses, and Standard
    // says ADD COLUMN.
    const QString head = QStringLiteral("ALTER TABLE ") + quoteName(dialect, table);
    if (dialect == Dialect::Oracle)
        return head + QStringLiteral(" ADD (") + definition + QLatin1Char(')');
    if (dialect == Dialect::SqlServer)
        return head + QStringLiteral(" ADD ") + definition;
    return head + QStringLiteral(" ADD COLUMN ") + definition;
}

QString OdbcDdl::dropColumn(Dialect dialect, const QString& table, const QString& column)
{
    return QStringLiteral("ALTER TABLE ") + quoteName(dialect, table) + QStringLiteral(" DROP COLUMN ") + quoteName(dialect, column);
}

QString OdbcDdl::createIndex(Dialect dialect, const QString& table, const IndexInfo& index)
{
    if (index.fields.isEmpty())
        DBEngine::raise(errNoFields, QStringLiteral("Indexes::Append"), Error::standardText(errNoFields));
    QStringList columns;
    // The descending list may be shorter than the field list; fields beyond its end are ascending.
    // A primary key ignores it, since the column list of a key constraint is written here without
    // directions.
    for (int i = 0; i < index.fields.size(); ++i)
        columns << quoteName(dialect, index.fields[i]) +
                       (!index.primary && i < index.descending.size() && index.descending[i] ? QStringLiteral(" DESC") : QString());
    const QString list = QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
    // A primary key is made as a constraint under the index's name, which is the name dropIndex
    // needs to remove it again.
    if (index.primary)
        return QStringLiteral("ALTER TABLE ") + quoteName(dialect, table) + QStringLiteral(" ADD CONSTRAINT ") + quoteName(dialect, index.name) +
               QStringLiteral(" PRIMARY KEY") + list;
    return QStringLiteral("CREATE ") + (index.unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ") +
           quoteName(dialect, index.name) + QStringLiteral(" ON ") + quoteName(dialect, table) + list;
}

// The caller must say whether the index is the primary key, since a constraint is dropped through
// its table and not with DROP INDEX.
QString OdbcDdl::dropIndex(Dialect dialect, const QString& table, const QString& index, bool primary)
{
    if (primary)
        return QStringLiteral("ALTER TABLE ") + quoteName(dialect, table) + QStringLiteral(" DROP CONSTRAINT ") + quoteName(dialect, index);
    // SQL Server's index names are unique only within a table, so the table has to be named as
    // well.
    if (dialect == Dialect::SqlServer)
        return QStringLiteral("DROP INDEX ") + quoteName(dialect, index) + QStringLiteral(" ON ") + quoteName(dialect, table);
    return QStringLiteral("DROP INDEX ") + quoteName(dialect, index);
}

}  // namespace dao
