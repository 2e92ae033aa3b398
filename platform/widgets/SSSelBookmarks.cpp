/*
 * Turns bookmarks into grid rows through the host and keeps the selected ones as runs that share
 * no row, with loose bookmarks tracked by key. Lookups by row use a sorted index rebuilt on
 * demand, and lookups by position use a cursor. A change to the runs must be followed by touch(),
 * or both caches would describe runs that are gone. The quiet methods leave telling the host to
 * their caller, while Add, Remove, RemoveBookmark and RemoveAll tell it after a real change. When
 * rows of the grid move, rowsRemoved and rowsInserted renumber the runs.
 */
#include "platform/widgets/SSSelBookmarks.h"
#include "platform/runtime/RuntimeError.h"
#include <algorithm>

void SSSelBookmarks::touch()
{
    ++revision_;
    indexStale_ = true;
    cursorRun_ = 0;
    cursorStart_ = 0;
}

// A result of -1 makes the callers treat the bookmark as loose; Null, Empty and a detached host
// all lead there.
int SSSelBookmarks::rowOf(const rt::Variant& bookmark) const
{
    if (!host_ || bookmark.isNull() || bookmark.isEmpty())
        return -1;
    return host_->selectionRowOf(bookmark);
}

rt::Variant SSSelBookmarks::bookmarkOfRow(int row) const
{
    return host_ ? host_->selectionBookmarkOf(row) : rt::Variant();
}

// Loose runs have no row and are left out. The low rows are unique keys because no two runs share
// a row.
const std::map<int, int>& SSSelBookmarks::index() const
{
    if (indexStale_) {
        index_.clear();
        for (const Run& r : runs_)
            if (!r.loose)
                index_.emplace(r.lo(), r.hi());
        indexStale_ = false;
    }
    return index_;
}

bool SSSelBookmarks::containsRow(int row) const
{
    const auto& idx = index();
    // The run before the first one starting beyond the row is the only candidate. With runs 2..4
    // and 8..9, row 5 lands on 2..4 and fails because 5 > 4.
    auto it = idx.upper_bound(row);
    if (it == idx.begin())
        return false;
    --it;
    return row <= it->second;
}

// Testing one run is enough: among runs that share no row, the last one starting at or before hi
// also reaches highest.
bool SSSelBookmarks::overlaps(int lo, int hi) const
{
    const auto& idx = index();
    auto it = idx.upper_bound(hi);  // the first run starting beyond hi
    if (it == idx.begin())
        return false;
    --it;
    return it->second >= lo;
}

// Resumes at the cursor unless the position lies before it, and otherwise starts from the first
// run. With runs of 3 and 5 entries, position 4 skips the first run and returns run 1 with
// runStart 3. Callers check the range first, since a position past the end would return
// runs_.size().
std::size_t SSSelBookmarks::runAt(int index, int& runStart) const
{
    std::size_t i = 0;
    int start = 0;
    if (cursorRun_ < runs_.size() && cursorStart_ <= index) {
        i = cursorRun_;
        start = cursorStart_;
    }
    for (; i < runs_.size(); ++i) {
        const int n = runs_[i].size();
        if (index < start + n)
            break;
        start += n;
    }
    cursorRun_ = i;
    cursorStart_ = start;
    runStart = start;
    return i;
}

rt::Variant SSSelBookmarks::Item(int index) const
{
    if (index < 0 || index >= Count())
        rt::raise(rt::errSubscript, QStringLiteral("SSSelBookmarks::Item"));
    int start = 0;
    const Run& r = runs_[runAt(index, start)];
    return r.loose ? r.bookmark : bookmarkOfRow(r.rowAt(index - start));
}

QVector<rt::Variant> SSSelBookmarks::items() const
{
    QVector<rt::Variant> out;
    out.reserve(count_);
    for (const Run& r : runs_) {
        if (r.loose) {
            out.append(r.bookmark);
            continue;
        }
        const int n = r.size();
        for (int k = 0; k < n; ++k)
            out.append(bookmarkOfRow(r.rowAt(k)));
    }
    return out;
}

// Appends to both arrays without clearing them. Rows keep their selection order, but where a loose
// bookmark stood among them is lost.
void SSSelBookmarks::collect(QVector<int>& rows, QVector<rt::Variant>& loose) const
{
    for (const Run& r : runs_) {
        if (r.loose) {
            loose.append(r.bookmark);
            continue;
        }
        const int n = r.size();
        for (int k = 0; k < n; ++k)
            rows.append(r.rowAt(k));
    }
}

bool SSSelBookmarks::Contains(const rt::Variant& bookmark) const
{
    if (looseKeys_.contains(keyOf(bookmark)))
        return true;
    const int row = rowOf(bookmark);
    return row >= 0 && containsRow(row);
}

