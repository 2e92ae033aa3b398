// A disk that fills, for a test: SQLite's page limit on the schema of a database file as the
// connection that writes it sees the file (attached to a work file or opened itself). Writes past the
// room left fail as they do on a full disk.
#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <sqlite3.h>

namespace diskroom {

// The schema under which the connection holds the file; empty when it does not hold it.
inline QByteArray schemaOf(sqlite3* db, const QString& path)
{
    QByteArray schema;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            if (QFileInfo(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))) == QFileInfo(path))
                schema = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    return schema;
}

// The first column of "PRAGMA <schema>.<name>", as text.
inline QString pragma(sqlite3* db, const QByteArray& schema, const QByteArray& name)
{
    QString value;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, QByteArray("PRAGMA " + schema + "." + name).constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return value;
}

// Leaves the file about bytes of room (its free pages count); a negative bytes lifts the limit.
inline bool leaveRoom(sqlite3* db, const QString& path, qint64 bytes)
{
    const QByteArray schema = schemaOf(db, path);
    if (schema.isEmpty())
        return false;
    qint64 pages = 1073741823;
    if (bytes >= 0) {
        const qint64 room = bytes / std::max(1, pragma(db, schema, "page_size").toInt());
        pages = pragma(db, schema, "page_count").toLongLong() + std::max<qint64>(0, room - pragma(db, schema, "freelist_count").toLongLong());
    }
    return sqlite3_exec(db, QByteArray("PRAGMA " + schema + ".max_page_count = " + QByteArray::number(pages)).constData(), nullptr, nullptr,
                        nullptr) == SQLITE_OK;
}

// SQLite's integrity check of the file, through the connection.
inline QString integrity(sqlite3* db, const QString& path) { return pragma(db, schemaOf(db, path), "integrity_check"); }

}  // namespace diskroom
