// A SQL Server connection for tests, answering from fixture rows: the catalogue procedures
// (sp_helpconstraint, sp_helpindex and any other statement given an answer), several result sets per
// statement included, and look-ups of names in sysobjects. It records every statement it is asked to
// run or open, in order. Statements without an answer fail as the server's would ("ODBC--call
// failed.", 3146).
#pragma once

#include "platform/dao/Backend.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Error.h"
#include "platform/runtime/Variant.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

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
                dao::RowCache::setInt(cells[i], v.toInt());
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
    // Names present in sysobjects.
    QSet<QString> sysobjects;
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

    long execute(const QString& sql, const dao::Params&) override
    {
        statements << sql;
        if (onExecute)
            onExecute(sql);
        return 0;
    }
    std::shared_ptr<dao::Cursor> openCursor(const QString& sql, const dao::Params&, bool) override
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
        if (it == answers_.constEnd())
            dao::DBEngine::raise(dao::errOdbcCallFailed, QStringLiteral("Database::OpenRecordset"),
                                 QStringLiteral("ODBC--call failed."));
        return std::make_shared<CannedServerCursor>(*it);
    }
    QString selectAllFrom(const QString& objectName) const override { return QStringLiteral("SELECT * FROM ") + objectName; }

    QVector<dao::TableInfo> tables() override { return {}; }
    QVector<dao::ColumnInfo> tableColumns(const dao::TableInfo&) override { return {}; }
    QVector<dao::IndexInfo> tableIndexes(const dao::TableInfo&) override { return {}; }

    void beginTrans() override { ++depth_; }
    void commitTrans() override { --depth_; }
    void rollback() override { --depth_; }
    int transactionDepth() const override { return depth_; }
    bool stillExecuting() const override { return false; }
    void cancel() override {}
    void setProgressCallback(std::function<void()>) override {}
    void setQueryTimeout(int) override {}
    QString dbmsName() override { return QStringLiteral("Microsoft SQL Server"); }

private:
    static QString normal(const QString& statement) { return statement.simplified().toLower(); }

    QHash<QString, QVector<CannedResult>> answers_;
    bool open_ = true;
    int depth_ = 0;
};
