// A grid without widgets for headless tests: the same contract and protocol as the Qt grid (both stand
// on SSGridCore), a record of the calls the code under test made, and a hand for the test to click,
// type, move and press keys as a user would. "Painting" asks for the rows shown, as a view does.
#pragma once

#include "platform/widgets/SSGridCore.h"
#include <QStringList>
#include <memory>

class FakeSSDBGrid : public SSGridCore {
public:
    explicit FakeSSDBGrid(const QString& name = QStringLiteral("Grid"));
    static std::shared_ptr<FakeSSDBGrid> create(const QString& name = QStringLiteral("Grid"))
    {
        return std::make_shared<FakeSSDBGrid>(name);
    }

    // ---- What the code under test did ----------------------------------------------------------
    // One line per call of a recorded member: "Rows=100", "ReBind", "Col=2", "MoveRecords(-1)", ...
    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // Messages the grid itself would have shown (a refused write without an Error handler).
    const QStringList& messages() const { return messages_; }

    // ---- Looking at it --------------------------------------------------------------------------
    // Draws the rows shown, top to bottom, as a view's paint would.
    void paint();
    // Texts of the rows shown (after painting them), one list of visible columns' texts per row.
    QVector<QStringList> shownTexts();
    QString text(int row, int col) { return displayText(row, col); }
    QString style(int row, int col) { return cellStyleName(row, col); }
    SSCellLook look(int row, int col) { return cellLook(row, col); }
    // The size of the grid in twips, which sets how many rows are shown.
    void setViewSize(double widthTwips, double heightTwips) { Move(Left(), Top(), widthTwips, heightTwips); }

    // ---- Acting as the user ----------------------------------------------------------------------
    bool moveTo(int row, int col) { return requestMove(row, col); }
    void clickCell(int row, int col, int shift = 0);
    void doubleClickCell(int row, int col);
    void clickHeader(int col, int shift = 0);
    void rightClickHeader(int col);
    // A right press and release on a cell (or, with col -1, on the row's record selector), as the row's
    // menu opens.
    void rightClickCell(int row, int col);
    // The menu key (or Shift+F10): the row's menu at the current row, as a right click on it.
    void pressMenuKey();
    void clickRecordSelector(int row, int shift = 0);
    // Key down (a key code as the old events numbered them) and, for a character, key press; then
    // what the grid does with the key when no handler consumed it.
    void pressKey(int keyCode, int shift = 0, QChar ch = QChar());
    // Types text into the current cell, a key at a time.
    void type(const QString& text);
    // Moves to a cell and types into it; false when the move was refused or the cell is not editable.
    bool typeIntoCell(int row, int col, const QString& text);
    // Leaves the cell being edited (its update runs), as clicking elsewhere in the row does.
    bool leaveCell() { return commitEditor(); }
    void clickCheck(int row, int col);
    void clickButton(int row, int col);
    void openDropDown();
    void chooseFromDropDown(int index);
    void focus() { gotFocus(); }
    void loseFocus() { lostFocus(); }
    // The window closes; false when the grid kept it open because a row could not be written.
    bool closeWindow() { return closeRequested(); }

    // Recorded members.
    void setVisible(bool visible) override;
    void SetFocus() override;
    void setRows(int rows) override;
    void ReBind() override;
    void Refresh() override;
    void setRedraw(bool on) override;
    void setBookmark(const rt::Variant& bookmark) override;
    void setFirstRow(const rt::Variant& bookmark) override;
    void setRow(int visibleRow) override;
    void setCol(int col) override;
    void MoveFirst() override;
    void MovePrevious() override;
    void MoveNext() override;
    void MoveLast() override;
    void MoveRecords(int rows) override;
    void Scroll(int cols, int rows) override;
    void setHeadLines(int lines) override;
    void setRowHeight(double twips) override;
    void setAllowAddNew(bool on) override;
    void setAllowUpdate(bool on) override;
    void setAllowDelete(bool on) override;
    void setDataChanged(bool changed) override;
    bool Update() override;
    void CancelUpdate() override;
    void DeleteSelected() override;
    void setDroppedDown(bool open) override;

protected:
    void viewSetFocus() override;
    QString viewEditorText() const override { return editorText_; }
    void viewSetEditorText(const QString& text) override;
    int viewEditorSelStart() const override { return selStart_; }
    int viewEditorSelLength() const override { return selLength_; }
    void viewSetEditorSelection(int start, int length) override;
    void viewCloseEditor() override;
    void viewSetDroppedDown(bool open) override { setDroppedDownState(open); }
    void viewMessage(const QString& text) override { messages_ << text; }

private:
    void record(const QString& call) { calls_ << call; }
    bool openEditor();
    void typeChar(QChar ch);
    void nextCell(int step);
    double rowY(int row) const;
    void rightClickAt(int row, double x);

    QStringList calls_;
    QStringList messages_;
    QString editorText_;
    int selStart_ = 0;
    int selLength_ = 0;
};
