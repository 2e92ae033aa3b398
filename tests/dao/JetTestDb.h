// An in-memory SQLite database with the old engine's functions, answering statements of the old
// dialect as compact text: rows joined by ";", cells by "|", Null as "NULL", a failure as
// "error: " and its message.
#pragma once

#include "support/QStringPrinter.h"
#include "platform/dao/JetFunctions.h"
#include "platform/dao/JetSqlRewriter.h"
#include "platform/runtime/RuntimeError.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ostream>


class JetTestDb {
public:
    JetTestDb()
    {
        sqlite3_open(":memory:", &db);
        dao::JetFunctions::registerAll(db);
    }
    ~JetTestDb() { sqlite3_close(db); }
    JetTestDb(const JetTestDb&) = delete;
    JetTestDb& operator=(const JetTestDb&) = delete;

    // SQLite's own SQL, for setting up.
    void native(const char* sql)
    {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << sql;
    }

    // Rewrites a statement of the old dialect and runs it on SQLite.
    QString query(const QString& jet)
    {
        QString sql;
        try {
            sql = dao::JetSqlRewriter::rewrite(jet).sql;
        } catch (const rt::RuntimeError& e) {
            return QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
        return run(sql);
    }

    QString run(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
            return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" in ") + sql;
        QStringList rows;
        int rc = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells << cell(st, i);
            rows << cells.join(u'|');
        }
        QString result = rows.join(u';');
        if (rc != SQLITE_DONE)
            result = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return result;
    }

    // The value of one expression of the old dialect.
    QString value(const QString& jetExpression) { return query(QStringLiteral("SELECT ") + jetExpression); }

    int changes() const { return sqlite3_changes(db); }

    sqlite3* db = nullptr;

private:
    static QString cell(sqlite3_stmt* st, int i)
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL: return QStringLiteral("NULL");
        case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT: return QString::number(sqlite3_column_double(st, i), 'g', 15);
        default:
            return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(st, i)),
                                      sqlite3_column_bytes16(st, i) / 2);
        }
    }
};
