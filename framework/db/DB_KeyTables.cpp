/*
 * Turns a list of values into a one-column work table and gives back its name for use in a
 * condition. tableFor hashes the type and the values, looks the hash up in byValues_, and has make
 * create and fill a table when none that still answers is found. byValues_ holds weak references:
 * a table lives through recent_, or through an object that took it from namedIn. Once the last of
 * these lets go, its entry expires and keep sweeps it out at the next request.
 */
#include "framework/db/DB_KeyTables.h"

#include "datalib/engine/DB_Table.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/db/DB_Dialect.h"
#include "framework/db/DB_IConnectionState.h"
#include "framework/db/DB_TempNames.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/OdbcDdl.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"
#include <QCryptographicHash>

namespace {

bool keyIsServer(const DB_IConnectionState& c) { return c.connectType().compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0; }

// The type of the table's column: the field's own, a long text as a text of its width.
int keyColumnType(int dataType) { return dataType == dao::dbMemo ? dao::dbText : dataType; }

// A type not listed here makes tableFor give an empty name before any statement has run.
bool keyTableTakes(int dataType)
{
    switch (dataType) {
    case dao::dbInteger:
    case dao::dbLong:
    case dao::dbCurrency:
    case dao::dbSingle:
    case dao::dbDouble:
    case dao::dbDate:
    case dao::dbText:
    case dao::dbMemo:
    case dao::dbTime:
    case dao::dbDateTime:
        return true;
    default:
        return false;
    }
}

dao::OdbcDdl::Dialect keyServerDialect(const DB_Dialect& d)
{
    if (d.is(DB_Dialect::Kind::SqlServer))
        return dao::OdbcDdl::Dialect::SqlServer;
    if (d.is(DB_Dialect::Kind::Oracle))
        return dao::OdbcDdl::Dialect::Oracle;
    return dao::OdbcDdl::Dialect::Standard;
}

// True when text holds name as a whole name (not as the start of a longer one).
bool keyNamesWhole(const QString& text, const QString& name)
{
    // A hit inside a longer name does not end the search, which goes on one character further:
    // looking for T_1 in "T_12, T_1", the hit at 0 fails on the "2" after it and the one at 6
    // counts.
    for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + name.size();
        const bool endsThere = after >= text.size() || !(text[after].isLetterOrNumber() || text[after] == QLatin1Char('_'));
        const bool startsThere = at == 0 || !(text[at - 1].isLetterOrNumber() || text[at - 1] == QLatin1Char('_'));
        if (startsThere && endsThere)
            return true;
    }
    return false;
}

}  // namespace

DB_KeyTables::DB_KeyTables(DB_IConnectionState& connection) : connection_(connection) {}

DB_KeyTables::~DB_KeyTables() = default;

QString DB_KeyTables::tableFor(int dataType, int width, const QVector<rt::Variant>& values)
{
    if (!keyTableTakes(dataType) || !connection_.workDatabase())
        return QString();
    // A value longer than the declared width widens the column: width 50 with a text of 60
    // characters gives 60.
    int textWidth = width;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(QByteArray::number(dataType));
    for (const rt::Variant& v : values) {
        const QString text = v.toInvariantString();
        if (dataType == dao::dbText || dataType == dao::dbMemo)
            textWidth = std::max(textWidth, int(text.size()));
        // The separator keeps lists apart whose joined texts are equal, such as "ab","c" and
        // "a","bc". The order of the values enters the digest too, so the same values in another
        // order get a table of their own.
        digest.addData(QByteArrayView("\x1f"));
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t))));
    }
    if (textWidth > kLongestText)
        return QString();
    const QByteArray key = digest.result();
    // Two things can be wrong with a known entry: its object has gone (lock gives nothing) or the
    // object lives but the table does not answer. In both cases a new table is made below and
    // insert replaces the entry under the same key.
    if (const auto known = byValues_.value(key).lock()) {
        if (stillThere(*known)) {
            keep(known);
            return known->Name();
        }
    }
    const std::shared_ptr<DB_Table> made = make(dataType, std::max(textWidth, 1), values);
    byValues_.insert(key, made);
    keep(made);
    return made->Name();
}

