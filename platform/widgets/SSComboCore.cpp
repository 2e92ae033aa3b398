/*
 * Keeps a combo's text, value and list rows, and passes changes on to a view through virtual
 * hooks. Property setters store the new state and then call a hook; a view's reports store state
 * and then raise the matching event through guarded. Rows come in order from UnboundReadData,
 * appended to rows_ until a short read sets atEnd_, or from AddItem. Dropping the rows also resets
 * the current and first row.
 */
#include "platform/widgets/SSComboCore.h"
#include "platform/runtime/RuntimeError.h"
#include <QRegularExpression>

namespace {
// Handlers' errors never reach the view that reported the user's action.
template <class F> bool guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (...) {
        // The error is swallowed and only the result tells of it: readMore takes false as no rows,
        // keyDown and keyPress as a reason to return true.
        return false;
    }
}

// Empty, Null and values that cannot be turned into text all give an empty string, so one such
// cell does not stop a view from reading the others.
QString valueText(const rt::Variant& v)
{
    if (v.isEmpty() || v.isNull())
        return QString();
    try {
        return v.toString();
    } catch (...) {
        return QString();
    }
}
}  // namespace

SSComboCore::SSComboCore() : columns_(this)
{
    font_ = SSFontSpec{QStringLiteral("Arial"), 8.25, false, false};
}

SSComboCore::~SSComboCore()
{
    columns_.detach();
}

void SSComboCore::setVisible(bool visible)
{
    visible_ = visible;
    viewVisibleChanged(visible);
}

void SSComboCore::setEnabled(bool enabled)
{
    enabled_ = enabled;
    viewEnabledChanged(enabled);
}

void SSComboCore::setBackColor(std::uint32_t colour)
{
    backColor_ = colour;
    viewLookChanged();
}

void SSComboCore::setForeColor(std::uint32_t colour)
{
    foreColor_ = colour;
    viewLookChanged();
}

void SSComboCore::setFont(const SSFontSpec& font)
{
    font_ = font.over(font_);
    viewLookChanged();
}

void SSComboCore::setToolTipText(const QString& text)
{
    toolTip_ = text;
    viewLookChanged();
}

QString SSComboCore::Text() const
{
    return viewTextNow();
}

void SSComboCore::setText(const QString& text)
{
    text_ = text;
    viewText(text);
}

void SSComboCore::viewSetSelection(int start, int length)
{
    selStart_ = qBound(0, start, int(text_.size()));
    // The start is bounded first because the room for the length depends on it: in a text of 5
    // units, start 3 and length 9 become 3 and 2.
    selLength_ = qBound(0, length, int(text_.size()) - selStart_);
}

void SSComboCore::setDataMode(int mode)
{
    if (mode != ssDataModeUnbound && mode != ssDataModeAddItem)
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBCombo::DataMode"));
    dataMode_ = mode;
    rows_.clear();
    atEnd_ = mode == ssDataModeAddItem;
    curRow_ = -1;
    topRow_ = 0;
    viewReset();
}

void SSComboCore::setDataFieldToDisplay(const QString& column)
{
    displayField_ = column;
    viewListChanged();
}

