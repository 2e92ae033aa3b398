/*
 * Holds a grid's rows, selection, current cell and pending edits, and reaches the screen through
 * the view calls. Rows come from items_ or from a supplier answering the Unbound events, are
 * cached by row number, and are drawn through RowLoaded when their cells are wanted. While that
 * handler runs, contextRow_ points the column accessors at the row being drawn. An edit passes
 * from the editor through commitEditor and cellUpdate into the cached cell, then writeRow hands
 * the row on; requestMove runs this chain before changing the current row, so a refusal keeps the
 * user in place. Handlers run inside guarded.
 */
#include "platform/widgets/SSGridCore.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace {
// Key codes that keyDown compares after the KeyDown handler has run, so a handler that changes the
// code also changes which command is carried out.
constexpr int keyEscape = 27;
constexpr int keyDelete = 46;
constexpr int keyS = 83;
}  // namespace

SSGridCore::SSGridCore()
    : columns_(this), styleSets_(this), selBookmarks_(this), activeCell_(this)
{
    // Both fonts start with every part set. Later fonts are laid over these, so a part left out of
    // a new font still has a value to fall back on.
    font_ = SSFontSpec{QStringLiteral("Arial"), 8.25, false, false};
    headFont_ = font_;
    // The add-new row is told from data rows by its null bookmark. It counts as known so that
    // Bookmark() returns that null, and not the Empty value that means no current row.
    addRow_.bookmark = rt::Variant::null();
    addRow_.known = true;
}

SSGridCore::~SSGridCore()
{
    columns_.detach();
    styleSets_.detach();
    selBookmarks_.detach();
    activeCell_.detach();
}

// Runs f and turns anything it throws into a false result, so a failing handler cannot break off a
// change of state halfway. lastError_ is not cleared on success; read it only straight after a
// false result.
template <class F> bool SSGridCore::guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (const rt::RuntimeError& e) {
        lastError_ = {e.number(), e.description()};
    } catch (const std::exception& e) {
        lastError_ = {rt::errInvalidCall, QString::fromUtf8(e.what())};
    } catch (...) {
        lastError_ = {rt::errInvalidCall, QString()};
    }
    return false;
}

QString SSGridCore::valueText(const rt::Variant& v)
{
    // Empty and Null both show as blank, and so does a value that cannot be turned into text, so
    // that one odd value does not stop the drawing of its row.
    if (v.isEmpty() || v.isNull())
        return QString();
    try {
        return v.toString();
    } catch (...) {
        return QString();
    }
}

// ---- The control --------------------------------------------------------------------------------

void SSGridCore::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    viewVisibleChanged(visible);
}

void SSGridCore::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    viewEnabledChanged(enabled);
}

void SSGridCore::SetFocus()
{
    viewSetFocus();
}

void SSGridCore::Move(double left, double top, double width, double height)
{
    // The position is stored before the view is told, so the view reads the new numbers.
    // setGeometryState alone records a position without calling the view.
    setGeometryState(left, top, width, height);
    viewGeometryChanged();
}

void SSGridCore::setGeometryState(double left, double top, double width, double height)
{
    left_ = left;
    top_ = top;
    // A negative size is stored as 0; the pixel calculations start from these fields.
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
}

// ---- Rows ---------------------------------------------------------------------------------------

void SSGridCore::setDataMode(int mode)
{
    if (mode != ssDataModeUnbound && mode != ssDataModeAddItem)
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBGrid::DataMode"));
    // Setting the mode already in use keeps the rows. A real change throws away rows, cache and
    // pending changes, because none of them mean anything to the other source.
    if (mode == dataMode_)
        return;
    dataMode_ = mode;
    items_.clear();
    cache_.clear();
    rowDirty_ = false;
    dirtyCols_.clear();
    rows_ = 0;
    // With no data rows the add-new row is row 0; without an add-new row there is no current row,
    // which is -1.
    curRow_ = allowAddNew_ ? 0 : -1;
    topRow_ = 0;
    viewReset();
}

void SSGridCore::setRows(int rows)
{
    if (dataMode_ == ssDataModeAddItem)
        return;  // the rows are the items
    if (rows < 0)
        rows = 0;
    int old = rows_;
    // Rows that were missing may exist now, and rows beyond the new end are gone.
    for (auto it = cache_.begin(); it != cache_.end();)
        if (it.key() >= rows || it->absent)
            it = cache_.erase(it);
        else
            ++it;
    // With the count unchanged the view is not told, but absent entries have already left the
    // cache, so those rows are asked for again the next time they are needed.
    if (rows == old)
        return;
    // Must be worked out before rows_ changes, since the add-new row is found by its place after
    // the last data row. Going from 10 rows to 15 takes a current add-new row from 10 to 15.
    bool curOnAddRow = curRow_ >= 0 && isAddRow(curRow_);
    if (rows > old) {
        rows_ = rows;
        if (curOnAddRow)
            curRow_ = rows_;
        viewRowsInserted(old, rows - 1);
    } else {
        if (curRow_ >= rows && !curOnAddRow) {
            // The current row went away: its pending changes go with it.
            rowDirty_ = false;
            dirtyCols_.clear();
        }
        // From here the new count holds, and the current row is fitted to it: the add-new row
        // follows the end, and a data row that is gone gives way to the last one left, or to the
        // add-new row if none is.
        rows_ = rows;
        if (curOnAddRow)
            curRow_ = rows_;
        else if (curRow_ >= rows_)
            curRow_ = rows_ > 0 ? rows_ - 1 : (allowAddNew_ ? rows_ : -1);
        if (anchorRow_ >= modelRowCount())
            anchorRow_ = -1;
        // The range is given in the old numbering: going from 10 rows to 7 reports rows 7 to 9 as
        // removed.
        viewRowsRemoved(rows, old - 1);
    }
    topRow_ = clampTop(topRow_);
    viewCurrentChanged();
}

void SSGridCore::ReBind()
{
    // Starts afresh from the supplier: text in the editor and pending changes are dropped, not
    // written. The editor is closed first, while the row it belongs to still exists.
    viewCloseEditor();
    editorOpen_ = false;
    editorCol_ = -1;
    cache_.clear();
    addRow_.cells.clear();
    rowDirty_ = false;
    dirtyCols_.clear();
    selBookmarks_.clearQuietly();
    anchorRow_ = -1;
    for (auto& c : columns_)
        if (c->Selected())
            c->setSelected(false);
    // Set directly and not through requestMove, so nothing is committed or written and
    // RowColChange is not raised.
    curRow_ = modelRowCount() > 0 ? 0 : -1;
    topRow_ = 0;
    viewReset();
    viewScrollTo(0);
}

void SSGridCore::Refresh()
{
    // The selection, the current cell and the scroll position stay; the rows are forgotten and
    // read again as the view asks for them.
    dropRows();
    viewRowsChanged(0, modelRowCount() - 1);
}

void SSGridCore::dropRows()
{
    // A current row with pending changes keeps them: refreshing must not lose the user's typing.
    RowEntry keep;
    // The add-new row needs no keeping here: its cells are in addRow_, which clearing the cache
    // does not touch.
    bool keepIt = rowDirty_ && curRow_ >= 0 && !isAddRow(curRow_) && cache_.contains(curRow_);
    if (keepIt)
        keep = cache_.value(curRow_);
    cache_.clear();
    if (keepIt)
        cache_.insert(curRow_, keep);
}

void SSGridCore::setRedraw(bool on)
{
    if (on == redraw_)
        return;
    // While this is off, ensureDrawn raises no RowLoaded and displayText gives blank text for rows
    // not yet read, so code can change many things without a read for each.
    redraw_ = on;
    viewRedrawChanged(on);
}

// Reading rows. A row's bookmark is read together with those of the other rows shown, in one
// request; a row's cells are drawn (RowLoaded) only when a view asks for them.

SSGridCore::RowEntry* SSGridCore::entryFor(int row)
{
    // Looks without reading: null means out of range or not read yet. The pointer leads into the
    // hash cache_, so it must be looked up again after anything that may read, insert or drop
    // rows.
    if (row < 0 || row >= modelRowCount())
        return nullptr;
    if (isAddRow(row))
        return &addRow_;
    auto it = cache_.find(row);
    return it == cache_.end() ? nullptr : &*it;
}

SSGridCore::RowEntry* SSGridCore::ensureBookmark(int row)
{
    if (row < 0 || row >= modelRowCount())
        return nullptr;
    if (isAddRow(row)) {
        // Columns may have been added, or the cells cleared, since the add-new row was last used;
        // the cells are brought up to the column count before anyone indexes them.
        if (addRow_.cells.size() < columns_.Count())
            addRow_.cells.resize(columns_.Count());
        return &addRow_;
    }
    if (auto it = cache_.find(row); it != cache_.end())
        return &*it;
    int last = row;
    int shown = VisibleRows();
    // A row inside the visible part is read together with the rows below it. With row 20 on top,
    // 15 shown and nothing cached, asking for row 22 reads rows 22 to 34 in one request. The
    // add-new row is left out by the limit rows_ - 1.
    if (row >= topRow_ && row < topRow_ + shown)
        last = std::min(topRow_ + shown - 1, rows_ - 1);
    // The run stops before the first row already cached, so that its entry, which may hold pending
    // changes, is not overwritten. If row 30 is cached in that case, rows 22 to 29 are read.
    for (int r = row + 1; r <= last; ++r)
        if (cache_.contains(r)) {
            last = r - 1;
            break;
        }
    readRows(row, last - row + 1);
    trimCache(row);
    // Looked up anew because reading and trimming both change the hash.
    auto it = cache_.find(row);
    return it == cache_.end() ? nullptr : &*it;
}

