// The grid's state and protocol without any widget: rows asked for by bookmark only when they are
// shown, cells and their styles, the current cell, the selection, the cell and row commit protocol,
// and the keys, clicks and focus changes a view reports. The Qt grid and the fake grid of the tests
// derive from it and differ only in the view hooks (protected, all optional).
#pragma once

#include "platform/widgets/SSCellLook.h"
#include "platform/widgets/SSDBGrid.h"
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

class SSGridCore : public SSDBGrid, protected SSGridHost {
public:
    SSGridCore();
    ~SSGridCore() override;

    // ---- SSDBGrid -------------------------------------------------------------------------------
    QString Name() const override { return name_; }
    QString Tag() const override { return tag_; }
    void setTag(const QString& tag) override { tag_ = tag; }
    bool Visible() const override { return visible_; }
    void setVisible(bool visible) override;
    bool Enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    void SetFocus() override;
    bool HasFocus() const override { return focus_; }
    double Left() const override { return left_; }
    double Top() const override { return top_; }
    double Width() const override { return width_; }
    double Height() const override { return height_; }
    void Move(double left, double top, double width, double height) override;

    int DataMode() const override { return dataMode_; }
    void setDataMode(int mode) override;
    int Rows() const override { return rows_; }
    void setRows(int rows) override;
    void ReBind() override;
    void Refresh() override;
    bool Redraw() const override { return redraw_; }
    void setRedraw(bool on) override;

    rt::Variant Bookmark() override;
    void setBookmark(const rt::Variant& bookmark) override;
    rt::Variant FirstRow() override;
    void setFirstRow(const rt::Variant& bookmark) override;
    int VisibleRows() const override;
    int Row() const override;
    void setRow(int visibleRow) override;
    int Col() const override { return curCol_; }
    void setCol(int col) override;
    rt::Variant RowBookmark(int visibleRow) override;
    int RowContaining(double y) const override;
    int ColContaining(double x) const override;
    bool IsAddRow() const override { return curRow_ >= 0 && isAddRow(curRow_); }
    void MoveFirst() override;
    void MovePrevious() override;
    void MoveNext() override;
    void MoveLast() override;
    void MoveRecords(int rows) override;
    void Scroll(int cols, int rows) override;

    SSSelBookmarks& SelBookmarks() override { return selBookmarks_; }
    bool SelectMarkedRow() override;
    int SelectTypeRow() const override { return selectTypeRow_; }
    void setSelectTypeRow(int type) override { selectTypeRow_ = type; }
    int SelectTypeCol() const override { return selectTypeCol_; }
    void setSelectTypeCol(int type) override { selectTypeCol_ = type; }
    bool SelectByCell() const override { return selectByCell_; }
    void setSelectByCell(bool on) override { selectByCell_ = on; }
    int MaxSelectedRows() const override { return maxSelectedRows_; }
    void setMaxSelectedRows(int rows) override { maxSelectedRows_ = rows < 0 ? 0 : rows; }

    SSColumns& Columns() override { return columns_; }
    int ColumnPosition(int col) const override { return viewColumnPosition(col); }
    int HeadLines() const override { return headLines_; }
    void setHeadLines(int lines) override;
    double RowHeight() const override { return rowHeight_; }
    void setRowHeight(double twips) override;
    SSFontSpec Font() const override { return font_; }
    void setFont(const SSFontSpec& font) override;
    SSFontSpec HeadFont() const override { return headFont_; }
    void setHeadFont(const SSFontSpec& font) override;
    double TextWidth(const QString& text, bool heading) const override;
    std::uint32_t BackColor() const override { return backColor_; }
    void setBackColor(std::uint32_t colour) override;
    std::uint32_t ForeColor() const override { return foreColor_; }
    void setForeColor(std::uint32_t colour) override;
    void setBackColorEven(std::uint32_t colour) override;
    void setBackColorOdd(std::uint32_t colour) override;
    void setForeColorEven(std::uint32_t colour) override;
    void setForeColorOdd(std::uint32_t colour) override;
    SSStyleSets& StyleSets() override { return styleSets_; }

