// The combo's state and protocol without widgets: its text and value, the list's rows read in order
// and only when the open list needs them, the chosen row, and the keys, focus and list openings a view
// reports. SSDBComboControl (Qt) and FakeSSDBCombo differ only in the view hooks.
#pragma once

#include "platform/widgets/SSDBCombo.h"
#include <QVector>

// A derived class overrides the view hooks and its view calls the reporting methods; the default
// hooks do nothing or use the stored state, so the core runs without any view. SSGridHost is a
// protected base: the columns can call back through it, but users of the combo cannot.
class SSComboCore : public SSDBCombo, protected SSGridHost {
public:
    SSComboCore();
    ~SSComboCore() override;

    QString Name() const override { return name_; }
    QString Tag() const override { return tag_; }
    void setTag(const QString& tag) override { tag_ = tag; }
    bool Visible() const override { return visible_; }
    void setVisible(bool visible) override;
    bool Enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    void SetFocus() override { viewSetFocus(); }
    bool HasFocus() const override { return focus_; }
    std::uint32_t BackColor() const override { return backColor_; }
    void setBackColor(std::uint32_t colour) override;
    std::uint32_t ForeColor() const override { return foreColor_; }
    void setForeColor(std::uint32_t colour) override;
    SSFontSpec Font() const override { return font_; }
    void setFont(const SSFontSpec& font) override;
    QString ToolTipText() const override { return toolTip_; }
    void setToolTipText(const QString& text) override;
    double Width() const override { return width_; }

    QString Text() const override;
    void setText(const QString& text) override;
    rt::Variant Value() const override { return value_; }
    // Stores the value only: neither the text nor the current row follows it.
    void setValue(const rt::Variant& value) override { value_ = value; }
    int SelStart() const override { return viewSelStart(); }
    // Moving the start drops any selection, as the length passed is 0, so set SelStart before
    // SelLength.
    void setSelStart(int start) override { viewSetSelection(start, 0); }
    int SelLength() const override { return viewSelLength(); }
    void setSelLength(int length) override { viewSetSelection(SelStart(), length); }
    QString SelText() const override { return Text().mid(SelStart(), SelLength()); }

    int DataMode() const override { return dataMode_; }
    void setDataMode(int mode) override;
    SSColumns& Columns() override { return columns_; }
    QString DataFieldToDisplay() const override { return displayField_; }
    void setDataFieldToDisplay(const QString& column) override;
    int MaxDropDownItems() const override { return maxItems_; }
    void setMaxDropDownItems(int rows) override;
    int VisibleRows() const override { return visibleRows_; }
    void setVisibleRows(int rows) override;
    double ListWidth() const override { return listWidth_; }
    void setListWidth(double twips) override;
    rt::Variant Bookmark() override;
    void setBookmark(const rt::Variant& bookmark) override;
    rt::Variant FirstRow() override;
    void setFirstRow(const rt::Variant& bookmark) override;
    bool DroppedDown() const override { return droppedDown_; }
    void setDroppedDown(bool open) override;
    void ReBind() override;
    void AddItem(const QString& text, int index = -1) override;
    void RemoveAll() override;
    QString FieldSeparator() const override { return fieldSeparator_; }
    void setFieldSeparator(const QString& separator) override { fieldSeparator_ = separator; }

    // ---- What a view reads -----------------------------------------------------------------------
    int loadedRows() const { return int(rows_.size()); }
    // True until a read comes back short, so it can be true when no row is left.
    bool canReadMore() const { return !atEnd_; }
    // Reads up to count more rows after the last one read; gives the number read.
    int readMore(int count);
    QString cellText(int row, int col) const;
    // Empty for a row or column out of range, as when a row has fewer values than there are
    // columns.
    rt::Variant cellValue(int row, int col) const;
    int displayColumn() const;
    int currentListRow() const { return curRow_; }
    int firstListRow() const { return topRow_; }
    // With VisibleRows at 0 and MaxDropDownItems at 8 this gives 8.
    int shownRows() const { return visibleRows_ > 0 ? visibleRows_ : maxItems_; }
    // Counts the requests made to the supplier, failed and empty ones included; ReBind does not
    // reset it.
    int readRequestCount() const { return readRequests_; }
    // Reads rows until count are loaded or the supplier has no more.
    void ensureRows(int count);

