// The rows of one SQLite statement. It steps the first row at once so that columns without a
// declared type (expressions) get a type code from their first value.
#pragma once

#include "platform/dao/Cursor.h"
#include <memory>

struct sqlite3_stmt;

namespace dao {

class SqliteBackend;

class SqliteCursor : public Cursor {
public:
    // Takes the prepared, bound statement. withKey: column 0 is the row key of table schema.table.
    SqliteCursor(std::shared_ptr<SqliteBackend> backend, sqlite3_stmt* stmt, bool withKey, QString schema,
                 QString table);
    ~SqliteCursor() override;

    const QVector<ColumnInfo>& columns() const override { return columns_; }
    bool hasRowKey() const override { return withKey_; }
    QString updateSchema() const override { return schema_; }
    QString updateTable() const override { return table_; }
    bool fetch(RowCache& cache) override;
    void rewind() override;
    void close() override;
    bool isClosed() const override { return stmt_ == nullptr; }

private:
    void copyRow(RowCache& cache);
    void finish();

    std::shared_ptr<SqliteBackend> backend_;
    sqlite3_stmt* stmt_;
    bool withKey_;
    QString schema_;
    QString table_;
    int first_ = 0;  // first visible column of the statement
    int count_ = 0;  // visible columns
    bool pending_ = false;  // a stepped row not yet copied
    bool done_ = false;
    bool active_ = false;   // stepped and not yet reset
    QVector<ColumnInfo> columns_;
};

}  // namespace dao
