// A database file of generated rows for the benchmarks: one table made through a table definition (so
// that its columns carry the declared types of the layer), then filled with plain SQLite, row by row
// through one prepared INSERT in one transaction.
#pragma once

#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/TableDef.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <sqlite3.h>

namespace benchfile {

struct Column {
    const char* name;
    int type;  // the layer's type code (dao::dbText, dao::dbLong ...)
    int size;
};

// Makes the file at path with the table of the columns and rows rows: bind(insert, i) binds the values
// of row i (from 0). finish, when given, runs in the same transaction after the rows (an index).
inline void make(const QString& path, const QString& table, std::initializer_list<Column> columns, long rows,
                 const std::function<void(sqlite3_stmt*, long)>& bind, const char* finish = nullptr)
{
    auto db = dao::DBEngine::instance().CreateDatabase(path);
    auto td = db->CreateTableDef(table);
    QStringList marks;
    for (const Column& c : columns) {
        td->Fields()->Append(td->CreateField(QString::fromLatin1(c.name), c.type, c.size));
        marks << QStringLiteral("?");
    }
    db->TableDefs()->Append(td);
    db->Close();

    sqlite3* raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = (QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (") + marks.join(QLatin1Char(',')) +
                            QLatin1Char(')'))
                               .toUtf8();
    sqlite3_prepare_v2(raw, sql.constData(), -1, &insert, nullptr);
    for (long i = 0; i < rows; ++i) {
        bind(insert, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (finish)
        sqlite3_exec(raw, finish, nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

}  // namespace benchfile