std::shared_ptr<DB_Table> DB_KeyTables::make(int dataType, int width, const QVector<rt::Variant>& values)
{
    const DB_Dialect& dialect = DB_Dialect::forType(connection_.databaseType());
    const QString name = DB_TempNames::Name(DB_TempNames::tablePrefix(), connection_.connectionSuffix(),
                                            connection_.nextTempNumber());
    const int type = keyColumnType(dataType);
    const int size = type == dao::dbText ? width : 0;
    // A server gets a CREATE TABLE statement with the column type in its own dialect; a database
    // file gets the table through its table definitions, which take the DAO type and size
    // directly.
    if (keyIsServer(connection_)) {
        QString columnType = dao::OdbcDdl::columnType(keyServerDialect(dialect), type, size);
        // Texts of a database with national characters keep them (N'...' in its literals).
        if (type == dao::dbText && dialect.nationalText && connection_.isInternational())
            columnType.prepend(QLatin1Char('N'));
        connection_.executeStatement(QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (") + column() + QLatin1Char(' ') +
                                     columnType + QLatin1Char(')'));
    } else {
        const auto work = connection_.workDatabase();
        const auto def = work->CreateTableDef(name);
        def->Fields()->Append(def->CreateField(column(), type, size));
        work->TableDefs()->Append(def);
    }
    // From here the table is dropped when its object goes, also when filling it fails.
    auto table = DB_Table::create();
    table->setName(name);
    table->Fields()->Add(OP_Variable::create(column()), column());
    table->setIsTemporary(true);

    const QString head = QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + column() + QStringLiteral(") ") + dialect.rowsHead;
    QString fullStatement;
    // 1200 values go in as 500, 500 and 200 rows. The first full batch builds the statement text,
    // the second uses it again, and the last builds a shorter one, because the number of markers
    // must equal the number of values bound. An empty list runs no INSERT and leaves an empty
    // table.
    for (qsizetype from = 0; from < values.size(); from += kRowsPerStatement) {
        const qsizetype n = std::min<qsizetype>(kRowsPerStatement, values.size() - from);
        QString statement;
        if (n == kRowsPerStatement && !fullStatement.isEmpty()) {
            statement = fullStatement;
        } else {
            QStringList rows;
            rows.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                rows << dialect.rowForm;
            statement = head + rows.join(dialect.rowSeparator);
            if (n == kRowsPerStatement)
                fullStatement = statement;
        }
        connection_.executeBound(statement, values.mid(from, n));
    }
    return table;
}

bool DB_KeyTables::stillThere(const DB_Table& table) const
{
    const auto work = connection_.workDatabase();
    if (!work)
        return false;
    // The condition 1=0 reads no rows, so the look costs little however long the list is; opening
    // the record set fails when the table is not there.
    try {
        const auto rs = work->OpenRecordset(QStringLiteral("SELECT ") + column() + QStringLiteral(" FROM ") + table.Name() +
                                                QStringLiteral(" WHERE 1=0"),
                                            dao::dbOpenSnapshot);
        rs->Close();
        return true;
    } catch (const rt::RuntimeError&) {
        return false;
    }
}

void DB_KeyTables::keep(const std::shared_ptr<DB_Table>& table)
{
    // The table is taken out of its old place before it goes to the front, so it is held once and
    // the back is the one unused longest. When a ninth table comes in, the last is let go, and
    // lives on only where another object holds it. The sweep of byValues_ comes after that, so
    // that it also catches entries that expired just now.
    for (auto it = recent_.begin(); it != recent_.end(); ++it)
        if (*it == table) {
            recent_.erase(it);
            break;
        }
    recent_.push_front(table);
    while (recent_.size() > std::size_t(kKeptTables))
        recent_.pop_back();
    // Entries whose tables went are forgotten.
    for (auto it = byValues_.begin(); it != byValues_.end();)
        it = it.value().expired() ? byValues_.erase(it) : std::next(it);
}

QVector<DB_ObjectPtr> DB_KeyTables::namedIn(const QString& sql) const
{
    QVector<DB_ObjectPtr> tables;
    // Without the prefix in the text no table can be named there, which spares most statements the
    // search for each known name.
    if (!sql.contains(DB_TempNames::tablePrefix(), Qt::CaseInsensitive))
        return tables;
    for (const auto& weak : byValues_)
        if (const auto table = weak.lock(); table && keyNamesWhole(sql, table->Name()))
            tables << table;
    return tables;
}

void DB_KeyTables::clear()
{
    // A table that a query still holds stays alive as an object, but with byValues_ empty neither
    // tableFor nor namedIn finds it again.
    recent_.clear();
    byValues_.clear();
}