    // ---- What a view reports -----------------------------------------------------------------------
    void userTyped(const QString& text);
    void dropDownOpening();
    // A row outside the loaded ones, such as -1, means nothing was chosen.
    void listClosed(int chosenRow);
    // This and listRowChanged record what the view already shows, so no hook is called back.
    void listScrolled(int topRow) { topRow_ = topRow; }
    void listRowChanged(int row) { curRow_ = row; }
    bool keyDown(int& keyCode, int shift);
    bool keyPress(int& keyAscii);
    void gotFocus();
    void lostFocus();
    void clicked();

protected:
    // Called when the set of rows or columns changes; viewListChanged covers changes that leave
    // both in place.
    virtual void viewReset() {}
    virtual void viewText(const QString& text) {}
    virtual QString viewTextNow() const { return text_; }
    virtual int viewSelStart() const { return selStart_; }
    virtual int viewSelLength() const { return selLength_; }
    virtual void viewSetSelection(int start, int length);
    virtual void viewSetDroppedDown(bool open) {}
    virtual void viewLookChanged() {}
    virtual void viewListChanged() {}  // list width, rows shown, current or first row
    virtual void viewSetFocus() {}
    virtual void viewVisibleChanged(bool visible) {}
    virtual void viewEnabledChanged(bool enabled) {}

    // These four store state without calling a hook, so a derived class can record a change its
    // view has already made.
    void setNameInternal(const QString& name) { name_ = name; }
    void setWidthState(double twips) { width_ = twips; }
    void setDroppedDownState(bool open) { droppedDown_ = open; }
    void setTextState(const QString& text) { text_ = text; }
    // Gives the row's index, or -1 when no row matches; it may read further rows and so raise
    // UnboundReadData.
    int rowOfBookmark(const rt::Variant& bookmark);

    // SSGridHost: the columns tell the combo when they change.
    void columnChanged(int col, ColumnChange what) override { viewListChanged(); }
    void columnsChanged() override;

private:
    struct Row {
        rt::Variant bookmark;
        QVector<rt::Variant> values;
    };
    void choose(int row);

    QString name_;
    QString tag_;
    bool visible_ = true;
    bool enabled_ = true;
    bool focus_ = false;
    std::uint32_t backColor_ = 0x80000005;
    std::uint32_t foreColor_ = 0x80000008;
    SSFontSpec font_;
    QString toolTip_;
    double width_ = 1500;

    // The text last set, typed or chosen; a class that overrides viewTextNow can answer Text()
    // from its own box instead.
    QString text_;
    rt::Variant value_;
    int selStart_ = 0;
    int selLength_ = 0;

    int dataMode_ = ssDataModeUnbound;
    // Holds a pointer to this combo as its host, which the destructor cuts before the members go.
    SSColumns columns_;
    QString displayField_ = QStringLiteral("Column 0");
    int maxItems_ = 8;
    int visibleRows_ = 0;
    double listWidth_ = 0;
    QString fieldSeparator_ = QStringLiteral("\t");

    // The rows held so far, without gaps from the first; list row numbers are indexes into it.
    QVector<Row> rows_;
    // No more rows to ask for: set by a short or failed read and in AddItem mode, cleared when an
    // unbound list is reset.
    bool atEnd_ = false;
    // Index into rows_, -1 for none; the view may report any number, so Bookmark tests the range.
    int curRow_ = -1;
    int topRow_ = 0;
    bool droppedDown_ = false;
    int readRequests_ = 0;
};
