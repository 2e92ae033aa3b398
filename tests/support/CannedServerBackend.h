// A SQL Server connection for tests, answering from fixture rows: the catalogue procedures
// (sp_helpconstraint, sp_helpindex and any other statement given an answer), several result sets per
// statement included, and look-ups of names in sysobjects. It records every statement it is asked to
// run or open, in order. Statements without an answer fail as the server's would ("ODBC--call
// failed.", 3146).
//
// With a store (useStore), the server's tables live in an SQLite database in memory: the system
// tables in it, the catalogue views as tables of the attached databases INFORMATION_SCHEMA and sys.
// Statements without a canned answer are read from the store, sp_tables answers from
// INFORMATION_SCHEMA.Tables, and INSERT, UPDATE and DELETE statements change it. Every other
// statement run (CREATE, ALTER, DROP, EXEC ...) is only recorded, in serverStatements, and fails when
// a scripted failure names it. The store's LIKE follows the server's (character sets in brackets),
// and OBJECT_ID and OBJECT_DEFINITION give a view's definition from INFORMATION_SCHEMA.VIEWS.
#pragma once

#include "platform/dao/Backend.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Error.h"
#include "platform/runtime/Variant.h"
#include <QHash>
#include <QPair>
#include <QVector>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <memory>
#include <sqlite3.h>

// One result of a statement: its columns (text columns unless an integer value stands in them) and rows.
struct CannedResult {
    QStringList columns;
    QVector<QVector<rt::Variant>> rows;
};

// The cursor over a statement's canned results, moved on by NextRecordset.
class CannedServerCursor : public dao::Cursor {
public:
    explicit CannedServerCursor(QVector<CannedResult> results) : results_(std::move(results)) { describe(); }

    const QVector<dao::ColumnInfo>& columns() const override { return columns_; }
    bool fetch(dao::RowCache& cache) override
    {
        if (closed_ || current_ >= results_.size() || row_ >= results_[current_].rows.size())
            return false;
        const QVector<rt::Variant>& values = results_[current_].rows[row_++];
        dao::Cell* cells = cache.appendRow();
        for (int i = 0; i < columns_.size() && i < values.size(); ++i) {
            const rt::Variant& v = values[i];
            if (v.isNull() || v.isEmpty())
                continue;
            if (columns_[i].type == dao::dbLong) {
                dao::RowCache::setInt(cells[i], v.toLong());
            } else {
                const QByteArray utf8 = v.toString().toUtf8();
                cache.setText(cells[i], utf8.constData(), int(utf8.size()));
            }
        }
        return true;
    }
    void rewind() override
    {
        current_ = 0;
        row_ = 0;
        describe();
    }
    void close() override { closed_ = true; }
    bool isClosed() const override { return closed_; }
    bool atEnd() const override
    {
        return closed_ || current_ >= results_.size() || row_ >= results_[current_].rows.size();
    }
    bool nextResult() override
    {
        if (closed_ || current_ + 1 >= results_.size()) {
            current_ = results_.size();
            columns_.clear();
            return false;
        }
        ++current_;
        row_ = 0;
        describe();
        return true;
    }

private:
    void describe()
    {
        columns_.clear();
        if (current_ >= results_.size())
            return;
        const CannedResult& r = results_[current_];
        for (int i = 0; i < r.columns.size(); ++i) {
            dao::ColumnInfo c;
            c.name = r.columns[i];
            bool integer = !r.rows.isEmpty();
            for (const auto& row : r.rows)
                if (i < row.size() && !row[i].isNull() && !row[i].isEmpty() && !row[i].isNumber())
                    integer = false;
            c.type = integer ? dao::dbLong : dao::dbText;
            c.size = integer ? 4 : 255;
            columns_.push_back(c);
        }
    }

    QVector<CannedResult> results_;
    QVector<dao::ColumnInfo> columns_;
    qsizetype current_ = 0;
    qsizetype row_ = 0;
    bool closed_ = false;
};