int SSComboCore::displayColumn() const
{
    static const QRegularExpression numbered(QStringLiteral("^\\s*column\\s*(\\d+)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    auto m = numbered.match(displayField_);
    // "Column 2" gives 2 whatever the columns are called; other text is looked up as a column
    // name, and an unknown name falls back to column 0.
    int col = m.hasMatch() ? m.captured(1).toInt() : columns_.IndexOf(displayField_);
    return col < 0 ? 0 : col;
}

void SSComboCore::setMaxDropDownItems(int rows)
{
    maxItems_ = rows < 1 ? 1 : rows;
    viewListChanged();
}

void SSComboCore::setVisibleRows(int rows)
{
    visibleRows_ = rows < 0 ? 0 : rows;
    viewListChanged();
}

void SSComboCore::setListWidth(double twips)
{
    listWidth_ = twips < 0 ? 0 : twips;
    viewListChanged();
}

int SSComboCore::readMore(int count)
{
    if (atEnd_ || count <= 0)
        return 0;
    ++readRequests_;
    QStringList names;
    for (auto& c : columns_)
        names << c->Name();
    SSRowBuffer buf(count, names);
    // Null asks for rows from the beginning; otherwise reading goes on after the last row held.
    rt::Variant start = rows_.isEmpty() ? rt::Variant::null() : rows_.last().bookmark;
    if (!guarded([&] { UnboundReadData.raise(buf, start, false); }))
        buf.setRowCount(0);
    int filled = buf.RowCount();
    for (int i = 0; i < filled; ++i) {
        Row r;
        r.bookmark = buf.Bookmark(i);
        for (int c = 0; c < buf.ColumnCount(); ++c)
            r.values << (buf.HasValue(i, c) ? buf.Value(i, c) : rt::Variant());
        rows_.append(r);
    }
    // A short read marks the end: 8 asked and 5 filled stops further reading until the rows are
    // dropped. A failed handler counts as 0 filled and so ends the list too.
    if (filled < count)
        atEnd_ = true;
    return filled;
}

void SSComboCore::ensureRows(int count)
{
    // Asks for at least maxItems_ rows at a time: with none loaded and maxItems_ at 8, a count of
    // 3 makes one request for 8 rows.
    while (rows_.size() < count && !atEnd_)
        if (readMore(std::max(int(count - rows_.size()), maxItems_)) == 0)
            break;
}

QString SSComboCore::cellText(int row, int col) const
{
    return valueText(cellValue(row, col));
}

rt::Variant SSComboCore::cellValue(int row, int col) const
{
    if (row < 0 || row >= rows_.size() || col < 0 || col >= rows_[row].values.size())
        return rt::Variant();
    return rows_[row].values[col];
}

int SSComboCore::rowOfBookmark(const rt::Variant& bookmark)
{
    QString key = SSSelBookmarks::keyOf(bookmark);
    // Searches the loaded rows first and reads on in blocks of 50 or more when they run out, so an
    // unknown bookmark loads the rest of the list before -1 comes back.
    for (int i = 0;; ++i) {
        if (i >= rows_.size()) {
            if (atEnd_ || readMore(std::max(maxItems_, 50)) == 0)
                return -1;
        }
        if (SSSelBookmarks::keyOf(rows_[i].bookmark) == key)
            return i;
    }
}

rt::Variant SSComboCore::Bookmark()
{
    return curRow_ >= 0 && curRow_ < rows_.size() ? rows_[curRow_].bookmark : rt::Variant();
}

void SSComboCore::setBookmark(const rt::Variant& bookmark)
{
    int row = rowOfBookmark(bookmark);
    if (row < 0)
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBCombo::Bookmark"), QStringLiteral("Invalid bookmark"));
    // Only the current row moves; Text and Value stay as they were, unlike in choose.
    curRow_ = row;
    viewListChanged();
}

rt::Variant SSComboCore::FirstRow()
{
    ensureRows(topRow_ + 1);
    return topRow_ < rows_.size() ? rows_[topRow_].bookmark : rt::Variant();
}

void SSComboCore::setFirstRow(const rt::Variant& bookmark)
{
    int row = rowOfBookmark(bookmark);
    if (row < 0)
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBCombo::FirstRow"), QStringLiteral("Invalid bookmark"));
    topRow_ = row;
    viewListChanged();
}

void SSComboCore::setDroppedDown(bool open)
{
    if (open == droppedDown_)
        return;
    droppedDown_ = open;
    viewSetDroppedDown(open);
}

void SSComboCore::ReBind()
{
    // Added rows have no supplier to be read from again, so they are kept.
    if (dataMode_ == ssDataModeAddItem)
        return;
    rows_.clear();
    atEnd_ = false;
    curRow_ = -1;
    topRow_ = 0;
    viewReset();
}

void SSComboCore::AddItem(const QString& text, int index)
{
    if (dataMode_ != ssDataModeAddItem)
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBCombo::AddItem"));
    Row r;
    const QStringList parts = text.split(fieldSeparator_.isEmpty() ? QStringLiteral("\t") : fieldSeparator_);
    for (const auto& p : parts)
        r.values << rt::Variant(p);
    if (index < 0 || index > rows_.size())
        index = int(rows_.size());
    rows_.insert(index, r);
    // Bookmarks of added rows are their positions from 1, so inserting at the front turns the old
    // 1 into 2; a bookmark kept from before then names a different row.
    for (int i = 0; i < rows_.size(); ++i)
        rows_[i].bookmark = i + 1;
    atEnd_ = true;
    viewReset();
}

void SSComboCore::RemoveAll()
{
    rows_.clear();
    atEnd_ = dataMode_ == ssDataModeAddItem;
    curRow_ = -1;
    topRow_ = 0;
    viewReset();
}

void SSComboCore::columnsChanged()
{
    viewReset();
}

void SSComboCore::choose(int row)
{
    curRow_ = row;
    text_ = cellText(row, displayColumn());
    value_ = cellValue(row, 0);
    viewText(text_);
}

void SSComboCore::userTyped(const QString& text)
{
    text_ = text;
    guarded([&] { Change.raise(); });
}

void SSComboCore::dropDownOpening()
{
    droppedDown_ = true;
    guarded([&] { DropDown.raise(); });
}

void SSComboCore::listClosed(int chosenRow)
{
    droppedDown_ = false;
    // The row is taken before CloseUp is raised so that handlers see the new Text and Value; -1
    // leaves both as they were.
    if (chosenRow >= 0 && chosenRow < rows_.size())
        choose(chosenRow);
    guarded([&] { CloseUp.raise(); });
}

bool SSComboCore::keyDown(int& keyCode, int shift)
{
    // The code is passed by reference: a handler may change it, or set it to 0 to have true
    // returned. A failing handler also gives true.
    if (!guarded([&] { KeyDown.raise(keyCode, shift); }))
        return true;
    return keyCode == 0;
}

bool SSComboCore::keyPress(int& keyAscii)
{
    if (!guarded([&] { KeyPress.raise(keyAscii); }))
        return true;
    return keyAscii == 0;
}

void SSComboCore::gotFocus()
{
    focus_ = true;
    guarded([&] { GotFocus.raise(); });
}

void SSComboCore::lostFocus()
{
    focus_ = false;
    guarded([&] { LostFocus.raise(); });
}

void SSComboCore::clicked()
{
    guarded([&] { Click.raise(); });
}