// A loose key is looked for first, and only without one is the host asked for a row. Sizes of the
// runs passed are summed, then the offset in the run's own direction is added: in a run from 9
// down to 5, row 7 has offset 2.
int SSSelBookmarks::IndexOf(const rt::Variant& bookmark) const
{
    const QString key = keyOf(bookmark);
    const bool loose = looseKeys_.contains(key);
    const int row = loose ? -1 : rowOf(bookmark);
    if (!loose && (row < 0 || !containsRow(row)))
        return -1;
    int start = 0;
    for (const Run& r : runs_) {
        if (loose && r.loose && keyOf(r.bookmark) == key)
            return start;
        if (!loose && !r.loose && row >= r.lo() && row <= r.hi())
            return start + r.offsetOf(row);
        start += r.size();
    }
    return -1;
}

// The row must not be selected yet, or runs would overlap and count_ would be too high. A run of
// one row has no direction and can grow either way: 5 then 4 gives a run going down, which 3
// lengthens, while 6 starts a new run.
void SSSelBookmarks::appendRow(int row)
{
    // A row next to the end of the last run, on its way, lengthens it.
    if (!runs_.empty() && !runs_.back().loose) {
        Run& last = runs_.back();
        const bool single = last.from == last.to;
        if ((last.to >= last.from || single) && row == last.to + 1) {
            last.to = row;
            ++count_;
            touch();
            return;
        }
        if ((last.to <= last.from || single) && row == last.to - 1) {
            last.to = row;
            ++count_;
            touch();
            return;
        }
    }
    Run r;
    r.from = r.to = row;
    runs_.push_back(r);
    ++count_;
    touch();
}

// A bookmark the host finds a row for is kept only as that row number; the bookmark itself is
// stored only when there is no row.
void SSSelBookmarks::addQuietly(const rt::Variant& bookmark)
{
    const QString key = keyOf(bookmark);
    if (looseKeys_.contains(key))
        return;
    const int row = rowOf(bookmark);
    if (row >= 0) {
        if (!containsRow(row))
            appendRow(row);
        return;
    }
    Run r;
    r.loose = true;
    r.bookmark = bookmark;
    runs_.push_back(r);
    looseKeys_.insert(key);
    ++count_;
    touch();
}

void SSSelBookmarks::Add(const rt::Variant& bookmark)
{
    // addQuietly skips duplicates too; this test is here so that the host is not told when nothing
    // changed.
    if (Contains(bookmark))
        return;
    addQuietly(bookmark);
    changed();
}

void SSSelBookmarks::addRowsQuietly(int from, int to, int limit)
{
    if (from < 0 || to < 0)
        return;
    // -1 means no limit and 0 means full, so the two must not be confused.
    auto room = [&] { return limit > 0 ? std::max(0, limit - count_) : -1; };
    const int lo = std::min(from, to), hi = std::max(from, to);
    if (!overlaps(lo, hi)) {
        const int step = to >= from ? 1 : -1;
        int n = hi - lo + 1;
        if (const int r = room(); r >= 0)
            n = std::min(n, r);
        if (n <= 0)
            return;
        Run run;
        run.from = from;
        // A limit keeps the rows nearest to from: 9 to 5 with room for 3 becomes the run 9 to 7.
        run.to = from + step * (n - 1);
        runs_.push_back(run);
        count_ += n;
        touch();
        return;
    }
    // Some rows are selected already: the others one by one.
    const int step = to >= from ? 1 : -1;
    // The room is tested before each row, as only rows newly added use it up. The end is tested
    // after the row is handled, so to itself is included in either direction.
    for (int row = from;; row += step) {
        if (room() == 0)
            break;
        if (!containsRow(row))
            appendRow(row);
        if (row == to)
            break;
    }
}

// The offset counts from the run's from end. Taking offset 2 out of 10..14 leaves 10..11 and
// 13..14 at the same place in the list, so the order of the other entries holds.
void SSSelBookmarks::removeAt(std::size_t i, int offset)
{
    // A copy, because the run is erased before the work on it is over.
    Run r = runs_[i];
    if (r.loose) {
        looseKeys_.remove(keyOf(r.bookmark));
        runs_.erase(runs_.begin() + std::ptrdiff_t(i));
    } else {
        const int n = r.size();
        const int step = r.to >= r.from ? 1 : -1;
        std::vector<Run> parts;
        if (offset > 0) {
            Run a;
            a.from = r.from;
            a.to = r.from + step * (offset - 1);
            parts.push_back(a);
        }
        if (offset < n - 1) {
            Run b;
            b.from = r.from + step * (offset + 1);
            b.to = r.to;
            parts.push_back(b);
        }
        runs_.erase(runs_.begin() + std::ptrdiff_t(i));
        runs_.insert(runs_.begin() + std::ptrdiff_t(i), parts.begin(), parts.end());
    }
    --count_;
    touch();
}

bool SSSelBookmarks::removeRowQuietly(int row)
{
    if (!containsRow(row))
        return false;
    // The index tells whether the row is selected but not where its run stands in runs_, hence the
    // search.
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const Run& r = runs_[i];
        if (!r.loose && row >= r.lo() && row <= r.hi()) {
            removeAt(i, r.offsetOf(row));
            return true;
        }
    }
    return false;
}

void SSSelBookmarks::Remove(int index)
{
    if (index < 0 || index >= Count())
        rt::raise(rt::errSubscript, QStringLiteral("SSSelBookmarks::Remove"));
    int start = 0;
    const std::size_t i = runAt(index, start);
    removeAt(i, index - start);
    changed();
}

