// The bookmarks of the grid's selected rows, in the order they were selected, from 0.
#pragma once

#include "platform/runtime/Variant.h"
#include "platform/widgets/SSGridHost.h"
#include <QSet>
#include <QString>
#include <QVector>

class SSSelBookmarks {
public:
    explicit SSSelBookmarks(SSGridHost* host) : host_(host) {}

    int Count() const { return int(items_.size()); }
    // By position from 0; raises 9 for a position that does not exist.
    rt::Variant Item(int index) const;
    rt::Variant operator()(int index) const { return Item(index); }
    // Adds a bookmark; one already selected is not added twice.
    void Add(const rt::Variant& bookmark);
    // Removes the bookmark at a position; raises 9 for a position that does not exist.
    void Remove(int index);
    void RemoveAll();
    bool Contains(const rt::Variant& bookmark) const { return keys_.contains(keyOf(bookmark)); }
    int IndexOf(const rt::Variant& bookmark) const;
    // Removes a bookmark wherever it stands; false when it was not selected.
    bool RemoveBookmark(const rt::Variant& bookmark);
    const QVector<rt::Variant>& items() const { return items_; }

    // The key under which bookmarks are compared: equal numbers give equal keys whatever their kind.
    static QString keyOf(const rt::Variant& bookmark);

    void detach() { host_ = nullptr; }
    // Changes made by the grid itself, told to the host once by the caller.
    void addQuietly(const rt::Variant& bookmark);
    void clearQuietly();

private:
    void changed()
    {
        if (host_)
            host_->selectionChanged();
    }

    SSGridHost* host_;
    QVector<rt::Variant> items_;
    QSet<QString> keys_;
};