class CannedServerBackend : public dao::Backend {
public:
    // The answer to a statement (compared without case, runs of blanks as one).
    void answer(const QString& statement, QVector<CannedResult> results) { answers_[normal(statement)] = std::move(results); }
    // The rows of sp_helpconstraint for a table: its first result names the object, the second holds
    // the constraints (constraint_type, constraint_name, ..., constraint_keys).
    void constraints(const QString& table, const QVector<QVector<rt::Variant>>& rows)
    {
        CannedResult object{{QStringLiteral("Object Name")}, {{rt::Variant(table)}}};
        CannedResult found{{QStringLiteral("constraint_type"), QStringLiteral("constraint_name"),
                            QStringLiteral("delete_action"), QStringLiteral("update_action"),
                            QStringLiteral("status_enabled"), QStringLiteral("status_for_replication"),
                            QStringLiteral("constraint_keys")},
                           {}};
        for (const auto& r : rows)  // each row: type, name, keys
            found.rows.push_back({r.value(0), r.value(1), rt::Variant(QStringLiteral("(n/a)")),
                                  rt::Variant(QStringLiteral("(n/a)")), rt::Variant(QStringLiteral("(n/a)")),
                                  rt::Variant(QStringLiteral("(n/a)")), r.value(2)});
        answer(QStringLiteral("sp_helpconstraint ") + table, rows.isEmpty() ? QVector<CannedResult>{object}
                                                                              : QVector<CannedResult>{object, found});
    }
    // The rows of sp_helpindex for a table (index_name, index_description, index_keys).
    void indexes(const QString& table, const QVector<QVector<rt::Variant>>& rows)
    {
        CannedResult r{{QStringLiteral("index_name"), QStringLiteral("index_description"), QStringLiteral("index_keys")},
                       rows};
        answer(QStringLiteral("sp_helpindex ") + table, {r});
    }
    // Opens the store with the catalogue tables (empty): INFORMATION_SCHEMA.Tables, Columns,
    // TABLE_CONSTRAINTS, KEY_COLUMN_USAGE, VIEW_TABLE_USAGE and VIEWS, sys.objects and sys.schemas
    // (the dbo schema, 1). The system tables are for the test to make (store()).
    void useStore()
    {
        if (store_)
            return;
        sqlite3_open(":memory:", &store_);
        sqlite3_create_function(store_, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &serverLike, nullptr, nullptr);
        sqlite3_create_function(store_, "object_id", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &objectId, nullptr, nullptr);
        sqlite3_create_function(store_, "object_definition", 1, SQLITE_UTF8, nullptr, &objectDefinition, nullptr, nullptr);
        store(QStringLiteral(
            "ATTACH ':memory:' AS INFORMATION_SCHEMA; ATTACH ':memory:' AS sys;"
            "CREATE TABLE INFORMATION_SCHEMA.Tables (TABLE_CATALOG TEXT DEFAULT 'App', TABLE_SCHEMA TEXT DEFAULT 'dbo', "
            "  TABLE_NAME TEXT, TABLE_TYPE TEXT DEFAULT 'BASE TABLE');"
            "CREATE TABLE INFORMATION_SCHEMA.Columns (TABLE_SCHEMA TEXT DEFAULT 'dbo', TABLE_NAME TEXT, COLUMN_NAME TEXT, "
            "  ORDINAL_POSITION INTEGER, IS_NULLABLE TEXT DEFAULT 'YES', DATA_TYPE TEXT, CHARACTER_MAXIMUM_LENGTH INTEGER);"
            "CREATE TABLE INFORMATION_SCHEMA.TABLE_CONSTRAINTS (CONSTRAINT_NAME TEXT, TABLE_SCHEMA TEXT DEFAULT 'dbo', "
            "  TABLE_NAME TEXT, CONSTRAINT_TYPE TEXT);"
            "CREATE TABLE INFORMATION_SCHEMA.KEY_COLUMN_USAGE (CONSTRAINT_NAME TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, "
            "  ORDINAL_POSITION INTEGER);"
            "CREATE TABLE INFORMATION_SCHEMA.VIEW_TABLE_USAGE (VIEW_SCHEMA TEXT DEFAULT 'dbo', VIEW_NAME TEXT, "
            "  TABLE_SCHEMA TEXT DEFAULT 'dbo', TABLE_NAME TEXT);"
            "CREATE TABLE INFORMATION_SCHEMA.VIEWS (TABLE_SCHEMA TEXT DEFAULT 'dbo', TABLE_NAME TEXT, VIEW_DEFINITION TEXT);"
            "CREATE TABLE sys.schemas (schema_id INTEGER, name TEXT);"
            "CREATE TABLE sys.objects (name TEXT, schema_id INTEGER DEFAULT 1, is_ms_shipped INTEGER DEFAULT 0);"
            "INSERT INTO sys.schemas VALUES (1, 'dbo'), (4, 'sys');"));
    }
    // Runs SQLite statements on the store (fixture rows); fails the test's expectations loudly.
    void store(const QString& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(store_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QString text = QString::fromUtf8(message ? message : "store failed");
            sqlite3_free(message);
            throw std::runtime_error(text.toStdString());
        }
    }
    // The rows of a store query, each row's values joined by "|" (Null as "NULL").
    QStringList storeRows(const QString& sql)
    {
        QStringList out;
        for (const auto& row : runOnStore(sql, {}).rows) {
            QStringList cells;
            for (const rt::Variant& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // A statement run (not opened) whose text contains this part (any case) fails with the server's
    // message, as the driver reports it: the server's error first, then 3146.
    void failWhen(const QString& part, const QString& message) { failures_.push_back({part.toLower(), message}); }

    ~CannedServerBackend() override
    {
        if (store_)
            sqlite3_close(store_);
    }

    // Names present in sysobjects.
    QSet<QString> sysobjects;
    // The statements run that the store did not take (the schema changes), in order, with
    // "BEGIN TRANSACTION", "COMMIT TRANSACTION" and "ROLLBACK TRANSACTION" where they happened.
    QStringList serverStatements;
    // Every statement run or opened, in order.
    QStringList statements;
    // Runs for each statement executed (not opened); may raise to make it fail.
    std::function<void(const QString&)> onExecute;

    // A database over a fresh canned server.
    static std::pair<dao::DatabasePtr, std::shared_ptr<CannedServerBackend>> open()
    {
        auto backend = std::make_shared<CannedServerBackend>();
        auto db = std::make_shared<dao::Database>(backend, std::weak_ptr<dao::Workspace>(), QStringLiteral("Canned"));
        return {db, backend};
    }

    Kind kind() const override { return Kind::Odbc; }
    QString name() const override { return QStringLiteral("CannedServer"); }
    QString connect() const override { return QStringLiteral("ODBC;DSN=CannedServer"); }
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }

    long execute(const QString& sql, const dao::Params& params) override
    {
        statements << sql;
        if (onExecute)
            onExecute(sql);
        if (store_) {
            const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
            if (head == QLatin1String("insert") || head == QLatin1String("update") || head == QLatin1String("delete")) {
                runOnStore(sql, params);
                return sqlite3_changes(store_);
            }
            serverStatements << sql;
            const QString lower = sql.toLower();
            for (const auto& [part, message] : failures_)
                if (lower.contains(part))
                    dao::DBEngine::raise(dao::errOdbcCallFailed, QStringLiteral("Database::Execute"), QStringLiteral("ODBC--call failed."),
                                         {std::make_shared<dao::Error>(0, QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]") + message,
                                                                       QStringLiteral("ODBC"), QStringLiteral("42000")),
                                          std::make_shared<dao::Error>(dao::errOdbcCallFailed, QStringLiteral("ODBC--call failed."),
                                                                       QStringLiteral("Database::Execute"))});
        }
        return 0;
    }
    std::shared_ptr<dao::Cursor> openCursor(const QString& sql, const dao::Params& params, bool) override
    {
        statements << sql;
        static const QRegularExpression lookup(
            QStringLiteral("^\\s*select\\s+1\\s+from\\s+sysobjects\\s+where\\s+name\\s*=\\s*'((?:[^']|'')*)'\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        if (const auto m = lookup.match(sql); m.hasMatch()) {
            const QString name = m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
            CannedResult r{{QStringLiteral("1")}, {}};
            for (const QString& present : sysobjects)
                if (present.compare(name, Qt::CaseInsensitive) == 0)
                    r.rows.push_back({rt::Variant(1)});
            return std::make_shared<CannedServerCursor>(QVector<CannedResult>{r});
        }
        const auto it = answers_.constFind(normal(sql));
        if (it != answers_.constEnd())
            return std::make_shared<CannedServerCursor>(*it);
        if (!store_)
            dao::DBEngine::raise(dao::errOdbcCallFailed, QStringLiteral("Database::OpenRecordset"),
                                 QStringLiteral("ODBC--call failed."));
        static const QRegularExpression spTables(QStringLiteral("^\\s*sp_tables\\s+\\[?(\\w+)\\]?\\s*$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (const auto m = spTables.match(sql); m.hasMatch())
            return std::make_shared<CannedServerCursor>(QVector<CannedResult>{runOnStore(
                QStringLiteral("SELECT TABLE_CATALOG AS TABLE_QUALIFIER, TABLE_SCHEMA AS TABLE_OWNER, TABLE_NAME, TABLE_TYPE, "
                               "NULL AS REMARKS FROM INFORMATION_SCHEMA.Tables WHERE TABLE_NAME = ? COLLATE NOCASE"),
                {rt::Variant(m.captured(1))})});
        return std::make_shared<CannedServerCursor>(QVector<CannedResult>{runOnStore(sql, params)});
    }
    QString selectAllFrom(const QString& objectName) const override { return QStringLiteral("SELECT * FROM ") + objectName; }

    QVector<dao::TableInfo> tables() override { return {}; }
    QVector<dao::ColumnInfo> tableColumns(const dao::TableInfo&) override { return {}; }
    QVector<dao::IndexInfo> tableIndexes(const dao::TableInfo&) override { return {}; }

    void beginTrans() override
    {
        ++depth_;
        serverStatements << QStringLiteral("BEGIN TRANSACTION");
    }
    void commitTrans() override
    {
        --depth_;
        serverStatements << QStringLiteral("COMMIT TRANSACTION");
    }
    void rollback() override
    {
        --depth_;
        serverStatements << QStringLiteral("ROLLBACK TRANSACTION");
    }
    int transactionDepth() const override { return depth_; }
    bool stillExecuting() const override { return false; }
    void cancel() override {}
    void setProgressCallback(std::function<void()>) override {}
    void setQueryTimeout(int) override {}
    QString dbmsName() override { return QStringLiteral("Microsoft SQL Server"); }

private:
    static QString normal(const QString& statement) { return statement.simplified().toLower(); }

    // Runs a statement on the store and gives its rows; a failure is the driver's 3146.
    CannedResult runOnStore(const QString& sql, const dao::Params& params)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        const auto fail = [&](const QString& where) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(store_));
            if (st)
                sqlite3_finalize(st);
            dao::DBEngine::raise(dao::errOdbcCallFailed, where, QStringLiteral("ODBC--call failed."),
                                 {std::make_shared<dao::Error>(0, QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]") + message),
                                  std::make_shared<dao::Error>(dao::errOdbcCallFailed, QStringLiteral("ODBC--call failed."), where)});
        };
        if (sqlite3_prepare_v2(store_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            fail(QStringLiteral("Database::OpenRecordset"));
        for (int i = 0; i < params.size(); ++i) {
            const rt::Variant& v = params[i];
            if (v.isNull() || v.isEmpty())
                sqlite3_bind_null(st, i + 1);
            else if (v.isNumber() && v.toDouble() == double(qint64(v.toDouble())))
                sqlite3_bind_int64(st, i + 1, qint64(v.toDouble()));
            else if (v.isNumber())
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else
                sqlite3_bind_text(st, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        CannedResult result;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            result.columns << QString::fromUtf8(sqlite3_column_name(st, c));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QVector<rt::Variant> row;
            for (int c = 0; c < result.columns.size(); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL:
                    row.push_back(rt::Variant::null());
                    break;
                case SQLITE_INTEGER:
                    row.push_back(rt::Variant(int(sqlite3_column_int64(st, c))));
                    break;
                case SQLITE_FLOAT: {
                    const double d = sqlite3_column_double(st, c);
                    row.push_back(d == double(int(d)) ? rt::Variant(int(d)) : rt::Variant(d));
                    break;
                }
                default:
                    row.push_back(rt::Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)))));
                }
            }
            result.rows.push_back(row);
        }
        if (rc != SQLITE_DONE)
            fail(QStringLiteral("Database::Execute"));
        sqlite3_finalize(st);
        return result;
    }

    // The server's LIKE: % any run, _ any one character, [set], [a-z] and [^set] one character of a
    // set or outside it; letters without regard to case.
    static bool likeMatch(const QString& pattern, qsizetype p, const QString& text, qsizetype t)
    {
        while (p < pattern.size()) {
            const QChar c = pattern[p];
            if (c == QLatin1Char('%')) {
                for (qsizetype k = t; k <= text.size(); ++k)
                    if (likeMatch(pattern, p + 1, text, k))
                        return true;
                return false;
            }
            if (t >= text.size())
                return false;
            if (c == QLatin1Char('[')) {
                const qsizetype close = pattern.indexOf(QLatin1Char(']'), p + 1);
                if (close < 0)
                    return false;
                QString set = pattern.mid(p + 1, close - p - 1);
                const bool negate = set.startsWith(QLatin1Char('^'));
                if (negate)
                    set.remove(0, 1);
                bool in = false;
                const QChar ch = text[t].toLower();
                for (qsizetype k = 0; k < set.size(); ++k) {
                    if (k + 2 < set.size() && set[k + 1] == QLatin1Char('-')) {
                        in = in || (ch >= set[k].toLower() && ch <= set[k + 2].toLower());
                        k += 2;
                    } else {
                        in = in || ch == set[k].toLower();
                    }
                }
                if (in == negate)
                    return false;
                p = close + 1;
                ++t;
                continue;
            }
            if (c != QLatin1Char('_') && c.toLower() != text[t].toLower())
                return false;
            ++p;
            ++t;
        }
        return t == text.size();
    }
    static QString argText(sqlite3_value* v)
    {
        const unsigned char* t = sqlite3_value_text(v);
        return t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString();
    }
    static void serverLike(sqlite3_context* context, int, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
        sqlite3_result_int(context, likeMatch(argText(argv[0]), 0, argText(argv[1]), 0) ? 1 : 0);
    }
    static void objectId(sqlite3_context* context, int, sqlite3_value** argv) { sqlite3_result_value(context, argv[0]); }
    static void objectDefinition(sqlite3_context* context, int, sqlite3_value** argv)
    {
        sqlite3* db = sqlite3_context_db_handle(context);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT VIEW_DEFINITION FROM INFORMATION_SCHEMA.VIEWS WHERE TABLE_SCHEMA || '.' || TABLE_NAME = ?1 "
                           "COLLATE NOCASE OR TABLE_NAME = ?1 COLLATE NOCASE",
                           -1, &st, nullptr);
        sqlite3_bind_value(st, 1, argv[0]);
        if (sqlite3_step(st) == SQLITE_ROW)
            sqlite3_result_value(context, sqlite3_column_value(st, 0));
        else
            sqlite3_result_null(context);
        sqlite3_finalize(st);
    }

    sqlite3* store_ = nullptr;
    QVector<QPair<QString, QString>> failures_;

    QHash<QString, QVector<CannedResult>> answers_;
    bool open_ = true;
    int depth_ = 0;
};
