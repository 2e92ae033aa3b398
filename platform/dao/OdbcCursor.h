// The rows of one ODBC statement, read with SQLFetch and SQLGetData into the row cache: integers and
// Booleans as integers, numbers as doubles, dates and times as the stored ISO text, the rest as text.
#pragma once

#include "platform/dao/Cursor.h"
#include "platform/dao/OdbcStatement.h"
#include "platform/runtime/RuntimeError.h"
#include <memory>
#include <optional>

namespace dao {

class OdbcCursor : public Cursor {
public:
    explicit OdbcCursor(std::unique_ptr<OdbcStatement> statement);
    ~OdbcCursor() override;

    const QVector<ColumnInfo>& columns() const override { return columns_; }
    bool fetch(RowCache& cache) override;
    void rewind() override;
    void close() override;
    bool isClosed() const override { return !statement_; }
    // Read whole when opened: a statement left open would hold the connection (many drivers serve one
    // active result per connection) and locks on the server.
    bool atEnd() const override { return done_ || !statement_; }
    // SQLMoreResults: results without columns (row counts) are passed over.
    bool nextResult() override;

private:
    enum class Read : unsigned char { Integer, Real, Timestamp, Time, Binary, Text };
    void describe();

    std::unique_ptr<OdbcStatement> statement_;
    QVector<ColumnInfo> columns_;
    QVector<Read> reads_;
    bool done_ = false;
    bool morePending_ = false;  // the driver holds a further result after the one read
    std::optional<rt::RuntimeError> pendingError_;  // the driver refused the further result
};

}  // namespace dao
