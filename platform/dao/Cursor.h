// The rows of one statement as a back end delivers them: column descriptions, then rows appended to
// a row cache one at a time. Record sets keep the cache; a cursor only reads forward.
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
};

}  // namespace dao
