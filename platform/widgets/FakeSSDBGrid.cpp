/*
 * Drives a grid core as a user's hand would, making the core's calls in the order of the gesture.
 * A key passes keyDown, then any navigation, then keyPress, and only then reaches the editor,
 * whose text and selection are kept here. Moves to a cell go through requestMove, and a refusal
 * stops what depends on the move. The members at the end note their name and argument before they
 * hand the call to SSGridCore, so that a test can check which calls were made and in what order.
 */
#include "platform/widgets/FakeSSDBGrid.h"

namespace {
constexpr int vbKeyTab = 9, vbKeyReturn = 13, vbKeyEscape = 27, vbKeySpace = 32, vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39,
              vbKeyDown = 40,
              vbKeyF2 = 113;

int keyCodeOf(QChar ch)
{
    QChar u = ch.toUpper();
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ')
        return u.unicode();
    return 0;
}
}  // namespace

FakeSSDBGrid::FakeSSDBGrid(const QString& name)
{
    setNameInternal(name);
}

void FakeSSDBGrid::paint()
{
    if (!Redraw() || !Visible())
        return;
    int top = topRow();
    int shown = VisibleRows();
    // The texts are dropped: asking for them is the purpose, as a screen asks for each visible
    // cell it draws.
    for (int r = top; r < top + shown; ++r)
        for (int c = 0; c < Columns().Count(); ++c)
            if (Columns().Item(c).Visible())
                displayText(r, c);
}

QVector<QStringList> FakeSSDBGrid::shownTexts()
{
    // Paint does nothing while Redraw is off or the grid is hidden, but the texts below are read
    // even then.
    paint();
    QVector<QStringList> rows;
    int top = topRow();
    for (int r = top; r < top + VisibleRows(); ++r) {
        QStringList cells;
        for (int c = 0; c < Columns().Count(); ++c)
            if (Columns().Item(c).Visible())
                cells << displayText(r, c);
        rows << cells;
    }
    return rows;
}

double FakeSSDBGrid::rowY(int row) const
{
    // With a header of 20 pixels, rows of 18 and row 5 on top, row 7 lies at 20 + 36 + 1 = 57
    // pixels, then scaled to twips. The extra pixel keeps the point inside the row, off its upper
    // edge.
    return (headerHeightPx() + (row - topRow()) * rowHeightPx() + 1) * ssTwipsPerPixel;
}

void FakeSSDBGrid::clickCell(int row, int col, int shift)
{
    double x = Columns().Item(col).Left() + 15;
    double y = rowY(row);
    mouseDown(ssLeftButton, shift, x, y);
    // A refused move leaves the row selection alone, yet the release and the click are still
    // reported, since the button did go down and up.
    if (requestMove(row, col))
        cellChosen(row, shift, false);
    mouseUp(ssLeftButton, shift, x, y);
    clicked();
}

void FakeSSDBGrid::doubleClickCell(int row, int col)
{
    // A complete click comes first, so its events precede the double click.
    clickCell(row, col);
    doubleClicked();
}

void FakeSSDBGrid::clickHeader(int col, int shift)
{
    double x = Columns().Item(col).Left() + 15;
    mouseDown(ssLeftButton, shift, x, 15);
    headerClicked(col, shift);
    mouseUp(ssLeftButton, shift, x, 15);
}

void FakeSSDBGrid::rightClickHeader(int col)
{
    double x = Columns().Item(col).Left() + 15;
    // The core learns which header was pressed before the mouse events are reported.
    headerPressedRight(col);
    mouseDown(ssRightButton, 0, x, 15);
    mouseUp(ssRightButton, 0, x, 15);
}

void FakeSSDBGrid::rightClickAt(int row, double x)
{
    // When the row cannot be chosen, no mouse event follows at all.
    if (!rowMenuChosen(row))
        return;
    mouseDown(ssRightButton, 0, x, rowY(row));
    mouseUp(ssRightButton, 0, x, rowY(row));
}

void FakeSSDBGrid::rightClickCell(int row, int col)
{
    // A negative column means the record selectors, hit at the same x as in clickRecordSelector.
    rightClickAt(row, col < 0 ? 15 : Columns().Item(col).Left() + 15);
}

