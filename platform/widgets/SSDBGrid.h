// The unbound data grid as the framework sees it: the members of the old data-widgets grid that the
// list view, the details window and the pickers use. The grid holds no data of its own: it asks for
// rows by bookmark (in this system the 1-based position of a row in an in-memory record set), raises
// RowLoaded when it needs a row's cells, and asks the same code to write, add and delete rows. An
// edited row is committed when the current row changes, when the grid loses the focus, on Ctrl+S,
// when the code calls Update (before list commands) and when its window closes; a refused write keeps
// the row current and the edits in place.
//
// Free of widget headers: headless code includes it. The Qt grid (SSDBGridWidget) and the fake grid
// of the tests (FakeSSDBGrid) implement it over SSGridCore.
#pragma once

#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include "platform/widgets/SSActiveCell.h"
#include "platform/widgets/SSColumns.h"
#include "platform/widgets/SSFontSpec.h"
#include "platform/widgets/SSRowBuffer.h"
#include "platform/widgets/SSSelBookmarks.h"
#include "platform/widgets/SSStyleSets.h"
#include <QString>
#include <cstdint>

enum SSDataMode : int {
    ssDataModeUnbound = 1,  // rows come from UnboundReadData
    ssDataModeAddItem = 2,  // rows are added one by one with AddItem
};

// Row and column selection, numbered as the old SelectTypeRow and SelectTypeCol.
enum SSSelectionType : int {
    ssSelectionTypeNone = 0,
    ssSelectionTypeSingleSelect = 1,
    ssSelectionTypeMultiSelect = 2,
    ssSelectionTypeMultiSelectRange = 3,
};

// What a selection change was about (SelChange).
enum SSSelChangeType : int { ssSelChangeRows = 1, ssSelChangeColumns = 2 };

// Mouse buttons and shift states as the old events passed them.
enum SSMouseButton : int { ssLeftButton = 1, ssRightButton = 2, ssMiddleButton = 4 };
enum SSShiftState : int { ssShiftMask = 1, ssCtrlMask = 2, ssAltMask = 4 };

// Geometry is in twips: 15 to the pixel at 96 dots per inch.
constexpr double ssTwipsPerPixel = 15.0;

class SSDBGrid : public rt::Object {
public:
    ~SSDBGrid() override = default;
    QString className() const override { return QStringLiteral("SSDBGrid"); }

    // ---- The control ---------------------------------------------------------------------------
    virtual QString Name() const = 0;
    virtual QString Tag() const = 0;
    virtual void setTag(const QString& tag) = 0;
    virtual bool Visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;
    virtual double Left() const = 0;    // twips, in the parent
    virtual double Top() const = 0;
    virtual double Width() const = 0;
    virtual double Height() const = 0;
    virtual void Move(double left, double top, double width, double height) = 0;

    // ---- Rows --------------------------------------------------------------------------------
    virtual int DataMode() const = 0;
    virtual void setDataMode(int mode) = 0;
    // The number of rows (not counting the add-new row).
    virtual int Rows() const = 0;
    virtual void setRows(int rows) = 0;
    // Forgets every row and reads again from the first, which becomes current; the selection is cleared.
    virtual void ReBind() = 0;
    // Reads and draws the rows again, keeping the current row and the scroll position.
    virtual void Refresh() = 0;
    // While off, nothing is drawn and no row is asked for.
    virtual bool Redraw() const = 0;
    virtual void setRedraw(bool on) = 0;