void SSGridCore::readRows(int first, int count)
{
    int ncols = columns_.Count();
    ++readRequests_;
    if (dataMode_ == ssDataModeAddItem) {
        for (int i = 0; i < count; ++i) {
            RowEntry e;
            // Items have their 1-based position as bookmark: row 0 gets 1. It is not stored with
            // the item, so inserting or removing an item changes the bookmarks after it.
            e.bookmark = first + i + 1;
            e.known = true;
            e.cells.resize(ncols);
            const auto& item = items_.value(first + i);
            // Fields beyond the last column are ignored here, and columns the item has no field
            // for stay empty.
            for (int c = 0; c < ncols && c < item.size(); ++c)
                e.cells[c].value = item[c];
            cache_.insert(first + i, e);
        }
        rowsRead_ += count;
        return;
    }
    SSRowBuffer buf(count, columnNames());
    // The supplier is given the bookmark of the row before the first one wanted, and the buffer's
    // size tells it how many rows are asked for.
    rt::Variant start = startLocationFor(first);
    if (!guarded([&] { UnboundReadData.raise(buf, start, false); }))
        buf.setRowCount(0);  // a supplier that fails gives no rows
    int filled = buf.RowCount();
    for (int i = 0; i < count; ++i) {
        RowEntry e;
        if (i < filled) {
            e.bookmark = buf.Bookmark(i);
            e.known = true;
            e.cells.resize(ncols);
            // A column the supplier did not fill keeps an empty value, which a RowLoaded handler
            // can still fill in.
            for (int c = 0; c < ncols; ++c)
                if (buf.HasValue(i, c))
                    e.cells[c].value = buf.Value(i, c);
        } else {
            // Asked for 10 rows and given 7, the last 3 are cached as absent. They show blank and
            // are not asked for on each repaint; setRows drops such entries so that they are tried
            // again.
            e.absent = true;
        }
        cache_.insert(first + i, e);
    }
    rowsRead_ += filled;
}

rt::Variant SSGridCore::startLocationFor(int row)
{
    // Null stands for the place before the first row.
    if (row <= 0)
        return rt::Variant::null();
    // The cached bookmark of the row before is best, since it is what the supplier itself gave.
    // Failing that the position handler is asked, and last the position itself is used.
    if (auto it = cache_.find(row - 1); it != cache_.end() && it->known)
        return it->bookmark;
    if (UnboundPositionData.hasHandlers()) {
        rt::Variant location;
        // Counted from before the first row, going row places lands on row - 1: for row 5, five
        // places reach row 4, the one before it.
        rt::Variant from = rt::Variant::null();
        if (guarded([&] { UnboundPositionData.raise(from, row, location); }))
            return location;
    }
    return rt::Variant(row);  // bookmarks are 1-based positions: row - 1 has bookmark row
}

SSGridCore::RowEntry* SSGridCore::ensureDrawn(int row)
{
    RowEntry* e = ensureBookmark(row);
    if (!e || e->absent)
        return e;
    if (e->cells.size() < columns_.Count())
        e->cells.resize(columns_.Count());
    // A row is drawn once until something resets the flag. With drawing off the flag stays false,
    // so the row is drawn when it is asked for after drawing is on again.
    if (e->drawn || !redraw_)
        return e;
    // Set before the event: a handler that reads this row's cells comes back through here and must
    // not raise RowLoaded a second time.
    e->drawn = true;
    // A copy, because the handler may cause other rows to be read and so move the entry that e
    // points to.
    rt::Variant bookmark = e->bookmark;
    if (isAddRow(row))
        return e;  // the add-new row has no data to draw
    int saved = contextRow_;
    // From here the column accessors mean this row and not the current one. The earlier value is
    // put back afterwards, so a row drawn from within another row's handler leaves the outer one
    // in place.
    contextRow_ = row;
    guarded([&] { RowLoaded.raise(bookmark); });  // errors while drawing are not the grid's to show
    contextRow_ = saved;
    ++rowsDrawn_;
    // Looked up again, since e may no longer be valid after the handler.
    return entryFor(row);
}

void SSGridCore::trimCache(int keepRow)
{
    int shown = std::max(VisibleRows(), 20);
    // Trimming starts at 256 rows, or at eight screens if that is more: 15 rows shown count as 20
    // and give 256, 40 rows shown give 320.
    int limit = std::max(256, 8 * shown);
    if (cache_.size() <= limit)
        return;
    // What stays is two screens above the top row and three from it downwards: with row 1000 on
    // top and 20 shown, rows 960 to 1060.
    int lo = topRow_ - 2 * shown;
    int hi = topRow_ + 3 * shown;
    for (auto it = cache_.begin(); it != cache_.end();) {
        int r = it.key();
        // Three rows stay wherever they are: the current row may hold unsaved changes, the context
        // row is being filled by a handler, and keepRow is the one the caller is about to return.
        bool keep = (r >= lo && r <= hi) || r == curRow_ || r == contextRow_ || r == keepRow;
        it = keep ? std::next(it) : cache_.erase(it);
    }
}

namespace {

// The 0-based row a bookmark names as a 1-based position among rows; -1 when it names none.
int positionRow(const rt::Variant& bookmark, int rows)
{
    double pos = 0;
    try {
        if (!bookmark.isNumber())
            return -1;
        pos = bookmark.toDouble();
    } catch (...) {
        return -1;
    }
    // Among 10 rows, 3 names row 2, while 2.5, 0 and 11 name none. The range is checked before the
    // conversion to int, so a huge number cannot overflow it.
    return pos == std::floor(pos) && pos >= 1 && pos <= rows ? int(pos) - 1 : -1;
}

}  // namespace

int SSGridCore::rowOfBookmark(const rt::Variant& bookmark)
{
    // The null bookmark means the add-new row, which stands right after the last data row.
    if (bookmark.isNull())
        return allowAddNew_ ? rows_ : -1;
    if (bookmark.isEmpty())
        return -1;
    // Bookmarks are compared by their keys. The cached rows come first because they cost no
    // request to the supplier.
    QString key = SSSelBookmarks::keyOf(bookmark);
    for (auto it = cache_.cbegin(); it != cache_.cend(); ++it)
        if (it->known && SSSelBookmarks::keyOf(it->bookmark) == key)
            return it.key();
    // Bookmarks are positions here as a rule: try the row at that position first.
    if (const int r = positionRow(bookmark, rows_); r >= 0) {
        // The row at that position is read and its real bookmark compared, because a supplier may
        // number its rows differently.
        RowEntry* e = ensureBookmark(r);
        if (e && e->known && SSSelBookmarks::keyOf(e->bookmark) == key)
            return r;
    }
    // Otherwise read through the rows.
    for (int first = 0; first < rows_; first += 100) {
        // The last resort goes in blocks of 100 to keep the number of requests down: 250 rows make
        // blocks 0 to 99, 100 to 199 and 200 to 249.
        int n = std::min(100, rows_ - first);
        bool need = false;
        for (int r = first; r < first + n; ++r)
            if (!cache_.contains(r))
                need = true;
        if (need) {
            for (int r = first; r < first + n; ++r)
                cache_.remove(r);
            readRows(first, n);
        }
        for (int r = first; r < first + n; ++r) {
            const RowEntry& e = cache_[r];
            // An absent row means that the supplier ran out of rows, so the blocks after it are
            // not asked for.
            if (e.absent)
                return -1;
            if (SSSelBookmarks::keyOf(e.bookmark) == key)
                return r;
        }
    }
    return -1;
}

QStringList SSGridCore::columnNames() const
{
    // In column order, because the row buffers built from these names are filled and read by
    // column index.
    QStringList names;
    for (auto& c : columns_)
        names << c->Name();
    return names;
}

rt::Variant SSGridCore::Bookmark()
{
    // Empty means no current row or one the supplier did not give; on the add-new row the result
    // is null.
    if (curRow_ < 0)
        return rt::Variant();
    RowEntry* e = ensureBookmark(curRow_);
    return e && e->known ? e->bookmark : rt::Variant();
}

void SSGridCore::setBookmark(const rt::Variant& bookmark)
{
    int row = rowOfBookmark(bookmark);
    if (row < 0)
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBGrid::Bookmark"), QStringLiteral("Invalid bookmark"));
    // A refused move raises no error here: if the pending edit cannot be committed, the old row
    // stays current.
    requestMove(row, curCol_);
}

bool SSGridCore::SelectMarkedRow()
{
    // Makes sure there is a selection for a command to work on. Rows already selected are left as
    // they are; otherwise the current row is selected, unless it is the add-new row or has no
    // bookmark.
    if (selBookmarks_.Count() > 0)
        return true;
    if (curRow_ < 0 || IsAddRow())
        return false;
    const rt::Variant current = Bookmark();
    if (current.isNull() || current.isEmpty())
        return false;
    selBookmarks_.Add(current);
    return true;
}

