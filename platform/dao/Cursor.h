// The rows of one statement as a back end delivers them: column descriptions, then rows appended to
// a row cache one at a time. Record sets keep the cache; a cursor only reads forward.
//
// A cursor that reads lazily lets its record set leave rows unread until a move needs them. Its
// record set names its cache as the cursor's sink, so that the cursor can read the rest of its rows
// into it on its own (readRest): its back end asks for that before the connection writes, and when
// the statement has been left open too long (see SqliteCursor).
#pragma once

#include "platform/dao/RowCache.h"
#include <QString>
#include <QVector>

namespace dao {

struct ColumnInfo {
    QString name;
    int type = 0;        // type code
    int size = 0;        // defined size
    int attributes = 0;  // field attributes (auto-increment, fixed or variable)
    bool required = false;
    QString defaultValue;
    QString sourceTable;  // the table a column comes from, empty for expressions
    QString sourceField;
};

class Cursor {
public:
    virtual ~Cursor();
    virtual const QVector<ColumnInfo>& columns() const = 0;
    // True when each row carries the key of its table row after its visible values (updatable rows).
    virtual bool hasRowKey() const { return false; }
    // The table that updates go to: its schema and name (set when hasRowKey()).
    virtual QString updateSchema() const { return QString(); }
    virtual QString updateTable() const { return QString(); }
    // Reads the next row and appends it to the cache; false after the last row.
    virtual bool fetch(RowCache& cache) = 0;
    // Runs the statement again from the start (parameters kept).
    virtual void rewind() = 0;
    virtual void close() = 0;
    virtual bool isClosed() const = 0;

    // True when the record set may read the rows as it moves; false: it reads them all when opened.
    virtual bool readsLazily() const { return false; }
    // True once the last row was read (or the cursor is closed): fetch gives no more rows.
    virtual bool atEnd() const = 0;
    // The cache readRest appends to; none (the default) for a cursor that is read only by its owner.
    virtual void setSink(RowCache* cache) { sink_ = cache; }
    RowCache* sink() const { return sink_; }
    // Reads every row not yet read into the sink; nothing without a sink or at the end.
    virtual void readRest();
    // Moves to the statement's next result (a procedure may answer several): true with that result's
    // columns and rows ready to fetch, false when there is none (the cursor is then at its end).
    virtual bool nextResult() { return false; }

private:
    RowCache* sink_ = nullptr;
};

}  // namespace dao
