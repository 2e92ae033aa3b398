#include "platform/widgets/SSSelBookmarks.h"
#include "platform/runtime/RuntimeError.h"

rt::Variant SSSelBookmarks::Item(int index) const
{
    if (index < 0 || index >= Count())
        rt::raise(rt::errSubscript, QStringLiteral("SSSelBookmarks::Item"));
    return items_[index];
}

void SSSelBookmarks::Add(const rt::Variant& bookmark)
{
    if (Contains(bookmark))
        return;
    addQuietly(bookmark);
    changed();
}

void SSSelBookmarks::addQuietly(const rt::Variant& bookmark)
{
    QString k = keyOf(bookmark);
    if (keys_.contains(k))
        return;
    keys_.insert(k);
    items_.append(bookmark);
}

void SSSelBookmarks::Remove(int index)
{
    if (index < 0 || index >= Count())
        rt::raise(rt::errSubscript, QStringLiteral("SSSelBookmarks::Remove"));
    keys_.remove(keyOf(items_[index]));
    items_.removeAt(index);
    changed();
}

bool SSSelBookmarks::RemoveBookmark(const rt::Variant& bookmark)
{
    int i = IndexOf(bookmark);
    if (i < 0)
        return false;
    Remove(i);
    return true;
}

void SSSelBookmarks::RemoveAll()
{
    if (items_.isEmpty())
        return;
    clearQuietly();
    changed();
}

void SSSelBookmarks::clearQuietly()
{
    items_.clear();
    keys_.clear();
}

int SSSelBookmarks::IndexOf(const rt::Variant& bookmark) const
{
    QString k = keyOf(bookmark);
    if (!keys_.contains(k))
        return -1;
    for (int i = 0; i < items_.size(); ++i)
        if (keyOf(items_[i]) == k)
            return i;
    return -1;
}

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
