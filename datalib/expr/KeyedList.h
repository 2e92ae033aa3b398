// An ordered list of shared items with optional text keys compared without regard to case.
// The expression collections and the dictionary collections keep their items in it; a duplicate key
// is refused (the caller decides whether that is an error) and lookups by key are hashed once the
// list grows beyond a handful of entries.
#pragma once

#include "platform/runtime/Variant.h"
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

template <class T>
class KeyedList {
public:
    using Ptr = std::shared_ptr<T>;

    int size() const { return int(items_.size()); }
    bool empty() const { return items_.isEmpty(); }
    const Ptr& at(int i) const { return items_[i]; }  // 0-based
    const QString& keyAt(int i) const { return keys_[i]; }
    const QVector<Ptr>& items() const { return items_; }

    // 0-based position of a key, -1 when missing (an empty key is never found).
    int indexOf(const QString& key) const
    {
        if (key.isEmpty())
            return -1;
        if (items_.size() <= kLinearLimit) {
            for (int i = 0; i < keys_.size(); ++i)
                if (!keys_[i].isEmpty() && keys_[i].compare(key, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }
        if (!indexValid_)
            rebuild();
        return index_.value(key.toCaseFolded(), -1);
    }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }

    // 0-based position of an item named by a key (text) or a 1-based index (number); -1 when missing.
    int resolve(const rt::Variant& k) const
    {
        if (k.isString())
            return indexOf(k.toString());
        if (k.isNumber() || k.isBool()) {
            const double d = k.toDouble();
            if (d >= 1 && d <= size())
                return int(k.toLong()) - 1;
        }
        return -1;
    }
    // The item named by a key or a 1-based index; null when missing.
    Ptr find(const rt::Variant& k) const
    {
        const int i = resolve(k);
        return i < 0 ? nullptr : items_[i];
    }
    Ptr find(int index) const { return index >= 1 && index <= size() ? items_[index - 1] : nullptr; }
    Ptr find(const QString& key) const
    {
        const int i = indexOf(key);
        return i < 0 ? nullptr : items_[i];
    }
    // Removes the item named by a key or a 1-based index, when there is one.
    void remove(const rt::Variant& k)
    {
        const int i = resolve(k);
        if (i >= 0)
            removeAt(i);
    }

    // Appends under key (empty: without key). False, leaving the list unchanged, for a key already held.
    bool append(Ptr item, const QString& key = QString()) { return insert(size(), std::move(item), key); }
    // Inserts before 0-based position i (i == size() appends).
    bool insert(int i, Ptr item, const QString& key = QString())
    {
        if (!key.isEmpty() && contains(key))
            return false;
        items_.insert(i, std::move(item));
        keys_.insert(i, key);
        if (i == items_.size() - 1 && indexValid_) {
            if (!key.isEmpty())
                index_.insert(key.toCaseFolded(), i);
        } else {
            indexValid_ = false;
        }
        return true;
    }
    void removeAt(int i)
    {
        items_.removeAt(i);
        keys_.removeAt(i);
        indexValid_ = false;
    }
    void clear()
    {
        items_.clear();
        keys_.clear();
        index_.clear();
        indexValid_ = true;
    }

private:
    static constexpr int kLinearLimit = 8;
    void rebuild() const
    {
        index_.clear();
        for (int i = 0; i < keys_.size(); ++i)
            if (!keys_[i].isEmpty())
                index_.insert(keys_[i].toCaseFolded(), i);
        indexValid_ = true;
    }

    QVector<Ptr> items_;
    QVector<QString> keys_;
    mutable QHash<QString, int> index_;
    mutable bool indexValid_ = true;
};