rt::Variant SSGridCore::FirstRow()
{
    RowEntry* e = ensureBookmark(topRow_);
    return e && e->known ? e->bookmark : rt::Variant();
}

void SSGridCore::setFirstRow(const rt::Variant& bookmark)
{
    int row = rowOfBookmark(bookmark);
    if (row < 0)
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBGrid::FirstRow"), QStringLiteral("Invalid bookmark"));
    // The row asked for may end up lower than the top, since the grid does not scroll past its
    // end: with 100 rows and 20 fitting, asking for row 95 puts row 80 on top.
    topRow_ = clampTop(row);
    viewScrollTo(topRow_);
}

int SSGridCore::viewViewportHeightPx() const
{
    return std::max(0, int(std::lround(height_ / ssTwipsPerPixel)) - headerHeightPx());
}

double SSGridCore::TextWidth(const QString& text, bool heading) const
{
    // A heading is measured in bold whatever headFont_ says.
    SSFontSpec font = heading ? headFont_ : font_;
    if (heading)
        font.Bold = true;
    const int px = viewTextWidthPx(text, font);
    // A negative width means that the view cannot measure, and the estimate below is used.
    if (px >= 0)
        return px * ssTwipsPerPixel;
    // About six tenths of the font's size a character, bold a tenth more (a point is 20 twips).
    const double size = font.Size.value_or(8.25);
    // Ten characters at 8.25 points come to 990 twips, or 1089 in bold.
    return text.size() * size * (font.Bold.value_or(false) ? 0.66 : 0.6) * 20.0;
}

int SSGridCore::viewHorizontalOffsetPx() const
{
    // The sum of the widths left of the first column shown; a hidden column adds 0.
    int px = 0;
    for (int c = 0; c < leftCol_ && c < columns_.Count(); ++c)
        px += columnWidthPx(c);
    return px;
}

int SSGridCore::VisibleRows() const
{
    int per = rowHeightPx();
    int h = viewViewportHeightPx();
    // Rounded up so that a row cut off at the bottom counts: 205 pixels with rows of 20 show 11.
    // Near the end of the data the rows that are left set the limit.
    int n = (h + per - 1) / per;
    return std::max(0, std::min(n, modelRowCount() - topRow_));
}

int SSGridCore::fullyVisibleRows() const
{
    // Rounded down, so the same 205 pixels give 10. At least 1, so that ensureVisible can still
    // bring a row into a grid lower than one row.
    return std::max(1, viewViewportHeightPx() / rowHeightPx());
}

int SSGridCore::clampTop(int top) const
{
    // The last page stays full: with 100 rows and 10 fitting, the top row is at most 90.
    int maxTop = std::max(0, modelRowCount() - fullyVisibleRows());
    return std::clamp(top, 0, maxTop);
}

void SSGridCore::ensureVisible(int row)
{
    if (row < 0)
        return;
    // Scrolls no further than needed. With row 10 on top and 10 fitting, row 25 makes the top 16,
    // which shows it as the last full row; a row above the top becomes the top.
    int top = topRow_;
    if (row < top)
        top = row;
    else if (row >= top + fullyVisibleRows())
        top = row - fullyVisibleRows() + 1;
    top = clampTop(top);
    if (top != topRow_) {
        topRow_ = top;
        viewScrollTo(topRow_);
    }
}

int SSGridCore::Row() const
{
    // Counts from the top row shown, and is -1 when the current row is scrolled out of sight,
    // although there still is a current row.
    if (curRow_ < 0 || curRow_ < topRow_ || curRow_ >= topRow_ + VisibleRows())
        return -1;
    return curRow_ - topRow_;
}

void SSGridCore::setRow(int visibleRow)
{
    int row = topRow_ + visibleRow;
    if (visibleRow < 0 || row >= modelRowCount())
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBGrid::Row"));
    requestMove(row, curCol_);
}

void SSGridCore::setCol(int col)
{
    // -1 is allowed and means no current column.
    if (col < -1 || col >= columns_.Count())
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBGrid::Col"));
    // With no current row, choosing a column also makes the first row current. If there are no
    // rows at all the column is just remembered, with no event.
    if (curRow_ < 0 && modelRowCount() > 0 && col >= 0)
        requestMove(0, col);
    else if (curRow_ < 0)
        curCol_ = col;
    else
        requestMove(curRow_, col);
}

rt::Variant SSGridCore::RowBookmark(int visibleRow)
{
    RowEntry* e = ensureBookmark(topRow_ + visibleRow);
    return e && e->known ? e->bookmark : rt::Variant();
}

int SSGridCore::headerHeightPx() const
{
    if (headLines_ <= 0)
        return 0;
    // Two pixels of height for each point of the font and line: one line at 8.25 points gives
    // 16.5, rounded to 17.
    return int(std::lround(headLines_ * 2 * headFont_.Size.value_or(8.25)));
}

int SSGridCore::rowHeightPx() const
{
    // At least 1, because row counts are worked out by dividing by this.
    return std::max(1, int(std::lround(rowHeight_ / ssTwipsPerPixel)));
}

int SSGridCore::columnWidthPx(int col) const
{
    // A hidden column is 0 wide, so sums over the columns need no test of their own for it.
    if (col < 0 || col >= columns_.Count() || !columns_.Item(col).Visible())
        return 0;
    return int(std::lround(columns_.Item(col).Width() / ssTwipsPerPixel));
}

int SSGridCore::RowContaining(double y) const
{
    // Rounded down and not towards 0, so a point just above the rows does not count as the first
    // row.
    int py = int(std::floor(y / ssTwipsPerPixel)) - headerHeightPx();
    if (py < 0)
        return -1;
    int r = py / rowHeightPx();
    if (topRow_ + r >= modelRowCount())
        return -1;
    // Counted from the top row shown, as Row and setRow count, not from the first row of the data.
    return r;
}

int SSGridCore::ColContaining(double x) const
{
    int px = int(std::floor(x / ssTwipsPerPixel)) - recordSelectorWidthPx + viewHorizontalOffsetPx();
    if (px < 0)
        return -1;
    // Walks the right edges of the columns and takes the first one beyond the point. With widths
    // 50, 0 (hidden) and 70, position 60 falls in column 2. The result is an index into all the
    // columns, however far the grid is scrolled.
    int edge = 0;
    for (int c = 0; c < columns_.Count(); ++c) {
        edge += columnWidthPx(c);
        if (columnWidthPx(c) > 0 && px < edge)
            return c;
    }
    return -1;
}

double SSGridCore::columnLeft(int col)
{
    if (col < 0 || col >= columns_.Count() || !columns_.Item(col).Visible())
        return 0;
    // A column scrolled out to the left gets a negative result when its offset exceeds the record
    // selectors' width.
    int px = recordSelectorWidthPx - viewHorizontalOffsetPx();
    for (int c = 0; c < col; ++c)
        px += columnWidthPx(c);
    return px * ssTwipsPerPixel;
}

void SSGridCore::MoveFirst()
{
    if (modelRowCount() > 0)
        requestMove(0, curCol_);
}

void SSGridCore::MovePrevious()
{
    if (curRow_ > 0)
        requestMove(curRow_ - 1, curCol_);
}

void SSGridCore::MoveNext()
{
    // Going down one row at a time can reach the add-new row, since modelRowCount() includes it.
    if (curRow_ + 1 < modelRowCount())
        requestMove(curRow_ + 1, curCol_);
}

void SSGridCore::MoveLast()
{
    // The last data row, not the add-new row.
    if (rows_ > 0)
        requestMove(rows_ - 1, curCol_);
}

void SSGridCore::MoveRecords(int rows)
{
    if (modelRowCount() == 0)
        return;
    // Clamped at both ends: 10 further from row 95 of 100 is row 99. With no current row the count
    // starts at row 0.
    int target = std::clamp(std::max(curRow_, 0) + rows, 0, modelRowCount() - 1);
    requestMove(target, curCol_);
}

void SSGridCore::Scroll(int cols, int rows)
{
    if (rows != 0) {
        // Scrolling moves the view and leaves the current cell and an open editor alone.
        topRow_ = clampTop(topRow_ + rows);
        viewScrollTo(topRow_);
    }
    if (cols != 0) {
        leftCol_ = std::clamp(leftCol_ + cols, 0, std::max(0, columns_.Count() - 1));
        viewScrollColumns(cols);
    }
}

void SSGridCore::scrolledTo(int topRow)
{
    // The view reports here that it has scrolled by itself, so it is not told to scroll again.
    topRow_ = std::max(0, topRow);
}

// ---- Look -----------------------------------------------------------------------------------------

void SSGridCore::setHeadLines(int lines)
{
    // Between 0 and 3 lines; 0 takes the headings away, since headerHeightPx then gives 0.
    lines = std::clamp(lines, 0, 3);
    if (lines == headLines_)
        return;
    headLines_ = lines;
    viewLookChanged();
}

