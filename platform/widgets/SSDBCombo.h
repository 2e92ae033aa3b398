// The unbound data combo as the framework sees it: a text box with a drop-down list of rows in
// columns, read by bookmark from UnboundReadData when the list is opened and scrolled (never before),
// or added one by one. Choosing a row puts its display column's text in Text and its first column's
// value in Value. Free of widget headers; SSDBComboWidget and FakeSSDBCombo implement it over
// SSComboCore.
#pragma once

#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include "platform/widgets/SSColumns.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSFontSpec.h"
#include "platform/widgets/SSRowBuffer.h"
#include <QString>
#include <cstdint>

class SSDBCombo : public rt::Object {
public:
    ~SSDBCombo() override = default;
    QString className() const override { return QStringLiteral("SSDBCombo"); }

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
    virtual std::uint32_t BackColor() const = 0;
    virtual void setBackColor(std::uint32_t colour) = 0;
    virtual std::uint32_t ForeColor() const = 0;
    virtual void setForeColor(std::uint32_t colour) = 0;
    virtual SSFontSpec Font() const = 0;
    virtual void setFont(const SSFontSpec& font) = 0;  // parts not set keep their value
    virtual QString ToolTipText() const = 0;
    virtual void setToolTipText(const QString& text) = 0;
    virtual double Width() const = 0;  // twips

    // ---- Text and value ------------------------------------------------------------------------
    virtual QString Text() const = 0;
    virtual void setText(const QString& text) = 0;
    // The bound value: the first column's value of the row chosen, or what code set.
    virtual rt::Variant Value() const = 0;
    virtual void setValue(const rt::Variant& value) = 0;
    virtual int SelStart() const = 0;
    virtual void setSelStart(int start) = 0;
    virtual int SelLength() const = 0;
    virtual void setSelLength(int length) = 0;
    virtual QString SelText() const = 0;

    // ---- The list --------------------------------------------------------------------------------
    virtual int DataMode() const = 0;
    virtual void setDataMode(int mode) = 0;
    virtual SSColumns& Columns() = 0;
    // "Column n" or a column's name: the column whose text the box shows.
    virtual QString DataFieldToDisplay() const = 0;
    virtual void setDataFieldToDisplay(const QString& column) = 0;
    // Most rows the open list shows at once.
    virtual int MaxDropDownItems() const = 0;
    virtual void setMaxDropDownItems(int rows) = 0;
    // Rows the open list shows (0: MaxDropDownItems).
    virtual int VisibleRows() const = 0;
    virtual void setVisibleRows(int rows) = 0;
    virtual double ListWidth() const = 0;  // twips, 0: the box's width
    virtual void setListWidth(double twips) = 0;
    // The list's current row (Empty for none) and the first row shown.
    virtual rt::Variant Bookmark() = 0;
    virtual void setBookmark(const rt::Variant& bookmark) = 0;
    virtual rt::Variant FirstRow() = 0;
    virtual void setFirstRow(const rt::Variant& bookmark) = 0;
    virtual bool DroppedDown() const = 0;
    virtual void setDroppedDown(bool open) = 0;
    // Forgets the rows read; the list reads again when it next opens.
    virtual void ReBind() = 0;
    virtual void AddItem(const QString& text, int index = -1) = 0;
    virtual void RemoveAll() = 0;
    virtual QString FieldSeparator() const = 0;
    virtual void setFieldSeparator(const QString& separator) = 0;

    // ---- Events ----------------------------------------------------------------------------------
    // Rows wanted, as the grid's: bookmarks and, unless the buffer's ReadType is BookmarksOnly, values.
    rt::Event<SSRowBuffer&, const rt::Variant&, bool> UnboundReadData;
    rt::Event<> DropDown;   // the list is about to open
    rt::Event<> CloseUp;    // the list closed (after a row was chosen, if one was)
    rt::Event<> Change;     // the user changed the text
    rt::Event<int&, int> KeyDown;
    rt::Event<int&> KeyPress;
    rt::Event<> GotFocus;
    rt::Event<> LostFocus;
    rt::Event<> Click;
};
