/*
 * Holds a fixed block of rows: one bookmark for each row, and the cell values in a flat array with
 * a parallel array marking the cells that were filled. The capacity set at construction bounds the
 * access to bookmarks and cells, while the row count is only the supplier's report of how many
 * rows it filled. Reading or writing outside the block raises a subscript error, but HasValue
 * answers false there.
 */
#include "platform/widgets/SSRowBuffer.h"
#include "platform/runtime/RuntimeError.h"

SSRowBuffer::SSRowBuffer(int rows, QStringList columnNames, ReadType readType)
    : capacity_(rows < 0 ? 0 : rows), rowCount_(capacity_), columnNames_(std::move(columnNames)),
      readType_(readType)
{
    bookmarks_.resize(capacity_);
    values_.resize(qsizetype(capacity_) * columnNames_.size());
    set_.resize(values_.size());
}

// Neither resizes nor clears the arrays; a negative count becomes 0.
void SSRowBuffer::setRowCount(int rows)
{
    rowCount_ = rows < 0 ? 0 : (rows > capacity_ ? capacity_ : rows);
}

bool SSRowBuffer::inRange(int row, int col) const
{
    return row >= 0 && row < capacity_ && col >= 0 && col < ColumnCount();
}

rt::Variant SSRowBuffer::Bookmark(int row) const
{
    if (row < 0 || row >= capacity_)
        rt::raise(rt::errSubscript, QStringLiteral("SSRowBuffer::Bookmark"));
    return bookmarks_[row];
}

void SSRowBuffer::setBookmark(int row, const rt::Variant& bookmark)
{
    if (row < 0 || row >= capacity_)
        rt::raise(rt::errSubscript, QStringLiteral("SSRowBuffer::Bookmark"));
    bookmarks_[row] = bookmark;
}

rt::Variant SSRowBuffer::Value(int row, int col) const
{
    if (!inRange(row, col))
        rt::raise(rt::errSubscript, QStringLiteral("SSRowBuffer::Value"));
    return values_[qsizetype(row) * ColumnCount() + col];
}

void SSRowBuffer::setValue(int row, int col, const rt::Variant& value)
{
    if (!inRange(row, col))
        rt::raise(rt::errSubscript, QStringLiteral("SSRowBuffer::Value"));
    // With 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7.
    qsizetype i = qsizetype(row) * ColumnCount() + col;
    values_[i] = value;
    // Marks the cell even when the value stored is Null, so HasValue can tell that from a cell
    // never filled.
    set_[i] = true;
}

bool SSRowBuffer::HasValue(int row, int col) const
{
    return inRange(row, col) && set_[qsizetype(row) * ColumnCount() + col];
}
