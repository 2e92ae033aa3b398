// The rows of one SQLite statement. It steps the first row at once so that columns without a
// declared type (expressions) get a type code from their first value.
//
// It reads lazily: its record set reads rows as it moves. A statement not yet read to its end holds
// a read lock on the file, and other stations cannot write the file while it is held (their writes
// wait for it up to their busy timeout, then fail). So a cursor with a sink never keeps its
// statement open for long:
//   - before a connection of this thread writes or begins a transaction, the back end reads the rest
//     of every such cursor of the thread (settleAll), so that a snapshot stays a copy of the rows as
//     they were, the write never meets a half-read statement of its own connection, and never waits
//     for the lock of a statement of another connection of this program to the same file (which
//     could not let go of it while the writer waits);
//   - a moment after it was opened (settleDelay, one second by default) the event loop reads the rest
//     of its rows, so an idle window does not hold the lock while another station waits. Without an
//     event loop in the cursor's thread only the first rule applies.
// A failure while reading the rest is kept and raised by the record set's next move that needs rows.
#pragma once

#include "platform/dao/Cursor.h"
#include "platform/runtime/RuntimeError.h"
#include <memory>
#include <optional>

struct sqlite3_stmt;

namespace dao {

class SqliteBackend;

class SqliteCursor : public Cursor, public std::enable_shared_from_this<SqliteCursor> {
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
    bool readsLazily() const override { return true; }
    bool atEnd() const override { return !stmt_ || (done_ && !pending_ && !error_); }
    void setSink(RowCache* cache) override;
    void readRest() override;

    // Reads the rest of the rows of every cursor of this thread that has a sink and an open statement.
    static void settleAll();

    // Milliseconds after which the event loop reads the rest of a cursor's rows; 0 reads them at the
    // next pass of the loop. For tests.
    static int settleDelay();
    static void setSettleDelay(int ms);

    // The statement goes back to its connection's kept statements under that key when the cursor
    // closes, instead of being finalised.
    void keepStatement(const QString& key, std::int64_t stamp)
    {
        keepKey_ = key;
        keepStamp_ = stamp;
    }

private:
    void copyRow(RowCache& cache);
    void finish();
    void armSettle();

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
    int settleGeneration_ = 0;  // a settle timer of an earlier pass does nothing
    std::optional<rt::RuntimeError> error_;  // raised by readRest, given to the next fetch
    QVector<ColumnInfo> columns_;
    QString keepKey_;  // empty: finalised on close
    std::int64_t keepStamp_ = 0;
};

}  // namespace dao
