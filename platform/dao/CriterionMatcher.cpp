/*
 * Judges a criterion by letting SQLite run it over a copy of the rows. The constructor does all
 * the work: build makes a table in a private in-memory database, fills it from the row cache, runs
 * the criterion as a WHERE clause and keeps the positions of the matching rows in matches_. The
 * result describes the rows cached at that moment; rows read into the cache later need a new
 * matcher.
 */
#include "platform/dao/CriterionMatcher.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/JetFunctions.h"
#include "platform/dao/JetSqlRewriter.h"
#include "platform/dao/SqliteBackend.h"
#include "platform/dao/TypeMap.h"
#include <QStringList>
#include <sqlite3.h>

namespace dao {

namespace {

// A column name SQLite cannot resolve becomes 3061, any other failure 3464. The message is copied
// first because a later call on the connection may replace it.
[[noreturn]] void failOn(sqlite3* db)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    DBEngine::raise(msg.startsWith(QStringLiteral("no such column")) ? errTooFewParameters : errTypeMismatch,
                    QStringLiteral("Recordset::FindFirst"), msg);
}

void run(sqlite3* db, const QString& sql)
{
    const QByteArray u = sql.toUtf8();
    if (sqlite3_exec(db, u.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        failOn(db);
}

}  // namespace

CriterionMatcher::CriterionMatcher(const QVector<ColumnInfo>& columns, const QString& tableName, const QString& criterion,
                                   const RowCache& rows, int visibleColumns)
    : criterion_(criterion)
{
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        failOn(db_);
    // A destructor does not run for an object whose constructor throws, so the database is closed
    // here before the error goes on.
    try {
        build(columns, tableName, rows, visibleColumns);
    } catch (const rt::RuntimeError& e) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        DBEngine::reraise(e);
    }
}

void CriterionMatcher::build(const QVector<ColumnInfo>& columns, const QString& tableName, const RowCache& rows,
                             int visibleColumns)
{
    JetFunctions::registerAll(db_);
    // With this setting off, a double-quoted name that matches no column is an error; SQLite would
    // otherwise read it as a string.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    const QString table = tableName.isEmpty() ? QStringLiteral("Recordset") : tableName;
    QStringList defs{QStringLiteral("\"__row\" INTEGER")};
    QStringList seen;
    for (int i = 0; i < visibleColumns; ++i) {
        QString name = columns[i].name;
        // SQLite refuses two columns whose names differ only in case. For ID, Name, id the third
        // (i = 2) becomes __col2, so ID in a criterion means the first.
        if (seen.contains(name.toLower()))
            name = QStringLiteral("__col%1").arg(i);
        seen << name.toLower();
        QString def = SqliteBackend::quoteName(name) + QLatin1Char(' ') + TypeMap::declaredFor(columns[i].type, columns[i].size);
        if (TypeMap::isTextType(columns[i].type))
            def += QStringLiteral(" COLLATE NOCASE");
        defs << def;
    }
    run(db_, QStringLiteral("CREATE TABLE ") + SqliteBackend::quoteName(table) + QStringLiteral(" (") + defs.join(QStringLiteral(", "))
                 + QLatin1Char(')'));
    QStringList marks;
    // One mark more than the visible columns, for __row: three columns need four marks.
    for (int i = 0; i <= visibleColumns; ++i)
        marks << QStringLiteral("?");
    const QByteArray insert = (QStringLiteral("INSERT INTO ") + SqliteBackend::quoteName(table) + QStringLiteral(" VALUES (")
                               + marks.join(QLatin1Char(',')) + QLatin1Char(')'))
                                  .toUtf8();
    sqlite3_stmt* ins = nullptr;
    if (sqlite3_prepare_v2(db_, insert.constData(), -1, &ins, nullptr) != SQLITE_OK)
        failOn(db_);
    // One transaction around the inserts spares a commit for each row.
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    // The rows' bytes are bound without copying: they live in the record set's cache meanwhile.
    for (int r = 0; r < rows.rows(); ++r) {
        sqlite3_bind_int64(ins, 1, r);
        const Cell* cells = rows.row(r);
        // Parameters count from 1 and the first is __row, so column 0 goes to parameter 2.
        for (int c = 0; c < visibleColumns; ++c) {
            const Cell& cell = cells[c];
            switch (cell.kind) {
            case CellKind::Integer: sqlite3_bind_int64(ins, c + 2, cell.i); break;
            case CellKind::Real: sqlite3_bind_double(ins, c + 2, cell.d); break;
            case CellKind::Text: sqlite3_bind_text(ins, c + 2, rows.bytes(cell), int(cell.len), SQLITE_STATIC); break;
            case CellKind::Blob: sqlite3_bind_blob(ins, c + 2, rows.bytes(cell), int(cell.len), SQLITE_STATIC); break;
            default: sqlite3_bind_null(ins, c + 2); break;
            }
        }
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);

    // Inside brackets a "]" is written twice: a table named a]b becomes [a]]b].
    QString bracketed = table;
    bracketed.replace(QLatin1Char(']'), QStringLiteral("]]"));
    const QString sql = JetSqlRewriter::rewrite(QStringLiteral("SELECT [__row] FROM [") + bracketed + QStringLiteral("] WHERE ")
                                                + criterion_ + QStringLiteral(" ORDER BY [__row]"))
                            .sql;
    const QByteArray u = sql.toUtf8();
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, u.constData(), -1, &q, nullptr) != SQLITE_OK)
        failOn(db_);
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW)
        matches_.push_back(sqlite3_column_int(q, 0));
    sqlite3_finalize(q);
    // The loop also ends when a step fails, for example in a function the criterion calls, so any
    // code but SQLITE_DONE is raised.
    if (rc != SQLITE_DONE)
        failOn(db_);
}

CriterionMatcher::~CriterionMatcher() { sqlite3_close_v2(db_); }

}  // namespace dao