bool SSSelBookmarks::RemoveBookmark(const rt::Variant& bookmark)
{
    const QString key = keyOf(bookmark);
    if (looseKeys_.contains(key)) {
        for (std::size_t i = 0; i < runs_.size(); ++i)
            if (runs_[i].loose && keyOf(runs_[i].bookmark) == key) {
                removeAt(i, 0);
                changed();
                return true;
            }
    }
    const int row = rowOf(bookmark);
    if (row < 0 || !removeRowQuietly(row))
        return false;
    changed();
    return true;
}

void SSSelBookmarks::RemoveAll()
{
    if (runs_.empty())
        return;
    clearQuietly();
    changed();
}

void SSSelBookmarks::clearQuietly()
{
    if (runs_.empty())
        return;
    runs_.clear();
    runs_.shrink_to_fit();
    looseKeys_.clear();
    count_ = 0;
    touch();
}

// Removed rows drop out of the selection and later ones are renumbered; loose runs stay as they
// are. The host is not told from here.
void SSSelBookmarks::rowsRemoved(int first, int count)
{
    if (count <= 0 || runs_.empty())
        return;
    const int last = first + count - 1;
    std::vector<Run> kept;
    int total = 0;
    auto shifted = [&](int row) { return row > last ? row - count : row; };
    for (const Run& r : runs_) {
        if (r.loose) {
            kept.push_back(r);
            total += 1;
            continue;
        }
        // The rows of the run outside the removed ones, in the run's order, in at most two pieces.
        const int step = r.to >= r.from ? 1 : -1;
        auto piece = [&](int a, int b) {  // rows a..b of the run, a before b in the run's order
            Run p;
            p.from = shifted(a);
            p.to = shifted(b);
            kept.push_back(p);
            total += p.size();
        };
        const int lo = r.lo(), hi = r.hi();
        if (hi < first || lo > last) {
            piece(r.from, r.to);
            continue;
        }
        // Rows below the removed block and rows above it; a run crossing it joins up again.
        const bool below = lo < first, above = hi > last;
        // Removing rows 3 to 5 turns a run 1..8 into 1..5, and a run from 8 down to 1 into 5 down
        // to 1. Only the high end moves.
        if (below && above) {
            // The rows left either side of the block close up into one run.
            Run p;
            p.from = step > 0 ? r.from : r.from - count;
            p.to = step > 0 ? r.to - count : r.to;
            kept.push_back(p);
            total += p.size();
            continue;
        }
        // One side is left. With rows 3 to 5 removed, a run 4..8 keeps 6..8, which shifts to 3..5.
        // A run wholly inside the block matches neither case and disappears.
        if (below)
            step > 0 ? piece(r.from, first - 1) : piece(first - 1, r.to);
        else if (above)
            step > 0 ? piece(last + 1, r.to) : piece(r.from, last + 1);
    }
    runs_ = std::move(kept);
    count_ = total;
    touch();
}

// The new rows are not selected, so count_ stays the same even when a run splits. Row numbers are
// those from before the insertion.
void SSSelBookmarks::rowsInserted(int first, int count)
{
    if (count <= 0 || runs_.empty())
        return;
    std::vector<Run> out;
    for (const Run& r : runs_) {
        if (r.loose || r.hi() < first) {
            out.push_back(r);
            continue;
        }
        if (r.lo() >= first) {
            Run p = r;
            p.from += count;
            p.to += count;
            out.push_back(p);
            continue;
        }
        // The new rows fall inside the run: it splits around them.
        const bool up = r.to >= r.from;
        // Two rows put in at 3 split a run 1..4 into 1..2 and 5..6; the run from 4 down to 1
        // becomes 6 down to 5, then 2 down to 1.
        Run a, b;
        if (up) {
            a.from = r.from, a.to = first - 1;
            b.from = first + count, b.to = r.to + count;
        } else {
            a.from = r.from + count, a.to = first + count;
            b.from = first - 1, b.to = r.to;
        }
        out.push_back(a);
        out.push_back(b);
    }
    runs_ = std::move(out);
    touch();
}

// An estimate, with fixed allowances for each index entry and key; what the bookmarks and key
// strings hold on the heap is not counted.
std::size_t SSSelBookmarks::memoryBytes() const
{
    std::size_t bytes = runs_.capacity() * sizeof(Run);
    if (!indexStale_)
        bytes += index_.size() * (sizeof(std::pair<const int, int>) + 4 * sizeof(void*));
    bytes += std::size_t(looseKeys_.capacity()) * (sizeof(QString) + 16);
    return bytes;
}

// Null and Empty get fixed keys without being converted. Bookmarks whose conversion throws share
// one key, so they compare as equal.
QString SSSelBookmarks::keyOf(const rt::Variant& bookmark)
{
    if (bookmark.isNull())
        return QStringLiteral("\x01N");
    if (bookmark.isEmpty())
        return QStringLiteral("\x01E");
    try {
        return bookmark.toInvariantString();
    } catch (...) {
        return QStringLiteral("\x01?");
    }
}
