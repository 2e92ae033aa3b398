// What the parts of a grid (columns, style sets, selected bookmarks, the active cell) ask of the grid
// that owns them. The grid and the combo implement it; every member has a harmless default.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>

class SSGridHost {
public:
    // What changed in a column, so that a view redraws only what it must.
    enum class ColumnChange { Caption, Width, Visible, Look, Style, Selected, List, Other };

    virtual ~SSGridHost() = default;

    virtual void columnChanged(int col, ColumnChange what) {}
    virtual void columnsChanged() {}  // columns added or removed
    virtual void styleSetsChanged() {}
    virtual void selectionChanged() {}
    // Rows that selected bookmarks stand for: the row of a bookmark (-1 when the host has none for it)
    // and the bookmark of a row.
    virtual int selectionRowOf(const rt::Variant& bookmark) { return -1; }
    virtual rt::Variant selectionBookmarkOf(int row) { return rt::Variant(); }

    // Cells of the row in context: the row being drawn while it is drawn, the current row otherwise.
    virtual QString columnText(int col) { return QString(); }
    virtual void setColumnText(int col, const QString& text) {}
    virtual rt::Variant columnValue(int col) { return rt::Variant(); }
    virtual void setColumnValue(int col, const rt::Variant& value) {}
    virtual void setColumnCellStyle(int col, const QString& styleName) {}
    virtual QString columnCellStyle(int col) { return QString(); }
    // Cells of any row, by bookmark.
    virtual QString columnCellText(int col, const rt::Variant& bookmark) { return QString(); }
    virtual rt::Variant columnCellValue(int col, const rt::Variant& bookmark) { return rt::Variant(); }
    // Left edge of a column in twips from the grid's left edge; 0 for a hidden column.
    virtual double columnLeft(int col) { return 0; }

    // The current cell's edit state.
    virtual QString activeText() { return QString(); }
    virtual void setActiveText(const QString& text) {}
    virtual rt::Variant activeValue() { return rt::Variant(); }
    virtual int activeSelStart() { return 0; }
    virtual int activeSelLength() { return 0; }
    virtual void setActiveSelection(int start, int length) {}
};