void FakeSSDBGrid::pressMenuKey()
{
    rightClickAt(currentRow(), Col() < 0 ? 15 : Columns().Item(Col()).Left() + 15);
}

void FakeSSDBGrid::clickRecordSelector(int row, int shift)
{
    double y = rowY(row);
    mouseDown(ssLeftButton, shift, 15, y);
    recordSelectorClicked(row, shift);
    mouseUp(ssLeftButton, shift, 15, y);
    clicked();
}

bool FakeSSDBGrid::openEditor()
{
    // An open editor keeps its text and caret. Typing calls this for each character, so selecting
    // the text anew would let every character replace the one before: "ab" would end as "b".
    if (editorOpen())
        return true;
    if (Col() < 0 || !beginEdit(Col()))
        return false;
    // Set before editorOpened is called, so that a text or selection set from within that call is
    // not overwritten.
    editorText_ = displayText(currentRow(), Col());
    selStart_ = 0;
    selLength_ = int(editorText_.size());  // typing replaces the cell's text
    editorOpened(Col(), editorText_);
    return true;
}

void FakeSSDBGrid::typeChar(QChar ch)
{
    if (!openEditor())
        return;
    QString t = editorText_;
    int start = qBound(0, selStart_, int(t.size()));
    int len = qBound(0, selLength_, int(t.size()) - start);
    t.replace(start, len, QString(ch));
    // The limit is checked on the resulting text, and 0 or less means none. With a limit of 3, a
    // character typed over a fully selected "abc" is taken, but one added at its end is dropped
    // and the editor stays as it was.
    int max = Columns().Item(Col()).FieldLen();
    if (max > 0 && t.size() > max)
        return;
    editorText_ = t;
    selStart_ = start + 1;
    selLength_ = 0;
    editorTextChanged();
}

void FakeSSDBGrid::nextCell(int step)
{
    // Hidden columns are stepped over: with column 2 hidden, a step right from 1 reaches 3. Beyond
    // the first or last column the row stays the same and the open edit is committed instead.
    int c = Col() + step;
    while (c >= 0 && c < Columns().Count() && !Columns().Item(c).Visible())
        c += step;
    if (c >= 0 && c < Columns().Count())
        requestMove(currentRow(), c);
    else
        commitEditor();
}

void FakeSSDBGrid::pressKey(int keyCode, int shift, QChar ch)
{
    int code = keyCode;
    bool consumed = keyDown(code, shift);
    // Returns before keyPress, so Ctrl+Space marks the row without typing a space.
    if (!consumed && code == vbKeySpace && shift == ssCtrlMask && !editorOpen()) {
        toggleCurrentRow();
        return;
    }
    if (!consumed) {
        switch (code) {
        case vbKeyUp: {
            // Remembered before the move, because currentRow() afterwards gives the row reached
            // and cellChosen needs both ends.
            const int from = currentRow();
            if (from > 0 && requestMove(from - 1, Col()))
                cellChosen(currentRow(), shift, true, from);
            break;
        }
        case vbKeyDown: {
            // Down on the add-new row stores a row typed there and goes on to the fresh one.
            bool written = false;
            if (leaveAddRow(Col(), written))
                break;
            const int from = currentRow();
            // The target may come back as the starting row or lie past the last one; in both cases
            // the current row stays.
            const int to = keyTargetRow(from, from + 1, shift);
            if (to != from && to < modelRowCount() && requestMove(to, Col()))
                cellChosen(currentRow(), shift, true, from);
            break;
        }
        case vbKeyLeft:
            // With the editor open the arrows belong to it, so the current cell does not move.
            if (!editorOpen())
                nextCell(-1);
            break;
        case vbKeyRight:
            if (!editorOpen())
                nextCell(1);
            break;
        case vbKeyEscape:
            if (editorOpen()) {
                // The text is dropped without commitEditor, so what was typed is not stored.
                // Escape still goes on to keyPress below.
                viewCloseEditor();
                editorClosed();
            }
            break;
        case vbKeyF2:
            openEditor();
            break;
        default:
            break;
        }
    }
    int ascii = 0;
    // Return, Tab and Escape have a character even when the caller gives none: their key codes 13,
    // 9 and 27 serve as it. Arrow keys and F2 stay at 0 and end here.
    if (!ch.isNull())
        ascii = ch.unicode();
    else if (code == vbKeyReturn || code == vbKeyTab || code == vbKeyEscape)
        ascii = code;
    if (ascii == 0 || consumed)
        return;
    if (keyPress(ascii))
        return;
    // Acted on only after keyPress let the character through, so a handler that cancels it also
    // stops the move, the commit or the typing.
    if (ascii == vbKeyTab)
        nextCell((shift & ssShiftMask) ? -1 : 1);
    else if (ascii == vbKeyReturn)
        commitEditor();
    else if (ascii >= 32)
        typeChar(QChar(ascii));
}