    bool AllowAddNew() const override { return allowAddNew_; }
    void setAllowAddNew(bool on) override;
    bool AllowUpdate() const override { return allowUpdate_; }
    void setAllowUpdate(bool on) override;
    bool AllowDelete() const override { return allowDelete_; }
    void setAllowDelete(bool on) override { allowDelete_ = on; }
    bool DataChanged() const override;
    void setDataChanged(bool changed) override;
    bool Update() override;
    void CancelUpdate() override;
    void DeleteSelected() override;
    SSActiveCell& ActiveCell() override { return activeCell_; }
    bool DroppedDown() const override { return droppedDown_; }
    void setDroppedDown(bool open) override;

    void AddItem(const QString& text, int index = -1) override;
    void RemoveItem(int index) override;
    void RemoveAll() override;
    QString FieldSeparator() const override { return fieldSeparator_; }
    void setFieldSeparator(const QString& separator) override { fieldSeparator_ = separator; }

    // ---- What a view reads ----------------------------------------------------------------------
    int modelRowCount() const { return rows_ + (allowAddNew_ ? 1 : 0); }
    bool isAddRow(int row) const { return allowAddNew_ && row == rows_; }
    int currentRow() const { return curRow_; }
    int topRow() const { return topRow_; }
    // The text shown in a cell; reads and draws the row first when it was not yet.
    QString displayText(int row, int col);
    rt::Variant cellValue(int row, int col);
    QString cellStyleName(int row, int col);
    SSCellLook cellLook(int row, int col);
    SSCellLook headLook(int col) const;
    // The look a cell gets from the grid's colours, a column style set and a cell style set.
    SSCellLook resolveLook(int row, const QString& columnStyle, const QString& cellStyle) const;
    bool isCellEditable(int row, int col) const;
    bool isRowSelected(int row) const;
    bool isRowDirty(int row) const { return row == curRow_ && DataChanged(); }
    bool isRowLoaded(int row) const;    // its bookmark was read
    bool isRowDrawn(int row) const;     // RowLoaded ran for it
    bool editorOpen() const { return editorOpen_; }
    const QString& editorOriginal() const { return editorOriginal_; }
    int editorCol() const { return editorCol_; }
    // Pixel geometry the views draw with, so that RowContaining and ColContaining agree with them.
    int headerHeightPx() const;
    int rowHeightPx() const;
    int columnWidthPx(int col) const;
    static constexpr int recordSelectorWidthPx = 16;

    // Counters for tests and benchmarks.
    int readRequestCount() const { return readRequests_; }
    int rowsReadCount() const { return rowsRead_; }
    int rowsDrawnCount() const { return rowsDrawn_; }
    int cachedRowCount() const { return int(cache_.size()); }
    void resetCounters() { readRequests_ = rowsRead_ = rowsDrawn_ = 0; }