void SSGridCore::setRowHeight(double twips)
{
    // At least one pixel, so that rows cannot vanish.
    if (twips < ssTwipsPerPixel)
        twips = ssTwipsPerPixel;
    if (twips == rowHeight_)
        return;
    rowHeight_ = twips;
    // A new height changes how many rows fit, so the old top row may now lie past the last full
    // page.
    topRow_ = clampTop(topRow_);
    viewLookChanged();
}

void SSGridCore::setFont(const SSFontSpec& font)
{
    // Parts the new font does not set keep their present values.
    font_ = font.over(font_);
    viewLookChanged();
}

void SSGridCore::setHeadFont(const SSFontSpec& font)
{
    headFont_ = font.over(headFont_);
    viewLookChanged();
}

void SSGridCore::setBackColor(std::uint32_t colour)
{
    backColor_ = colour;
    viewLookChanged();
}

void SSGridCore::setForeColor(std::uint32_t colour)
{
    foreColor_ = colour;
    viewLookChanged();
}

void SSGridCore::setBackColorEven(std::uint32_t colour)
{
    // Once set, this hides the grid's own back colour on even rows; resolveLook falls back to
    // backColor_ only while it is unset. The three setters after this one work the same way.
    backEven_ = colour;
    viewLookChanged();
}

void SSGridCore::setBackColorOdd(std::uint32_t colour)
{
    backOdd_ = colour;
    viewLookChanged();
}

void SSGridCore::setForeColorEven(std::uint32_t colour)
{
    foreEven_ = colour;
    viewLookChanged();
}

void SSGridCore::setForeColorOdd(std::uint32_t colour)
{
    foreOdd_ = colour;
    viewLookChanged();
}

void SSGridCore::applyStyle(SSCellLook& look, const SSStyleSet* style)
{
    if (!style)
        return;
    if (style->BackColor())
        look.BackColor = *style->BackColor();
    if (style->ForeColor())
        look.ForeColor = *style->ForeColor();
    look.Font = style->Font().over(look.Font);
}

SSCellLook SSGridCore::resolveLook(int row, const QString& columnStyle, const QString& cellStyle) const
{
    SSCellLook look;
    // Counted from 0, so the first row is even. A negative row takes the odd colours.
    bool even = row >= 0 && row % 2 == 0;
    look.BackColor = even ? backEven_.value_or(backColor_) : backOdd_.value_or(backColor_);
    look.ForeColor = even ? foreEven_.value_or(foreColor_) : foreOdd_.value_or(foreColor_);
    look.Font = font_;
    // The order decides who wins: the column's style goes over the grid's colours and font, and
    // the cell's own style over both. A style name that is not found changes nothing.
    applyStyle(look, styleSets_.find(columnStyle));
    applyStyle(look, styleSets_.find(cellStyle));
    return look;
}

SSCellLook SSGridCore::cellLook(int row, int col)
{
    // The row must be drawn first, because its RowLoaded handler is where code can give a cell its
    // style.
    if (redraw_)
        ensureDrawn(row);
    QString columnStyle = (col >= 0 && col < columns_.Count()) ? columns_.Item(col).StyleSet() : QString();
    SSCellLook look = resolveLook(row, columnStyle, cellStyleName(row, col));
    look.Selected = isRowSelected(row) || (col >= 0 && col < columns_.Count() && columns_.Item(col).Selected());
    return look;
}

SSCellLook SSGridCore::headLook(int col) const
{
    SSCellLook look;
    look.BackColor = 0x8000000F;  // button face
    look.ForeColor = 0x80000012;  // button text
    look.Font = headFont_;
    if (col >= 0 && col < columns_.Count()) {
        // Only the heading's own style set is applied, not the one for the column's cells.
        applyStyle(look, styleSets_.find(columns_.Item(col).HeadStyleSet()));
        look.Selected = columns_.Item(col).Selected();
    }
    return look;
}

void SSGridCore::styleSetsChanged()
{
    viewLookChanged();
}

// ---- Cells ----------------------------------------------------------------------------------------

QString SSGridCore::displayText(int row, int col)
{
    // With drawing off, a row that is not cached shows blank instead of causing a read.
    if (!redraw_ && !entryFor(row))
        return QString();
    RowEntry* e = ensureDrawn(row);
    if (!e || e->absent || col < 0 || col >= e->cells.size())
        return QString();
    // What the user is typing stands in for the cell, which still holds the old content until the
    // editor is committed.
    if (row == curRow_ && editorOpen_ && col == editorCol_)
        return viewEditorText();
    const Cell& c = e->cells[col];
    // A text that was set wins over the value, so code can show something other than what is
    // stored.
    return c.hasText ? c.text : valueText(c.value);
}

rt::Variant SSGridCore::cellValue(int row, int col)
{
    RowEntry* e = ensureDrawn(row);
    if (!e || e->absent || col < 0 || col >= e->cells.size())
        return rt::Variant();
    const Cell& c = e->cells[col];
    // The other way round from displayText: the value wins, and the text is used only where there
    // is no value.
    if (c.value.isEmpty() && c.hasText)
        return c.text;
    return c.value;
}

QString SSGridCore::cellStyleName(int row, int col)
{
    // A lookup without a read; cellLook has already drawn the row when drawing is on.
    RowEntry* e = entryFor(row);
    if (!e || col < 0 || col >= e->cells.size())
        return QString();
    return e->cells[col].style;
}

bool SSGridCore::isRowLoaded(int row) const
{
    auto it = cache_.find(row);
    return it != cache_.end() && it->known;
}

bool SSGridCore::isRowDrawn(int row) const
{
    auto it = cache_.find(row);
    return it != cache_.end() && it->drawn;
}

bool SSGridCore::isRowSelected(int row) const
{
    if (selBookmarks_.Count() == 0)
        return false;
    if (isAddRow(row))
        return selBookmarks_.containsLooseKey(SSSelBookmarks::keyOf(rt::Variant::null()));
    if (selBookmarks_.containsRow(row))
        return true;
    // Making a key for the row is needed only when some bookmarks are held apart from the runs.
    if (!selBookmarks_.hasLoose())
        return false;
    // A row not read yet cannot be matched with such a bookmark and counts as not selected;
    // rowMenuChosen therefore reads the row before it asks.
    auto it = cache_.find(row);
    return it != cache_.end() && it->known && selBookmarks_.containsLooseKey(SSSelBookmarks::keyOf(it->bookmark));
}

int SSGridCore::selectionRowOf(const rt::Variant& bookmark)
{
    if (bookmark.isNull() || bookmark.isEmpty())
        return -1;
    // Unlike rowOfBookmark, this finds the row from what is cached or from the position, without
    // asking the supplier for rows.
    const QString key = SSSelBookmarks::keyOf(bookmark);
    // Bookmarks are 1-based positions as a rule: the row at that position, unless it was read with
    // another bookmark.
    if (const int r = positionRow(bookmark, rows_); r >= 0) {
        auto it = cache_.constFind(r);
        if (it != cache_.cend() && it->known) {
            if (SSSelBookmarks::keyOf(it->bookmark) == key)
                return r;
        } else if (!UnboundPositionData.hasHandlers()) {
            // The row is not read yet, and with no position handler the bookmark is taken for a
            // position: 5 gives row 4.
            return r;
        }
    }
    for (auto it = cache_.cbegin(); it != cache_.cend(); ++it)
        if (it->known && !isAddRow(it.key()) && SSSelBookmarks::keyOf(it->bookmark) == key)
            return it.key();
    return -1;
}

rt::Variant SSGridCore::selectionBookmarkOf(int row)
{
    if (isAddRow(row))
        return rt::Variant::null();
    if (auto it = cache_.constFind(row); it != cache_.cend() && it->known)
        return it->bookmark;
    // Avoids a read where bookmarks are taken for positions: row 4 gives 5. With a position
    // handler they may be anything, so the row is read below.
    if (row >= 0 && !UnboundPositionData.hasHandlers())
        return rt::Variant(row + 1);
    RowEntry* e = ensureBookmark(row);
    return e && e->known ? e->bookmark : rt::Variant(row + 1);
}

bool SSGridCore::isCellEditable(int row, int col) const
{
    if (!enabled_ || col < 0 || col >= columns_.Count() || row < 0 || row >= modelRowCount())
        return false;
    const SSColumn& c = columns_.Item(col);
    if (!c.Visible() || c.Locked() || c.Style() == ssStyleButton)
        return false;
    // The two permissions are separate: a grid can take new rows while its existing ones stay
    // closed to typing, or the reverse.
    return isAddRow(row) ? allowAddNew_ : allowUpdate_;
}

SSGridCore::Cell* SSGridCore::contextCell(int col)
{
    int row = contextRow();
    if (row < 0 || col < 0 || col >= columns_.Count())
        return nullptr;
    // While a row is being drawn its entry is just looked up. Otherwise the row is drawn first, so
    // that RowLoaded does not run later and write over what the caller puts into the cell.
    RowEntry* e = contextRow_ >= 0 ? entryFor(row) : ensureDrawn(row);
    if (!e || e->absent)
        return nullptr;
    if (e->cells.size() < columns_.Count())
        e->cells.resize(columns_.Count());
    // Valid only until the cache changes, so callers use it at once.
    return &e->cells[col];
}