void FakeSSDBGrid::type(const QString& text)
{
    for (QChar ch : text)
        pressKey(keyCodeOf(ch), ch.isUpper() ? ssShiftMask : 0, ch);
}

bool FakeSSDBGrid::typeIntoCell(int row, int col, const QString& text)
{
    // True means that the keys were sent, not that the cell holds the text: characters can still
    // be refused, and nothing here commits the edit.
    if (!requestMove(row, col))
        return false;
    if (!openEditor())
        return false;
    type(text);
    return true;
}

void FakeSSDBGrid::clickCheck(int row, int col)
{
    // A cell that is not editable keeps its value, though it has become the current one.
    if (!requestMove(row, col) || !isCellEditable(row, col))
        return;
    bool checked = false;
    try {
        rt::Variant v = cellValue(row, col);
        // Empty, Null and values that do not convert to a Boolean count as unticked, so the click
        // ticks them.
        checked = !v.isEmpty() && !v.isNull() && v.toBool();
    } catch (...) {
    }
    cellUpdate(col, rt::Variant(!checked), checked ? QStringLiteral("False") : QStringLiteral("True"));
}

void FakeSSDBGrid::clickButton(int row, int col)
{
    if (requestMove(row, col))
        buttonClicked();
}

void FakeSSDBGrid::openDropDown()
{
    // The list belongs to an open editor, so a cell that refuses editing drops none.
    if (!openEditor())
        return;
    dropDownOpening();
}

void FakeSSDBGrid::chooseFromDropDown(int index)
{
    dropDownClosed(index);
}

void FakeSSDBGrid::viewSetFocus()
{
    // Reports the focus only when it is gained, so repeated calls raise no second notice.
    if (!HasFocus())
        gotFocus();
}

void FakeSSDBGrid::viewSetEditorText(const QString& text)
{
    editorText_ = text;
    // The caret goes behind the new text with nothing selected, so the next typed character is
    // appended.
    selStart_ = int(text.size());
    selLength_ = 0;
}

void FakeSSDBGrid::viewSetEditorSelection(int start, int length)
{
    // The start is clamped first because the length is measured from it: in a text of 5, start 3
    // and length 9 select 2 characters.
    selStart_ = qBound(0, start, int(editorText_.size()));
    selLength_ = qBound(0, length, int(editorText_.size()) - selStart_);
}

void FakeSSDBGrid::viewCloseEditor()
{
    editorText_.clear();
    selStart_ = selLength_ = 0;
}

// ---- Recorded members ---------------------------------------------------------------------------------

void FakeSSDBGrid::setVisible(bool visible)
{
    // Noted before the call is passed on, here and in the members below, so that anything the core
    // records in turn comes after its cause. A call that sets the value already held is noted too.
    record(QStringLiteral("Visible=%1").arg(visible ? "True" : "False"));
    SSGridCore::setVisible(visible);
}

void FakeSSDBGrid::SetFocus()
{
    record(QStringLiteral("SetFocus"));
    SSGridCore::SetFocus();
}

void FakeSSDBGrid::setRows(int rows)
{
    record(QStringLiteral("Rows=%1").arg(rows));
    SSGridCore::setRows(rows);
}

void FakeSSDBGrid::ReBind()
{
    record(QStringLiteral("ReBind"));
    SSGridCore::ReBind();
}

void FakeSSDBGrid::Refresh()
{
    record(QStringLiteral("Refresh"));
    SSGridCore::Refresh();
}