    // ---- What a view reports ----------------------------------------------------------------------
    // The user (or the view) moves the current cell: commits the open cell edit and, when the row
    // changes, the row. False when either was refused: the current cell stays.
    bool requestMove(int row, int col);
    // An editor opens on the current cell; false when the cell may not be edited now.
    bool beginEdit(int col);
    void editorOpened(int col, const QString& text);
    void editorClosed();
    void editorTextChanged();
    // A cell edit is committed with a new value (BeforeColUpdate, AfterColUpdate); false when refused,
    // in which case the cell keeps its old value.
    bool cellUpdate(int col, const rt::Variant& value, const QString& text);
    // Commits the open editor, if any; false when its update was refused.
    bool commitEditor();
    bool lastCellUpdateRefused() const { return lastCellRefused_; }
    void clearCellRefusal() { lastCellRefused_ = false; }
    // Keys: true when the grid or its handlers consumed the key. KeyPress may replace the code.
    bool keyDown(int& keyCode, int shift);
    void keyUp(int& keyCode, int shift);
    bool keyPress(int& keyAscii);
    void gotFocus();
    void lostFocus();
    // The grid's window is closing; false when a pending row could not be written.
    bool closeRequested();
    void mouseDown(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);
    void clicked();
    void doubleClicked();
    void headerClicked(int col, int shift);
    // A right press on a header: the column becomes the selection unless it is part of it.
    void headerPressedRight(int col);
    void recordSelectorClicked(int row, int shift);
    // The user clicked a cell (after it became current) or moved to it with a key: the selection
    // follows the row (Shift reaches from the last row chosen, or from the row the key left, fromRow,
    // when none was chosen yet; Ctrl with a click adds or takes away the row, Ctrl with a key moves the
    // current row only).
    void cellChosen(int row, int shift, bool byKey, int fromRow = -1);
    // The row a key that moves the current row from fromRow to row stops at: a key that extends the
    // marking (Shift held) marks records, so it stops at the last record instead of entering the
    // add-new row; any other key, and a key on the add-new row already, goes where it leads.
    int keyTargetRow(int fromRow, int row, int shift) const;
    // A key leaves the add-new row (Down, or Tab or Return past its last cell): a row typed there is
    // written and the current cell moves to the fresh add-new row below it, in column col. False when
    // the current row is not the add-new row or holds nothing to write; a refused write keeps the row.
    bool leaveAddRow(int col, bool& written);
    // A right press on a row, or the row's menu opened by key at the current row: a row outside the
    // selection becomes current and the selection alone; a row inside the selection keeps it, so that
    // the menu's commands act on the rows the user sees marked. False when the row could not become
    // current (the row being left could not be written).
    bool rowMenuChosen(int row);
    // Ctrl+Space: the current row is added to the selection, or taken out of it.
    void toggleCurrentRow();
    // Delete was pressed in the current cell. When the cell can be edited and its editor is open, or the
    // one row selected was chosen by clicking a cell (not by its record selector), the key edits the
    // cell: that selection ends, so that the key deletes no row. True when the key is the cell's.
    bool deleteKeyInCell();
    void scrolledTo(int topRow);
    void columnResized(int col, double twips);
    void buttonClicked();
    void dropDownOpening();
    void dropDownClosed(int chosenIndex);

protected:
    // ---- View hooks ---------------------------------------------------------------------------
    virtual void viewReset() {}
    virtual void viewRowsInserted(int first, int last) {}
    virtual void viewRowsRemoved(int first, int last) {}
    virtual void viewRowsChanged(int first, int last) {}
    virtual void viewColumnsReset() {}
    virtual void viewColumnChanged(int col, SSGridHost::ColumnChange what) {}
    virtual void viewLookChanged() {}
    virtual void viewCurrentChanged() {}
    virtual void viewScrollTo(int topRow) {}
    virtual void viewScrollColumns(int cols) {}
    virtual void viewRedrawChanged(bool on) {}
    virtual void viewVisibleChanged(bool visible) {}
    virtual void viewEnabledChanged(bool enabled) {}
    virtual void viewSetFocus() {}
    virtual void viewGeometryChanged() {}
    virtual int viewViewportHeightPx() const;
    virtual int viewColumnPosition(int col) const { return col; }
    virtual int viewHorizontalOffsetPx() const;
    // A text's width in pixels in the font as the view draws it; -1 when there is no view to ask.
    virtual int viewTextWidthPx(const QString& text, const SSFontSpec& font) const { return -1; }
    // The open cell editor (opened by the view).
    virtual QString viewEditorText() const { return QString(); }
    virtual void viewSetEditorText(const QString& text) {}
    virtual int viewEditorSelStart() const { return 0; }
    virtual int viewEditorSelLength() const { return 0; }
    virtual void viewSetEditorSelection(int start, int length) {}
    virtual void viewCloseEditor() {}
    virtual void viewSetDroppedDown(bool open) {}
    virtual void viewMessage(const QString& text) {}

    void setNameInternal(const QString& name) { name_ = name; }
    void setFocusState(bool focus) { focus_ = focus; }
    void setGeometryState(double left, double top, double width, double height);
    void setDroppedDownState(bool open) { droppedDown_ = open; }
    void setVisibleState(bool visible) { visible_ = visible; }