// A cell of the current row changed by code (outside drawing): the row now holds a change to write,
// and the view draws it again.
void SSGridCore::cellChanged(int row, int col)
{
    if (contextRow_ >= 0 && row == contextRow_)
        return;  // being drawn: the view draws what it gets
    // A change made while the row is being written, by the supplier's handler for instance, is
    // shown but does not count as a new change to write.
    if (row == curRow_ && !inWrite_) {
        rowDirty_ = true;
        dirtyCols_.insert(col);
    }
    viewRowsChanged(row, row);
}

QString SSGridCore::columnText(int col)
{
    int row = contextRow();
    // The editor speaks for its cell only outside drawing; inside RowLoaded the column means the
    // row being drawn.
    if (contextRow_ < 0 && row == curRow_ && editorOpen_ && col == editorCol_)
        return viewEditorText();
    Cell* c = contextCell(col);
    if (!c)
        return QString();
    return c->hasText ? c->text : valueText(c->value);
}

void SSGridCore::setColumnText(int col, const QString& text)
{
    Cell* c = contextCell(col);
    if (!c)
        return;
    c->text = text;
    c->hasText = true;
    int row = contextRow();
    if (contextRow_ < 0 && editorOpen_ && col == editorCol_ && row == curRow_) {
        // The flag keeps editorTextChanged from raising Change for a text that code has set.
        settingEditorText_ = true;
        viewSetEditorText(text);
        settingEditorText_ = false;
        // The new text becomes the editor's starting point, so commitEditor does not take it for
        // typing and raise BeforeColUpdate. The row is still marked as changed by cellChanged.
        editorOriginal_ = text;
    }
    cellChanged(row, col);
}

rt::Variant SSGridCore::columnValue(int col)
{
    int row = contextRow();
    if (contextRow_ < 0 && row == curRow_ && editorOpen_ && col == editorCol_)
        return viewEditorText();
    Cell* c = contextCell(col);
    if (!c)
        return rt::Variant();
    if (c->value.isEmpty() && c->hasText)
        return c->text;
    return c->value;
}

void SSGridCore::setColumnValue(int col, const rt::Variant& value)
{
    Cell* c = contextCell(col);
    if (!c)
        return;
    c->value = value;
    c->hasText = false;  // the cell shows its value until a text is set
    cellChanged(contextRow(), col);
}

void SSGridCore::setColumnCellStyle(int col, const QString& styleName)
{
    Cell* c = contextCell(col);
    if (!c)
        return;
    // A style is only looks: it is redrawn but does not make the row one to write.
    c->style = styleName;
    if (contextRow_ < 0)
        viewRowsChanged(contextRow(), contextRow());
}

QString SSGridCore::columnCellStyle(int col)
{
    Cell* c = contextCell(col);
    return c ? c->style : QString();
}

QString SSGridCore::columnCellText(int col, const rt::Variant& bookmark)
{
    // Works for any row, not just the current one, and may read rows to find the bookmark.
    int row = rowOfBookmark(bookmark);
    return row < 0 ? QString() : displayText(row, col);
}

rt::Variant SSGridCore::columnCellValue(int col, const rt::Variant& bookmark)
{
    int row = rowOfBookmark(bookmark);
    return row < 0 ? rt::Variant() : cellValue(row, col);
}

QString SSGridCore::activeText()
{
    if (editorOpen_)
        return viewEditorText();
    if (curRow_ < 0 || curCol_ < 0)
        return QString();
    return displayText(curRow_, curCol_);
}

void SSGridCore::setActiveText(const QString& text)
{
    if (editorOpen_) {
        // editorOriginal_ is left alone here, unlike in setColumnText, so the text counts as typed
        // and goes through BeforeColUpdate when the editor is committed.
        settingEditorText_ = true;
        viewSetEditorText(text);
        settingEditorText_ = false;
        return;
    }
    if (curRow_ < 0 || curCol_ < 0)
        return;
    // The active cell belongs to the current row even when a RowLoaded handler for another row is
    // running, so the context is set aside for the call.
    int saved = contextRow_;
    contextRow_ = -1;
    setColumnText(curCol_, text);
    contextRow_ = saved;
}

rt::Variant SSGridCore::activeValue()
{
    if (editorOpen_)
        return viewEditorText();
    if (curRow_ < 0 || curCol_ < 0)
        return rt::Variant();
    return cellValue(curRow_, curCol_);
}

int SSGridCore::activeSelStart()
{
    return editorOpen_ ? viewEditorSelStart() : 0;
}

int SSGridCore::activeSelLength()
{
    return editorOpen_ ? viewEditorSelLength() : 0;
}

void SSGridCore::setActiveSelection(int start, int length)
{
    if (editorOpen_)
        viewSetEditorSelection(start, length);
}

// ---- Columns ----------------------------------------------------------------------------------------

void SSGridCore::columnChanged(int col, ColumnChange what)
{
    viewColumnChanged(col, what);
}

void SSGridCore::columnsChanged()
{
    afterColumnsChanged();
}

void SSGridCore::afterColumnsChanged()
{
    int n = columns_.Count();
    for (auto& e : cache_) {
        e.cells.resize(n);
        // Existing cells are kept by index, and RowLoaded runs again so that its handler can fill
        // the columns that were added.
        e.drawn = false;
    }
    addRow_.cells.resize(n);
    if (curCol_ >= n)
        curCol_ = n - 1;
    if (editorOpen_ && editorCol_ >= n) {
        viewCloseEditor();
        editorOpen_ = false;
    }
    viewColumnsReset();
}

void SSGridCore::columnResized(int col, double twips)
{
    if (col >= 0 && col < columns_.Count())
        columns_.Item(col).setWidthFromView(twips);
}

// ---- Selection --------------------------------------------------------------------------------------

void SSGridCore::selectionChanged()
{
    viewRowsChanged(0, modelRowCount() - 1);
}

void SSGridCore::selectRowsByUser(int row, int shift)
{
    if (selectTypeRow_ == ssSelectionTypeNone || row < 0 || row >= modelRowCount())
        return;
    const rt::Variant addRowMark = rt::Variant::null();
    bool multi = selectTypeRow_ == ssSelectionTypeMultiSelect || selectTypeRow_ == ssSelectionTypeMultiSelectRange;
    // A limit of 0 or less means no limit.
    auto full = [&] { return maxSelectedRows_ > 0 && selBookmarks_.Count() >= maxSelectedRows_; };
    if (multi && (shift & ssCtrlMask)) {
        // Ctrl switches a row over: taking it away is tried first, and only if it was not selected
        // is it added, as long as there is room.
        if (isAddRow(row)) {
            if (!selBookmarks_.RemoveBookmark(addRowMark) && !full())
                selBookmarks_.addQuietly(addRowMark);
        } else if (!selBookmarks_.removeRowQuietly(row) && !full()) {
            selBookmarks_.addRowsQuietly(row, row);
        }
        anchorRow_ = row;
    } else if (selectTypeRow_ == ssSelectionTypeMultiSelectRange && (shift & ssShiftMask) && anchorRow_ >= 0) {
        // The range from the anchor is one run of rows: reaching further or back costs the same
        // whatever its length.
        selBookmarks_.clearQuietly();
        // The anchor may be the add-new row or lie past the end by now, so it is pulled back to
        // the last data row. With the anchor at 3, Shift and row 7 select 3 to 7. The anchor does
        // not move, so the next Shift click reaches from 3 again.
        const int from = std::min(anchorRow_, rows_ - 1);
        const int to = isAddRow(row) ? rows_ - 1 : row;
        if (from >= 0 && to >= 0)
            selBookmarks_.addRowsQuietly(from, to, maxSelectedRows_);
        if (isAddRow(row) && !full())
            selBookmarks_.addQuietly(addRowMark);
    } else {
        // A plain click, or a selection type that does not allow the keys held down, selects just
        // this row and makes it the new anchor.
        selBookmarks_.clearQuietly();
        if (isAddRow(row))
            selBookmarks_.addQuietly(addRowMark);
        else
            selBookmarks_.addRowsQuietly(row, row);
        anchorRow_ = row;
    }
    selectionChanged();
    guarded([&] { SelChange.raise(ssSelChangeRows); });
}

void SSGridCore::recordSelectorClicked(int row, int shift)
{
    // The move comes first: if the pending edit is refused, the selection stays as it was.
    if (row != curRow_ && !requestMove(row, curCol_))
        return;
    selectRowsByUser(row, shift);
    // A row picked by its selector is a deliberate choice, which deleteKeyInCell must not take for
    // the mark left by a click in a cell.
    rowsByCellClick_ = false;
}

