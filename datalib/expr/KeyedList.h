// An ordered list of shared items with optional text keys compared without regard to case.
// The expression collections and the dictionary collections keep their items in it; a duplicate key
// is refused (the caller decides whether that is an error) and lookups by key are hashed once the
// list grows beyond a handful of entries. Keys are folded once, when stored; removing an item moves
// the later keys' positions in the hash instead of rebuilding it.
#pragma once

#include "platform/runtime/Collection.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <algorithm>
#include <memory>

template <class T>
class KeyedList {
public:
    using Ptr = std::shared_ptr<T>;

    int size() const { return int(items_.size()); }
    bool empty() const { return items_.isEmpty(); }
    const Ptr& at(int i) const { return items_[i]; }  // 0-based
    const QString& keyAt(int i) const
    {
        static const QString none;
        return keyed_ ? keys_[i] : none;
    }
    const QVector<Ptr>& items() const { return items_; }
    // Room for n keyed items, for a list about to be filled with them.
    void reserve(int n)
    {
        items_.reserve(n);
        keys_.reserve(n);
        folded_.reserve(n);
    }

    // 0-based position of a key, -1 when missing (an empty key is never found). The stored keys were
    // folded when they were stored; the key asked for is folded as it is compared.
    int indexOf(const QString& key) const
    {
        if (key.isEmpty() || !keyed_)
            return -1;
        if (!indexValid_) {
            if (folded_.size() <= kLinearLimit) {
                for (int i = 0; i < folded_.size(); ++i)
                    if (!folded_[i].isEmpty() && rt::Collection::keyMatches(folded_[i], key))
                        return i;
                return -1;
            }
            rebuild();
        }
        const auto it = index_.find(rt::KeyQuery{key});
        return it == index_.end() ? -1 : it->second;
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
    bool append(Ptr item, const QString& key = QString())
    {
        if (key.isEmpty() && !keyed_) {
            // The usual case of expression lists: no keys to keep in step.
            if (items_.capacity() == 0)
                items_.reserve(4);
            items_.append(std::move(item));
            return true;
        }
        return insert(size(), std::move(item), key);
    }
    // The folded key at 0-based position i (empty for an item without key).
    const QString& foldedKeyAt(int i) const
    {
        static const QString none;
        return keyed_ ? folded_[i] : none;
    }
    // Appends under key whose folded form is already known (fold == rt::Collection::foldedKey(key)), as
    // when the key is copied from another list.
    bool appendFolded(Ptr item, const QString& key, const QString& fold)
    {
        return insertFolded(size(), std::move(item), key, fold);
    }
    // Inserts before 0-based position i (i == size() appends).
    bool insert(int i, Ptr item, const QString& key = QString())
    {
        return insertFolded(i, std::move(item), key, key.isEmpty() ? QString() : rt::Collection::foldedKey(key));
    }
    bool insertFolded(int i, Ptr item, const QString& key, const QString& fold)
    {
        // A hashed list checks the key and places it in one look-up.
        bool placed = false;
        if (!fold.isEmpty()) {
            if (indexValid_ || folded_.size() > kLinearLimit) {
                if (!indexValid_)
                    rebuild();
                if (!index_.try_emplace(fold, i).second)
                    return false;
                placed = true;
            } else if (indexOfFolded(fold) >= 0) {
                return false;
            }
        }
        if (!keyed_ && !fold.isEmpty()) {
            keys_.resize(items_.size());
            folded_.resize(items_.size());
            keyed_ = true;
        }
        if (items_.capacity() == 0)
            items_.reserve(4);  // most lists are short: one allocation instead of several growths
        items_.insert(i, std::move(item));
        if (!keyed_)
            return true;
        keys_.insert(i, key);
        folded_.insert(i, fold);
        if (indexValid_) {
            if (!fold.isEmpty() && !placed)
                index_[fold] = i;
            reindexFrom(i + 1);
        }
        return true;
    }
    // Removes the item at 0-based position i; the keys after it move down a place in the index.
    void removeAt(int i)
    {
        items_.removeAt(i);
        if (!keyed_)
            return;
        if (indexValid_ && !folded_[i].isEmpty())
            index_.erase(folded_[i]);
        keys_.removeAt(i);
        folded_.removeAt(i);
        if (indexValid_)
            reindexFrom(i);
    }
    void clear()
    {
        items_.clear();
        keys_.clear();
        folded_.clear();
        index_.clear();
        indexValid_ = false;
        keyed_ = false;
    }

private:
    // Short lists are searched in order; longer ones through a hash made when first needed and kept
    // up to date from then on.
    static constexpr int kLinearLimit = 8;
    int indexOfFolded(const QString& fold) const
    {
        if (!indexValid_) {
            if (folded_.size() <= kLinearLimit) {
                for (int i = 0; i < folded_.size(); ++i)
                    if (folded_[i] == fold)
                        return i;
                return -1;
            }
            rebuild();
        }
        const auto it = index_.find(fold);
        return it == index_.end() ? -1 : it->second;
    }
    void rebuild() const
    {
        index_.clear();
        // Room for the list to double, or to fill the room reserved for it, before the hash grows again
        // (a growth hashes every key anew).
        index_.reserve(std::max(std::size_t(folded_.size()) * 2, std::size_t(folded_.capacity())));
        for (int i = 0; i < folded_.size(); ++i)
            if (!folded_[i].isEmpty())
                index_[folded_[i]] = i;
        indexValid_ = true;
    }
    void reindexFrom(int from)
    {
        for (int i = from; i < folded_.size(); ++i)
            if (!folded_[i].isEmpty())
                index_[folded_[i]] = i;
    }

    // keys_ and folded_ stay empty while no item has a key (most expression lists); from the first
    // key on they run parallel to items_.
    QVector<Ptr> items_;
    QVector<QString> keys_;
    QVector<QString> folded_;  // each key folded once, when stored
    mutable rt::KeyIndex index_;
    mutable bool indexValid_ = false;  // the hash exists only for lists that outgrew the linear search
    bool keyed_ = false;
};