void FakeSSDBGrid::setRedraw(bool on)
{
    record(QStringLiteral("Redraw=%1").arg(on ? "True" : "False"));
    SSGridCore::setRedraw(on);
}

void FakeSSDBGrid::setBookmark(const rt::Variant& bookmark)
{
    // The bookmark is a Variant, so its key text stands for it in the record.
    record(QStringLiteral("Bookmark=%1").arg(SSSelBookmarks::keyOf(bookmark)));
    SSGridCore::setBookmark(bookmark);
}

void FakeSSDBGrid::setFirstRow(const rt::Variant& bookmark)
{
    record(QStringLiteral("FirstRow=%1").arg(SSSelBookmarks::keyOf(bookmark)));
    SSGridCore::setFirstRow(bookmark);
}

void FakeSSDBGrid::setRow(int visibleRow)
{
    record(QStringLiteral("Row=%1").arg(visibleRow));
    SSGridCore::setRow(visibleRow);
}

void FakeSSDBGrid::setCol(int col)
{
    record(QStringLiteral("Col=%1").arg(col));
    SSGridCore::setCol(col);
}

void FakeSSDBGrid::MoveFirst()
{
    record(QStringLiteral("MoveFirst"));
    SSGridCore::MoveFirst();
}

void FakeSSDBGrid::MovePrevious()
{
    record(QStringLiteral("MovePrevious"));
    SSGridCore::MovePrevious();
}

void FakeSSDBGrid::MoveNext()
{
    record(QStringLiteral("MoveNext"));
    SSGridCore::MoveNext();
}

void FakeSSDBGrid::MoveLast()
{
    record(QStringLiteral("MoveLast"));
    SSGridCore::MoveLast();
}

void FakeSSDBGrid::MoveRecords(int rows)
{
    record(QStringLiteral("MoveRecords(%1)").arg(rows));
    SSGridCore::MoveRecords(rows);
}

void FakeSSDBGrid::Scroll(int cols, int rows)
{
    // Columns come first: Scroll(0,3) is three rows and no columns.
    record(QStringLiteral("Scroll(%1,%2)").arg(cols).arg(rows));
    SSGridCore::Scroll(cols, rows);
}

void FakeSSDBGrid::setHeadLines(int lines)
{
    record(QStringLiteral("HeadLines=%1").arg(lines));
    SSGridCore::setHeadLines(lines);
}

void FakeSSDBGrid::setRowHeight(double twips)
{
    // Whole heights are written without decimals: 225.0 gives "RowHeight=225".
    record(QStringLiteral("RowHeight=%1").arg(twips));
    SSGridCore::setRowHeight(twips);
}

void FakeSSDBGrid::setAllowAddNew(bool on)
{
    record(QStringLiteral("AllowAddNew=%1").arg(on ? "True" : "False"));
    SSGridCore::setAllowAddNew(on);
}

void FakeSSDBGrid::setAllowUpdate(bool on)
{
    record(QStringLiteral("AllowUpdate=%1").arg(on ? "True" : "False"));
    SSGridCore::setAllowUpdate(on);
}

void FakeSSDBGrid::setAllowDelete(bool on)
{
    record(QStringLiteral("AllowDelete=%1").arg(on ? "True" : "False"));
    SSGridCore::setAllowDelete(on);
}

void FakeSSDBGrid::setDataChanged(bool changed)
{
    record(QStringLiteral("DataChanged=%1").arg(changed ? "True" : "False"));
    SSGridCore::setDataChanged(changed);
}

bool FakeSSDBGrid::Update()
{
    // Only the call is noted; whether the row was stored is told by the result alone.
    record(QStringLiteral("Update"));
    return SSGridCore::Update();
}

void FakeSSDBGrid::CancelUpdate()
{
    record(QStringLiteral("CancelUpdate"));
    SSGridCore::CancelUpdate();
}

void FakeSSDBGrid::DeleteSelected()
{
    // One entry for each call, however many rows are selected.
    record(QStringLiteral("DeleteSelected"));
    SSGridCore::DeleteSelected();
}

void FakeSSDBGrid::setDroppedDown(bool open)
{
    record(QStringLiteral("DroppedDown=%1").arg(open ? "True" : "False"));
    SSGridCore::setDroppedDown(open);
}
