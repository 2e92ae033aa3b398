// The bookmarks of the grid's selected rows, in the order they were selected, from 0.
//
// The selection is kept as runs: a run of neighbouring rows of the grid (from one row to another, in
// the order the user reached them), or one bookmark the grid has no row for (the add-new row's Null,
// or a bookmark of a row not read). Marking a range of a million rows is one run, so extending or
// shrinking it costs what the change costs, and the marking's memory does not grow with the range.
// A run's bookmarks are asked of the host when they are read.
#pragma once

#include "platform/runtime/Variant.h"
#include "platform/widgets/SSGridHost.h"
#include <QSet>
#include <QString>
#include <QVector>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class SSSelBookmarks {
public:
    explicit SSSelBookmarks(SSGridHost* host) : host_(host) {}

    int Count() const { return count_; }
    // By position from 0; raises 9 for a position that does not exist.
    rt::Variant Item(int index) const;
    rt::Variant operator()(int index) const { return Item(index); }
    // Adds a bookmark; one already selected is not added twice.
    void Add(const rt::Variant& bookmark);
    // Removes the bookmark at a position; raises 9 for a position that does not exist.
    void Remove(int index);
    void RemoveAll();
    bool Contains(const rt::Variant& bookmark) const;
    int IndexOf(const rt::Variant& bookmark) const;
    // Removes a bookmark wherever it stands; false when it was not selected.
    bool RemoveBookmark(const rt::Variant& bookmark);
    // Every selected bookmark, in order (made on each call: it costs what the selection holds).
    QVector<rt::Variant> items() const;

    // The key under which bookmarks are compared: equal numbers give equal keys whatever their kind.
    static QString keyOf(const rt::Variant& bookmark);

    void detach() { host_ = nullptr; }
    // Changes made by the grid itself, told to the host once by the caller.
    void addQuietly(const rt::Variant& bookmark);
    void clearQuietly();

    // ---- Rows, for the grid ---------------------------------------------------------------------------
    bool containsRow(int row) const;
    // Adds the rows from one to the other (either way round), in that order, skipping rows already
    // selected; stops when the selection holds limit rows (0: no limit).
    void addRowsQuietly(int from, int to, int limit = 0);
    bool removeRowQuietly(int row);
    // Rows were taken out of the grid (those after them move up) or put in (those after them move down).
    void rowsRemoved(int first, int count);
    void rowsInserted(int first, int count);
    // The rows and the loose bookmarks selected, for a caller that works by row.
    void collect(QVector<int>& rows, QVector<rt::Variant>& loose) const;
    bool hasLoose() const { return !looseKeys_.isEmpty(); }
    bool containsLooseKey(const QString& key) const { return looseKeys_.contains(key); }

    // Grows by one on every change, so that a reader can tell the selection changed.
    std::uint64_t revision() const { return revision_; }
    int runCount() const { return int(runs_.size()); }
    // The memory the selection holds beyond the object itself, in bytes.
    std::size_t memoryBytes() const;

private:
    struct Run {
        int from = 0;
        int to = 0;
        bool loose = false;
        rt::Variant bookmark;  // a loose run's bookmark
        int size() const { return loose ? 1 : (to >= from ? to - from + 1 : from - to + 1); }
        int lo() const { return from <= to ? from : to; }
        int hi() const { return from <= to ? to : from; }
        int rowAt(int offset) const { return from <= to ? from + offset : from - offset; }
        int offsetOf(int row) const { return from <= to ? row - from : from - row; }
    };

    void changed()
    {
        if (host_)
            host_->selectionChanged();
    }
    void touch();
    // The run holding a position, and the position of the run's first entry.
    std::size_t runAt(int index, int& runStart) const;
    int rowOf(const rt::Variant& bookmark) const;
    rt::Variant bookmarkOfRow(int row) const;
    bool overlaps(int lo, int hi) const;
    void appendRow(int row);
    void removeAt(std::size_t run, int offset);
    const std::map<int, int>& index() const;

    SSGridHost* host_;
    std::vector<Run> runs_;     // in the order selected
    QSet<QString> looseKeys_;   // keys of the loose runs' bookmarks
    int count_ = 0;
    std::uint64_t revision_ = 0;
    // Low row to high row of each run of rows, made again when the runs changed.
    mutable std::map<int, int> index_;
    mutable bool indexStale_ = false;
    // The last run found by position, so that reading the items in order costs no search.
    mutable std::size_t cursorRun_ = 0;
    mutable int cursorStart_ = 0;
};
