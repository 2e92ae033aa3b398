// Columns sized to their texts where the window has room: a table's columns whose texts on screen are
// cut get wider, out of the room the view has beside its columns, each at most as wide as its widest
// text (or heading) needs. Nothing gets narrower, nothing makes the view scroll sideways, and the
// columns the caller keeps as they are (sized by the user, say) are left alone. Both grids use it: the
// data grid and the pivot table.
#pragma once

#include <functional>

class QModelIndex;
class QTableView;

class GridColumnFit {
public:
    // Widens the cut columns into the spare room; true when a column changed. keep(col) true leaves a
    // column as it is. Cells spanning several columns count for none of them.
    static bool GrowIntoRoom(QTableView& view, const std::function<bool(int)>& keep = {});
    // The width (pixels) the column's texts on screen and its heading need.
    static int NeededWidth(const QTableView& view, int col);
    // The width (pixels) a cell's text needs; 0 for an empty cell or one spanning several columns.
    static int CellWidth(const QTableView& view, const QModelIndex& index);
};
