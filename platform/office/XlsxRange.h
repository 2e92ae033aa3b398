// A block of cells of a sheet by its first and last row and column (1-based); empty when firstRow is 0.
#pragma once

namespace office {

struct XlsxRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    bool isEmpty() const { return firstRow == 0; }
    int rowCount() const { return isEmpty() ? 0 : lastRow - firstRow + 1; }
    int columnCount() const { return isEmpty() ? 0 : lastColumn - firstColumn + 1; }
    void include(int row, int column)
    {
        if (isEmpty()) {
            firstRow = lastRow = row;
            firstColumn = lastColumn = column;
            return;
        }
        if (row < firstRow) firstRow = row;
        if (row > lastRow) lastRow = row;
        if (column < firstColumn) firstColumn = column;
        if (column > lastColumn) lastColumn = column;
    }
    friend bool operator==(const XlsxRange&, const XlsxRange&) = default;
};

}  // namespace office