void SSGridCore::cellChosen(int row, int shift, bool byKey, int fromRow)
{
    if (!byKey) {
        bool hadColumns = false;
        for (auto& c : columns_)
            if (c->Selected()) {
                c->setSelected(false);
                hadColumns = true;
            }
        if (hadColumns)
            guarded([&] { SelChange.raise(ssSelChangeColumns); });
    }
    // Choosing a row, by a click or by a key, makes the selection follow it, so that the commands and
    // pickers that read the selection read the row the user sees marked: Ctrl and a click adds or takes
    // away a row, Shift reaches from the last row chosen, as the selection type allows; Ctrl and a key
    // moves the current row and leaves the selection as it is. The add-new row is no row to select.
    if (byKey && (shift & ssCtrlMask) && !(shift & ssShiftMask))
        return;
    if (isAddRow(row)) {
        // Going to the add-new row drops the selection, except with Shift and a key, which keeps
        // the range reached so far.
        if (selBookmarks_.Count() > 0 && !(byKey && (shift & ssShiftMask))) {
            selBookmarks_.RemoveAll();
            guarded([&] { SelChange.raise(ssSelChangeRows); });
        }
        return;
    }
    // Shift and a key with no row chosen yet reaches from the row the key left.
    if (byKey && (shift & ssShiftMask) && anchorRow_ < 0 && fromRow >= 0 && fromRow < modelRowCount() &&
        !isAddRow(fromRow))
        anchorRow_ = fromRow;
    // For a key only Shift is passed on, so Ctrl and Shift together extend the range and do not
    // switch a single row over.
    selectRowsByUser(row, byKey ? (shift & ssShiftMask) : shift);
    rowsByCellClick_ = true;
}

int SSGridCore::keyTargetRow(int fromRow, int row, int shift) const
{
    // Reaching with Shift stops at the last data row: with 10 rows a move to the add-new row 10
    // becomes row 9.
    if ((shift & ssShiftMask) && isAddRow(row) && fromRow != row && rows_ > 0)
        return rows_ - 1;
    return row;
}

bool SSGridCore::rowMenuChosen(int row)
{
    if (row < 0 || row >= modelRowCount())
        return true;  // below the rows: the selection stays as it is
    if (!isAddRow(row)) {
        // Reads the row's bookmark so that isRowSelected can compare it with the bookmarks held
        // apart from the runs.
        ensureBookmark(row);
        if (isRowSelected(row))
            return true;
    }
    // False tells the caller that the current row could not be left. A row that is already
    // selected returned above, so a menu over several selected rows keeps them.
    if (row != curRow_ && !requestMove(row, curCol_))
        return false;
    cellChosen(row, 0, false);
    return true;
}

void SSGridCore::toggleCurrentRow()
{
    if (curRow_ < 0 || isAddRow(curRow_))
        return;
    // Acts as a Ctrl click does; where several rows may not be selected it simply selects the
    // current one.
    selectRowsByUser(curRow_, ssCtrlMask);
    rowsByCellClick_ = true;
}

bool SSGridCore::deleteKeyInCell()
{
    if (curRow_ < 0 || curCol_ < 0 || curCol_ >= columns_.Count() || !isCellEditable(curRow_, curCol_))
        return false;
    // One row marked by clicking a cell only follows the current row, so the key is meant for the
    // cell's content. Several rows, or one picked by its selector, are meant as rows.
    const bool byClick = rowsByCellClick_ && selBookmarks_.Count() == 1;
    if (!editorOpen_ && !byClick && selBookmarks_.Count() > 0)
        return false;  // rows the user selected: the key is theirs
    if (selBookmarks_.Count() > 0) {
        // keyDown deletes rows only while some are selected, so with the mark gone the same key
        // cannot delete the row.
        selBookmarks_.clearQuietly();
        selectionChanged();
        guarded([&] { SelChange.raise(ssSelChangeRows); });
    }
    return true;
}

void SSGridCore::headerClicked(int col, int shift)
{
    if (col < 0 || col >= columns_.Count())
        return;
    if (selectTypeCol_ != ssSelectionTypeNone) {
        bool multi = selectTypeCol_ != ssSelectionTypeSingleSelect;
        if (multi && (shift & ssCtrlMask)) {
            columns_.Item(col).setSelected(!columns_.Item(col).Selected());
            anchorCol_ = col;
        } else if (selectTypeCol_ == ssSelectionTypeMultiSelectRange && (shift & ssShiftMask) && anchorCol_ >= 0) {
            int lo = std::min(anchorCol_, col), hi = std::max(anchorCol_, col);
            // Hidden columns inside the range stay out of it, so a command on the selection does
            // not touch what the user cannot see.
            for (int c = 0; c < columns_.Count(); ++c)
                columns_.Item(c).setSelected(c >= lo && c <= hi && columns_.Item(c).Visible());
        } else {
            for (int c = 0; c < columns_.Count(); ++c)
                columns_.Item(c).setSelected(c == col);
            anchorCol_ = col;
        }
        guarded([&] { SelChange.raise(ssSelChangeColumns); });
    }
    // Raised whatever the selection type, and after the selection has changed, so a handler that
    // sorts by the column reads the new selection.
    guarded([&] { HeadClick.raise(col); });
}

void SSGridCore::headerPressedRight(int col)
{
    if (selectTypeCol_ == ssSelectionTypeNone || col < 0 || col >= columns_.Count())
        return;
    // A right press on a selected column leaves the selection alone, so a menu can act on several
    // columns.
    if (columns_.Item(col).Selected())
        return;
    for (int c = 0; c < columns_.Count(); ++c)
        columns_.Item(c).setSelected(c == col);
    anchorCol_ = col;
    guarded([&] { SelChange.raise(ssSelChangeColumns); });
}

// ---- Editing --------------------------------------------------------------------------------------

void SSGridCore::setAllowAddNew(bool on)
{
    if (on == allowAddNew_)
        return;
    // Worked out while the old permission still holds, since it decides whether there is an
    // add-new row at all.
    bool wasOnAddRow = curRow_ >= 0 && isAddRow(curRow_);
    if (on) {
        allowAddNew_ = true;
        addRow_.cells.clear();
        viewRowsInserted(rows_, rows_);
    } else {
        if (wasOnAddRow) {
            viewCloseEditor();
            editorOpen_ = false;
            // What was typed into the add-new row goes with it; nothing is written.
            rowDirty_ = false;
            dirtyCols_.clear();
        }
        allowAddNew_ = false;
        if (wasOnAddRow)
            curRow_ = rows_ > 0 ? rows_ - 1 : -1;
        viewRowsRemoved(rows_, rows_);
        if (wasOnAddRow)
            viewCurrentChanged();
    }
}

void SSGridCore::setAllowUpdate(bool on)
{
    if (on == allowUpdate_)
        return;
    allowUpdate_ = on;
    viewRowsChanged(0, modelRowCount() - 1);
}

bool SSGridCore::DataChanged() const
{
    if (rowDirty_)
        return true;
    // Typing counts as a change before it is committed, although rowDirty_ is not set until then.
    return editorOpen_ && viewEditorText() != editorOriginal_;
}

void SSGridCore::setDataChanged(bool changed)
{
    rowDirty_ = changed;
    if (!changed) {
        dirtyCols_.clear();
        // The text now in the editor is taken as unchanged, so committing it will not update the
        // cell.
        if (editorOpen_)
            editorOriginal_ = viewEditorText();
    }
    if (curRow_ >= 0)
        viewRowsChanged(curRow_, curRow_);
}

bool SSGridCore::beginEdit(int col)
{
    if (curRow_ < 0 || !isCellEditable(curRow_, col))
        return false;
    // BeforeInsert is asked only while the new row holds no changes; once a first cell is filled
    // in, editing a second one does not ask again.
    if (isAddRow(curRow_) && !rowDirty_) {
        bool cancel = false;
        guarded([&] { BeforeInsert.raise(cancel); });
        if (cancel)
            return false;
    }
    return true;
}

void SSGridCore::editorOpened(int col, const QString& text)
{
    editorOpen_ = true;
    editorCol_ = col;
    // commitEditor and DataChanged compare with this text to tell whether the user has typed
    // anything.
    editorOriginal_ = text;
}

void SSGridCore::editorClosed()
{
    editorOpen_ = false;
    editorCol_ = -1;
    droppedDown_ = false;
}

void SSGridCore::editorTextChanged()
{
    // Text put in by code is no change of the user's and raises no event.
    if (settingEditorText_)
        return;
    guarded([&] { Change.raise(); });
}

bool SSGridCore::cellUpdate(int col, const rt::Variant& value, const QString& text)
{
    lastCellRefused_ = false;
    int row = curRow_;
    if (row < 0 || col < 0 || col >= columns_.Count())
        return false;
    RowEntry* e = ensureDrawn(row);
    if (!e || e->absent)
        return false;
    if (e->cells.size() < columns_.Count())
        e->cells.resize(columns_.Count());
    // A full copy, value, text and style, to put back if the handler refuses.
    Cell before = e->cells[col];
    // The value the handler gets as the old one; a cell that had only a text gives that text.
    rt::Variant old = before.value.isEmpty() && before.hasText ? rt::Variant(before.text) : before.value;
    // The new content is in the cell while BeforeColUpdate runs, so that its handler sees it through
    // Columns(col).Value and Text, and may change it.
    e->cells[col].value = value;
    e->cells[col].text = text;
    e->cells[col].hasText = true;
    bool wasOpen = editorOpen_;
    if (editorOpen_ && editorCol_ == col)
        editorOpen_ = false;  // the handler reads the cell, not the editor
    bool cancel = false;
    // A handler that fails counts as a refusal, so a check that broke down does not let the value
    // through.
    if (!guarded([&] { BeforeColUpdate.raise(col, old, cancel); }))
        cancel = true;
    if (wasOpen && editorCol_ == col)
        editorOpen_ = true;
    // The handler may have read rows or changed the columns, so the entry is looked up again and
    // the column checked before the old cell is put back.
    e = entryFor(row);
    if (cancel) {
        if (e && col < e->cells.size())
            e->cells[col] = before;
        lastCellRefused_ = true;
        viewRowsChanged(row, row);
        return false;
    }
    rowDirty_ = true;
    dirtyCols_.insert(col);
    if (editorOpen_ && editorCol_ == col)
        editorOriginal_ = viewEditorText();
    viewRowsChanged(row, row);
    guarded([&] { AfterColUpdate.raise(col); });
    return true;
}