    // ---- SSGridHost -----------------------------------------------------------------------------
    void columnChanged(int col, ColumnChange what) override;
    void columnsChanged() override;
    void styleSetsChanged() override;
    void selectionChanged() override;
    int selectionRowOf(const rt::Variant& bookmark) override;
    rt::Variant selectionBookmarkOf(int row) override;
    QString columnText(int col) override;
    void setColumnText(int col, const QString& text) override;
    rt::Variant columnValue(int col) override;
    void setColumnValue(int col, const rt::Variant& value) override;
    void setColumnCellStyle(int col, const QString& styleName) override;
    QString columnCellStyle(int col) override;
    QString columnCellText(int col, const rt::Variant& bookmark) override;
    rt::Variant columnCellValue(int col, const rt::Variant& bookmark) override;
    double columnLeft(int col) override;
    QString activeText() override;
    void setActiveText(const QString& text) override;
    rt::Variant activeValue() override;
    int activeSelStart() override;
    int activeSelLength() override;
    void setActiveSelection(int start, int length) override;

private:
    struct Cell {
        rt::Variant value;
        QString text;
        bool hasText = false;
        QString style;
    };
    struct RowEntry {
        rt::Variant bookmark;
        bool known = false;   // the bookmark was read
        bool absent = false;  // the supplier had no row here
        bool drawn = false;   // RowLoaded ran
        QVector<Cell> cells;
    };

    RowEntry* entryFor(int row);            // nullptr beyond the rows
    RowEntry* ensureBookmark(int row);      // reads the row's bookmark (and those of the rows shown)
    RowEntry* ensureDrawn(int row);         // raises RowLoaded once
    void readRows(int first, int count);
    rt::Variant startLocationFor(int row);  // bookmark of the row before
    int rowOfBookmark(const rt::Variant& bookmark);
    int contextRow() const { return contextRow_ >= 0 ? contextRow_ : curRow_; }
    Cell* contextCell(int col);
    void cellChanged(int row, int col);
    void trimCache(int keepRow);
    void dropRows();                        // forgets every row but a pending current one
    void removeModelRow(int row);
    bool writeRow();
    void selectRowsByUser(int row, int shift);
    void ensureVisible(int row);
    int fullyVisibleRows() const;
    int clampTop(int top) const;
    QStringList columnNames() const;
    void afterColumnsChanged();
    void reportDataError(int number, const QString& description);
    template <class F> bool guarded(F&& f);
    static QString valueText(const rt::Variant& v);
    static void applyStyle(SSCellLook& look, const SSStyleSet* style);

    QString name_;
    QString tag_;
    bool visible_ = true;
    bool enabled_ = true;
    bool focus_ = false;
    double left_ = 0, top_ = 0, width_ = 6000, height_ = 3000;

    int dataMode_ = ssDataModeUnbound;
    int rows_ = 0;
    bool redraw_ = true;
    QVector<QVector<rt::Variant>> items_;  // rows of the add-item mode
    QString fieldSeparator_ = QStringLiteral("\t");

    SSColumns columns_;
    SSStyleSets styleSets_;
    SSSelBookmarks selBookmarks_;
    SSActiveCell activeCell_;

    int selectTypeRow_ = ssSelectionTypeMultiSelectRange;
    int selectTypeCol_ = ssSelectionTypeMultiSelectRange;
    bool selectByCell_ = false;
    int maxSelectedRows_ = 0;
    int anchorRow_ = -1;
    int anchorCol_ = -1;
    // The row selection was made by choosing a cell, by a click or a key (not by the record selectors).
    bool rowsByCellClick_ = false;

    int headLines_ = 1;
    double rowHeight_ = 255;
    SSFontSpec font_;
    SSFontSpec headFont_;
    std::uint32_t backColor_ = 0x80000005;
    std::uint32_t foreColor_ = 0x80000008;
    std::optional<std::uint32_t> backEven_, backOdd_, foreEven_, foreOdd_;

    bool allowAddNew_ = false;
    bool allowUpdate_ = true;
    bool allowDelete_ = false;

    QHash<int, RowEntry> cache_;
    RowEntry addRow_;
    int curRow_ = -1;
    int curCol_ = -1;
    int topRow_ = 0;
    int leftCol_ = 0;
    int contextRow_ = -1;

    bool rowDirty_ = false;
    QSet<int> dirtyCols_;
    bool editorOpen_ = false;
    int editorCol_ = -1;
    QString editorOriginal_;
    bool settingEditorText_ = false;
    bool lastCellRefused_ = false;
    int updateAttempts_ = 0;
    bool droppedDown_ = false;
    bool inWrite_ = false;

    struct LastError {
        int number = 0;
        QString description;
    } lastError_;

    int readRequests_ = 0;
    int rowsRead_ = 0;
    int rowsDrawn_ = 0;
};
