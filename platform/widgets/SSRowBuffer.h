// The rows handed between the grid and the code that supplies them in unbound mode: for a read, the
// grid says how many rows it wants and the supplier fills bookmarks (and, when it likes, cell values)
// and says how many rows it filled; for a write or an add, one row holds the changed cells.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <QStringList>
#include <QVector>

class SSRowBuffer {
public:
    enum ReadType { AllData = 0, BookmarksOnly = 1 };

    SSRowBuffer(int rows, QStringList columnNames, ReadType readType = AllData);

    int RowCount() const { return rowCount_; }
    // The supplier sets how many rows it filled; more than the grid asked for is cut to that.
    void setRowCount(int rows);
    int ColumnCount() const { return int(columnNames_.size()); }
    QString ColumnName(int col) const { return columnNames_.value(col); }
    int ReadTypeOf() const { return readType_; }

    rt::Variant Bookmark(int row) const;
    void setBookmark(int row, const rt::Variant& bookmark);
    rt::Variant Value(int row, int col) const;
    void setValue(int row, int col, const rt::Variant& value);
    // True when a value was put in this cell.
    bool HasValue(int row, int col) const;

    int capacity() const { return capacity_; }

private:
    bool inRange(int row, int col) const;

    int capacity_;
    int rowCount_;
    QStringList columnNames_;
    ReadType readType_;
    QVector<rt::Variant> bookmarks_;
    QVector<rt::Variant> values_;  // row-major
    QVector<bool> set_;
};