bool SSGridCore::commitEditor()
{
    // No open editor counts as success, so callers can commit without testing first.
    if (!editorOpen_)
        return true;
    int col = editorCol_;
    QString text = viewEditorText();
    bool ok = true;
    // Opening and leaving a cell without typing raises no update events and does not make the row
    // one to write.
    if (text != editorOriginal_) {
        text = columns_.Item(col).cutToFieldLen(text);
        ok = cellUpdate(col, text, text);
    }
    // The editor closes even when the text was refused; the false result is what keeps the caller
    // from moving on.
    viewCloseEditor();
    editorClosed();
    return ok;
}

bool SSGridCore::Update()
{
    // Counted even if the update then fails. keyDown and lostFocus compare the count before and
    // after their event to see whether a handler has already tried, so that one action does not
    // write twice.
    ++updateAttempts_;
    if (!commitEditor())
        return false;
    if (!rowDirty_)
        return true;
    return writeRow();
}

bool SSGridCore::writeRow()
{
    int row = curRow_;
    // A write called from within a write does nothing more, and succeeds only if no changes are
    // pending.
    if (row < 0 || inWrite_)
        return !rowDirty_;
    bool cancel = false;
    // A failing BeforeUpdate handler counts as cancelling, and the changes stay pending.
    if (!guarded([&] { BeforeUpdate.raise(cancel); }))
        cancel = true;
    if (cancel)
        return false;
    if (!rowDirty_)
        return true;  // the handler cancelled the row's edit: nothing to write
    // Read again, because the handler may have moved to another row or added rows.
    row = curRow_;
    bool adding = isAddRow(row);
    RowEntry* e = adding ? &addRow_ : ensureBookmark(row);
    if (!e)
        return false;
    SSRowBuffer buf(1, columnNames());
    buf.setBookmark(0, e->bookmark);
    // Only the changed columns go into the buffer, so the supplier can tell them from the ones
    // left alone.
    for (int c : dirtyCols_)
        if (c < e->cells.size()) {
            const Cell& cell = e->cells[c];
            buf.setValue(0, c, cell.value.isEmpty() && cell.hasText ? rt::Variant(cell.text) : cell.value);
        }
    // For a new row the location starts as null and the supplier puts the new bookmark into it.
    rt::Variant location = adding ? rt::Variant::null() : e->bookmark;
    bool ok = true;
    inWrite_ = true;
    if (dataMode_ == ssDataModeAddItem) {
        // Here the item is replaced as a whole, so all its cells are gathered, not just the
        // changed ones.
        QVector<rt::Variant> values;
        for (auto& cell : e->cells)
            values << (cell.value.isEmpty() && cell.hasText ? rt::Variant(cell.text) : cell.value);
        if (adding) {
            items_.append(values);
            // The new item's 1-based position: appended to 9 items it gets bookmark 10.
            location = int(items_.size());
        } else if (row < items_.size()) {
            items_[row] = values;
        }
    } else {
        ok = guarded([&] {
            if (adding)
                UnboundAddData.raise(buf, location);
            else
                UnboundWriteData.raise(buf, location);
        });
        // There are two ways to refuse: an error, which is reported, and a row count set to 0,
        // which refuses without a message from here.
        if (!ok)
            reportDataError(lastError_.number, lastError_.description);
        else
            ok = buf.RowCount() > 0;
    }
    inWrite_ = false;
    if (!ok) {
        // AfterUpdate is raised for a failed write too; -1 marks the failure and 0 a success.
        guarded([&] { AfterUpdate.raise(-1); });
        return false;  // the row stays current with the user's changes
    }
    rowDirty_ = false;
    dirtyCols_.clear();
    if (adding) {
        // The new row takes the add-new row's place; a fresh add-new row follows it.
        addRow_.cells.clear();
        RowEntry fresh;
        fresh.bookmark = location;
        fresh.known = !location.isEmpty() && !location.isNull();  // else read from the supplier
        // To the view the add-new row has become a data row and a row was inserted below it: with
        // 10 rows, row 10 is redrawn and row 11 is new. rows_ must be right before the view is
        // told.
        ++rows_;
        if (fresh.known)
            cache_.insert(row, fresh);
        viewRowsInserted(row + 1, row + 1);
        viewRowsChanged(row, row);
        guarded([&] { AfterInsert.raise(); });
    } else {
        RowEntry fresh;
        fresh.bookmark = location.isEmpty() ? e->bookmark : location;
        fresh.known = true;
        cache_.insert(row, fresh);  // drawn again from the supplier
        viewRowsChanged(row, row);
    }
    guarded([&] { AfterUpdate.raise(0); });
    return true;
}

void SSGridCore::CancelUpdate()
{
    // The editor is closed without committing, so its text is lost along with the row's other
    // changes.
    if (editorOpen_) {
        viewCloseEditor();
        editorClosed();
    }
    if (curRow_ >= 0) {
        // A changed data row is dropped from the cache and read from its source again, which
        // brings the old values back; the add-new row is simply emptied.
        if (isAddRow(curRow_))
            addRow_.cells.clear();
        else if (rowDirty_)
            cache_.remove(curRow_);
        viewRowsChanged(curRow_, curRow_);
    }
    rowDirty_ = false;
    dirtyCols_.clear();
}

void SSGridCore::reportDataError(int number, const QString& description)
{
    // Starts as 1, meaning show the message; an Error handler sets it to 0 when it has dealt with
    // the error itself. Errors that stand for a silent cancel show nothing either way.
    int response = 1;
    guarded([&] { Error.raise(number, response); });
    if (response != 0 && !rt::isSilentCancel(number) && !description.isEmpty())
        viewMessage(description);
}

void SSGridCore::DeleteSelected()
{
    if (selBookmarks_.Count() == 0)
        return;
    bool cancel = false;
    // The handler can turn the built-in question off, for instance after asking its own. A handler
    // that fails stops the deletion.
    bool prompt = true;
    if (!guarded([&] { BeforeDelete.raise(cancel, prompt); }) || cancel)
        return;
    if (prompt) {
        int answer = rt::HostServices::messageBox().show(QStringLiteral("Delete the selected rows?"),
                                                         rt::vbYesNo | rt::vbQuestion, QString());
        if (answer != rt::vbYes)
            return;
    }
    QVector<int> rows;
    QVector<rt::Variant> loose;
    selBookmarks_.collect(rows, loose);
    // Finding a bookmark held apart from the runs may read rows from the supplier; one that is not
    // found gives -1 and is taken out below, as is the add-new row.
    for (const auto& bm : loose)
        rows << rowOfBookmark(bm);
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= rows_; }), rows.end());
    // From the bottom up, so that deleting row 7 does not change the number of row 3, which is
    // still to come. Sorting also brings duplicates together for unique.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        RowEntry* e = ensureBookmark(r);
        if (!e || !e->known)
            continue;
        rt::Variant bm = e->bookmark;
        if (dataMode_ == ssDataModeAddItem) {
            if (r < items_.size())
                items_.removeAt(r);
        } else if (!guarded([&] { UnboundDeleteRow.raise(bm); })) {
            // The first failure stops the deletion; rows deleted before it stay deleted, and
            // AfterDelete is still raised.
            reportDataError(lastError_.number, lastError_.description);
            break;
        }
        removeModelRow(r);
    }
    selBookmarks_.clearQuietly();
    anchorRow_ = -1;
    // Bookmarks after a deleted row may have moved: every row is read again.
    cache_.clear();
    selectionChanged();
    guarded([&] { AfterDelete.raise(); });
}

void SSGridCore::removeModelRow(int row)
{
    // The row's pending changes and editor go with it; otherwise they would attach to the row that
    // takes its place.
    if (row == curRow_) {
        rowDirty_ = false;
        dirtyCols_.clear();
        if (editorOpen_) {
            viewCloseEditor();
            editorClosed();
        }
    }
    // Entries below the removed row move up by one: with row 4 gone, what was cached as 5 becomes
    // 4.
    QHash<int, RowEntry> moved;
    for (auto it = cache_.cbegin(); it != cache_.cend(); ++it)
        if (it.key() < row)
            moved.insert(it.key(), it.value());
        else if (it.key() > row)
            moved.insert(it.key() - 1, it.value());
    cache_ = std::move(moved);
    selBookmarks_.rowsRemoved(row, 1);
    --rows_;
    // A current row below the removed one keeps its data by moving up. If the current row itself
    // goes, the row after it takes its number; only at the very end does it step back, to -1 when
    // no row is left.
    if (curRow_ > row || (curRow_ == row && curRow_ >= modelRowCount()))
        --curRow_;
    viewRowsRemoved(row, row);
    topRow_ = clampTop(topRow_);
}