    // Bookmark of the current row: Null on the add-new row, Empty when there is no current row.
    // Setting it makes the row with that bookmark current.
    virtual rt::Variant Bookmark() = 0;
    virtual void setBookmark(const rt::Variant& bookmark) = 0;
    // Bookmark of the first row shown; setting it scrolls that row to the top.
    virtual rt::Variant FirstRow() = 0;
    virtual void setFirstRow(const rt::Variant& bookmark) = 0;
    // Number of rows shown (the last may be shown in part).
    virtual int VisibleRows() const = 0;
    // The current row's number among the rows shown (0 is the top one), -1 when it is not shown.
    virtual int Row() const = 0;
    virtual void setRow(int visibleRow) = 0;
    // The current column, -1 for none.
    virtual int Col() const = 0;
    virtual void setCol(int col) = 0;
    // Bookmark of a row shown (0 is the top one); Empty beyond the rows.
    virtual rt::Variant RowBookmark(int visibleRow) = 0;
    // The row shown at a height (twips from the grid's top), -1 in the header or below the rows.
    virtual int RowContaining(double y) const = 0;
    // The column at a distance (twips from the grid's left edge), -1 for none.
    virtual int ColContaining(double x) const = 0;
    // True when the current row is the add-new row.
    virtual bool IsAddRow() const = 0;
    virtual void MoveFirst() = 0;
    virtual void MovePrevious() = 0;
    virtual void MoveNext() = 0;
    virtual void MoveLast() = 0;
    // Moves the current row by a number of rows (negative: up).
    virtual void MoveRecords(int rows) = 0;
    // Scrolls by columns and rows without moving the current row.
    virtual void Scroll(int cols, int rows) = 0;

    // ---- Selection ---------------------------------------------------------------------------
    virtual SSSelBookmarks& SelBookmarks() = 0;
    // The row a picker takes: when no row is selected, the row that carries the row marker (the
    // current row, never the add-new row) becomes the selection, as the row the user means. True
    // when a row is selected afterwards.
    virtual bool SelectMarkedRow() = 0;
    virtual int SelectTypeRow() const = 0;
    virtual void setSelectTypeRow(int type) = 0;
    virtual int SelectTypeCol() const = 0;
    virtual void setSelectTypeCol(int type) = 0;
    // True: a click in a cell selects no row (rows are selected on their record selectors).
    virtual bool SelectByCell() const = 0;
    virtual void setSelectByCell(bool on) = 0;
    // Most rows that may be selected at once, 0 for no limit.
    virtual int MaxSelectedRows() const = 0;
    virtual void setMaxSelectedRows(int rows) = 0;

    // ---- Columns, header and look ------------------------------------------------------------
    virtual SSColumns& Columns() = 0;
    // The place of column col on the screen, counted from the left; the user may move columns, so it
    // need not be col.
    virtual int ColumnPosition(int col) const = 0;
    virtual int HeadLines() const = 0;  // lines of header text, 1 to 3 (0 hides the header)
    virtual void setHeadLines(int lines) = 0;
    virtual double RowHeight() const = 0;  // twips
    virtual void setRowHeight(double twips) = 0;
    virtual SSFontSpec Font() const = 0;
    virtual void setFont(const SSFontSpec& font) = 0;  // parts not set keep their value
    virtual SSFontSpec HeadFont() const = 0;
    virtual void setHeadFont(const SSFontSpec& font) = 0;
    // The width in twips that a text takes on one line in the cells' font (heading: the header's
    // font, bold), as the view measures it; without a view an estimate from the font's size.
    virtual double TextWidth(const QString& text, bool heading) const = 0;
    virtual std::uint32_t BackColor() const = 0;
    virtual void setBackColor(std::uint32_t colour) = 0;
    virtual std::uint32_t ForeColor() const = 0;
    virtual void setForeColor(std::uint32_t colour) = 0;
    // Colours of even and odd rows (counted from 0); they replace BackColor and ForeColor when set.
    virtual void setBackColorEven(std::uint32_t colour) = 0;
    virtual void setBackColorOdd(std::uint32_t colour) = 0;
    virtual void setForeColorEven(std::uint32_t colour) = 0;
    virtual void setForeColorOdd(std::uint32_t colour) = 0;
    virtual SSStyleSets& StyleSets() = 0;