void SSGridCore::setDroppedDown(bool open)
{
    if (open == droppedDown_)
        return;
    droppedDown_ = open;
    viewSetDroppedDown(open);
}

void SSGridCore::dropDownOpening()
{
    // Set before the event, so a handler can close the list again by setting it to false; the
    // combo box checks it before showing its list.
    droppedDown_ = true;
    guarded([&] { ComboDropDown.raise(); });
}

void SSGridCore::dropDownClosed(int chosenIndex)
{
    droppedDown_ = false;
    // -1 means that the list closed without a choice. The index is checked again because the
    // column's list may have changed since the box was filled.
    if (curCol_ >= 0 && curCol_ < columns_.Count() && chosenIndex >= 0) {
        SSColumn& c = columns_.Item(curCol_);
        if (chosenIndex < c.ListCount()) {
            c.setListIndex(chosenIndex);
            // Goes into the open editor as if typed, so the choice is checked and stored when the
            // editor is committed.
            setActiveText(c.List(chosenIndex));
        }
    }
    guarded([&] { ComboCloseUp.raise(); });
}

void SSGridCore::buttonClicked()
{
    guarded([&] { BtnClick.raise(); });
}

// ---- Moving -----------------------------------------------------------------------------------------

bool SSGridCore::requestMove(int row, int col)
{
    // A row past the end becomes the last one, or -1 when there are no rows.
    if (row >= modelRowCount())
        row = modelRowCount() - 1;
    if (col >= columns_.Count())
        col = columns_.Count() - 1;
    if (row == curRow_ && col == curCol_)
        return true;
    // The text is committed even for a move within the row, while the row itself is written only
    // when the row changes. A refusal at either point returns false with the current cell
    // unchanged.
    if (!commitEditor())
        return false;
    if (row != curRow_ && rowDirty_) {
        bool wasAdd = curRow_ >= 0 && isAddRow(curRow_);
        int before = curRow_;
        if (!writeRow())
            return false;
        // Adding a row moved the add-new row down by one; a target below it moves with it.
        if (wasAdd && row > before)
            ++row;
    }
    rt::Variant lastRow = curRow_ >= 0 ? Bookmark() : rt::Variant();
    int lastCol = curCol_;
    // Already changed when RowColChange runs, so the handler finds the new cell as the current one
    // and gets the old one as arguments. A failing handler does not undo the move.
    curRow_ = row;
    curCol_ = col;
    ensureVisible(row);
    viewCurrentChanged();
    guarded([&] { RowColChange.raise(lastRow, lastCol); });
    return true;
}

bool SSGridCore::leaveAddRow(int col, bool& written)
{
    // The result says whether the move was dealt with here: false lets the caller go on as usual.
    // When it is true, written tells a stored row from a refused one.
    written = false;
    if (curRow_ < 0 || !isAddRow(curRow_) || !DataChanged())
        return false;
    if (!commitEditor())
        return true;  // the cell was refused: the row stays as it is
    if (!rowDirty_)
        return false;
    if (!writeRow())
        return true;  // the write was refused: the row stays current with the user's typing
    written = true;
    // The written row took the add-new row's place; the fresh add-new row below it becomes current.
    rt::Variant lastRow = Bookmark();
    int lastCol = curCol_;
    if (col >= columns_.Count())
        col = columns_.Count() - 1;
    // If a handler has turned adding off during the write, there is no fresh row, and the last
    // data row becomes current.
    curRow_ = allowAddNew_ ? rows_ : rows_ - 1;
    curCol_ = col;
    ensureVisible(curRow_);
    viewCurrentChanged();
    guarded([&] { RowColChange.raise(lastRow, lastCol); });
    // What the handlers put into the fresh row as it became current (its defaults) is no change of the
    // user's: the row holds nothing to write until the user types into it.
    if (curRow_ >= 0 && isAddRow(curRow_) && !editorOpen_) {
        rowDirty_ = false;
        dirtyCols_.clear();
    }
    return true;
}

// ---- Keys, mouse and focus ------------------------------------------------------------------------

bool SSGridCore::keyDown(int& keyCode, int shift)
{
    int attempts = updateAttempts_;
    // True means that the key is used up. A handler that fails uses it up as well, so its key does
    // not go on to do something in the grid.
    if (!guarded([&] { KeyDown.raise(keyCode, shift); }))
        return true;
    // A handler swallows a key by setting its code to 0; keyPress follows the same rule.
    if (keyCode == 0)
        return true;
    if (keyCode == keyS && (shift & ssCtrlMask)) {
        // The save key commits the row, unless a handler already did.
        if (attempts == updateAttempts_)
            Update();
        return true;
    }
    // With an editor open, Escape is left to the editor; this case gives up the changes already
    // committed to the row.
    if (keyCode == keyEscape && !editorOpen_ && rowDirty_) {
        CancelUpdate();
        return true;
    }
    // With an editor open, Delete works on the text and not on the selected rows.
    if (keyCode == keyDelete && !editorOpen_ && allowDelete_ && selBookmarks_.Count() > 0) {
        DeleteSelected();
        return true;
    }
    return false;
}

void SSGridCore::keyUp(int& keyCode, int shift)
{
    guarded([&] { KeyUp.raise(keyCode, shift); });
}

bool SSGridCore::keyPress(int& keyAscii)
{
    if (!guarded([&] { KeyPress.raise(keyAscii); }))
        return true;
    return keyAscii == 0;
}

void SSGridCore::gotFocus()
{
    focus_ = true;
    guarded([&] { GotFocus.raise(); });
}

void SSGridCore::lostFocus()
{
    focus_ = false;
    // Committed before the event, so the LostFocus handler reads what was typed from the cell.
    commitEditor();
    int attempts = updateAttempts_;
    guarded([&] { LostFocus.raise(); });
    // Leaving the grid commits the row, unless the handler already tried.
    if (rowDirty_ && attempts == updateAttempts_)
        Update();
}

bool SSGridCore::closeRequested()
{
    if (!DataChanged())
        return true;
    // Checked once more after the update, since a handler may have changed the row again while it
    // was written.
    return Update() && !DataChanged();
}

void SSGridCore::mouseDown(int button, int shift, double x, double y)
{
    guarded([&] { MouseDown.raise(button, shift, x, y); });
}

void SSGridCore::mouseUp(int button, int shift, double x, double y)
{
    guarded([&] { MouseUp.raise(button, shift, x, y); });
}

void SSGridCore::clicked()
{
    guarded([&] { Click.raise(); });
}

void SSGridCore::doubleClicked()
{
    guarded([&] { DblClick.raise(); });
}

// ---- Rows added one by one -------------------------------------------------------------------------

void SSGridCore::AddItem(const QString& text, int index)
{
    if (dataMode_ != ssDataModeAddItem)
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBGrid::AddItem"));
    QVector<rt::Variant> values;
    // An empty separator means a tab.
    const QStringList parts = text.split(fieldSeparator_.isEmpty() ? QStringLiteral("\t") : fieldSeparator_);
    for (const auto& p : parts)
        values << rt::Variant(p);
    // An index out of range adds the item at the end, instead of raising an error as RemoveItem
    // does.
    if (index < 0 || index > items_.size())
        index = int(items_.size());
    items_.insert(index, values);
    // Rows from the insertion on are read again.
    for (auto it = cache_.begin(); it != cache_.end();)
        it = it.key() >= index ? cache_.erase(it) : std::next(it);
    rows_ = int(items_.size());
    // The selection moves with its rows, so the same items stay selected.
    selBookmarks_.rowsInserted(index, 1);
    // With row 4 current, an item inserted at 2 makes the same row number 5.
    if (curRow_ >= index)
        ++curRow_;  // the rows below, the add-new row among them, moved down
    viewRowsInserted(index, index);
}

void SSGridCore::RemoveItem(int index)
{
    if (dataMode_ != ssDataModeAddItem || index < 0 || index >= items_.size())
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBGrid::RemoveItem"));
    // The item goes first, because removeModelRow deals only with the grid's own state and not
    // with the source of the rows.
    items_.removeAt(index);
    removeModelRow(index);
    // The rows after the item have new positions and so new bookmarks; the shifted entries would
    // still carry the old ones.
    cache_.clear();
}

void SSGridCore::RemoveAll()
{
    if (dataMode_ != ssDataModeAddItem)
        rt::raise(rt::errInvalidCall, QStringLiteral("SSDBGrid::RemoveAll"));
    items_.clear();
    cache_.clear();
    rows_ = 0;
    rowDirty_ = false;
    dirtyCols_.clear();
    selBookmarks_.clearQuietly();
    // Set directly, so no RowColChange is raised; with adding allowed, the add-new row is row 0 of
    // the empty grid.
    curRow_ = allowAddNew_ ? 0 : -1;
    topRow_ = 0;
    viewReset();
}