    // ---- Editing -----------------------------------------------------------------------------
    virtual bool AllowAddNew() const = 0;
    virtual void setAllowAddNew(bool on) = 0;
    virtual bool AllowUpdate() const = 0;
    virtual void setAllowUpdate(bool on) = 0;
    virtual bool AllowDelete() const = 0;
    virtual void setAllowDelete(bool on) = 0;
    // True while the current row holds changes not yet written (or its cell editor holds a change).
    virtual bool DataChanged() const = 0;
    // Setting False forgets that the row holds changes, so that leaving it writes nothing.
    virtual void setDataChanged(bool changed) = 0;
    // Commits the current row: the open cell edit, then the row write. True when nothing is left
    // pending; False when the cell update or the write was refused (the row stays current).
    virtual bool Update() = 0;
    // Discards the current row's changes and the open cell edit.
    virtual void CancelUpdate() = 0;
    // Deletes the selected rows through BeforeDelete and UnboundDeleteRow.
    virtual void DeleteSelected() = 0;
    virtual SSActiveCell& ActiveCell() = 0;
    // The drop-down list of the current cell: open or closed.
    virtual bool DroppedDown() const = 0;
    virtual void setDroppedDown(bool open) = 0;

    // ---- Rows added one by one (DataMode ssDataModeAddItem) ---------------------------------
    // Adds a row whose cells are the text split at FieldSeparator; at a position from 0, or at the end.
    virtual void AddItem(const QString& text, int index = -1) = 0;
    virtual void RemoveItem(int index) = 0;
    virtual void RemoveAll() = 0;
    virtual QString FieldSeparator() const = 0;
    virtual void setFieldSeparator(const QString& separator) = 0;

    // ---- Events ------------------------------------------------------------------------------
    // Rows wanted: fill bookmarks (and values if wished) of up to RowCount rows after StartLocation
    // (Null: from the first row), or before it when ReadPriorRows; set RowCount to the rows filled.
    rt::Event<SSRowBuffer&, const rt::Variant&, bool> UnboundReadData;
    // The bookmark NumberOfRowsToMove rows after StartLocation (Null: before the first row). Without
    // a handler bookmarks are taken to be 1-based positions.
    rt::Event<const rt::Variant&, int, rt::Variant&> UnboundPositionData;
    // The changed row (one buffer row, changed cells set) is to be written at WriteLocation; setting the
    // buffer's RowCount to 0 (or raising) says nothing was written. A new WriteLocation becomes the
    // row's bookmark.
    rt::Event<SSRowBuffer&, rt::Variant&> UnboundWriteData;
    // The add-new row is to be added; set NewRowBookmark. RowCount 0 or an error: nothing was added.
    rt::Event<SSRowBuffer&, rt::Variant&> UnboundAddData;
    // A row is to be deleted; raising refuses it.
    rt::Event<const rt::Variant&> UnboundDeleteRow;
    // A row is about to be drawn: set the cells' Text, Value and CellStyleSet through Columns.
    rt::Event<const rt::Variant&> RowLoaded;
    rt::Event<bool&> BeforeUpdate;                        // Cancel
    rt::Event<int> AfterUpdate;                           // status: 0 written, -1 nothing written
    rt::Event<int, const rt::Variant&, bool&> BeforeColUpdate;  // ColIndex, OldValue, Cancel
    rt::Event<int> AfterColUpdate;                        // ColIndex
    rt::Event<bool&> BeforeInsert;                        // Cancel: typing into the add-new row
    rt::Event<> AfterInsert;
    rt::Event<bool&, bool&> BeforeDelete;                 // Cancel, DispPromptMsg
    rt::Event<> AfterDelete;
    rt::Event<const rt::Variant&, int> RowColChange;      // LastRow (bookmark), LastCol
    rt::Event<int> SelChange;                             // SSSelChangeType
    rt::Event<int> HeadClick;                             // ColIndex
    rt::Event<> Click;
    rt::Event<> DblClick;
    rt::Event<int, int, double, double> MouseDown;        // Button, Shift, X, Y (twips)
    rt::Event<int, int, double, double> MouseUp;
    rt::Event<int&, int> KeyDown;                         // KeyCode (0 swallows the key), Shift
    rt::Event<int&, int> KeyUp;
    rt::Event<int&> KeyPress;                             // KeyAscii (0 swallows, another code replaces)
    rt::Event<> Change;                                   // the current cell's text changed
    rt::Event<> GotFocus;
    rt::Event<> LostFocus;
    rt::Event<> ComboDropDown;
    rt::Event<> ComboCloseUp;
    rt::Event<> BtnClick;
    rt::Event<int, int&> Error;                           // DataError, Response (0: show no message)
};
