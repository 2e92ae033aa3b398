// The ordered, 1-based collection with optional keys compared without regard to case.
#pragma once

#include "platform/runtime/Object.h"
#include <QHash>
#include <QString>
#include <QStringView>
#include <QVector>
#include <unordered_map>

namespace rt {

// A key as asked for in a look-up: it is folded while it is hashed and compared, so that a look-up makes
// no folded copy of a plain ASCII key. The keys stored in an index are folded once, when stored.
struct KeyQuery {
    QStringView text;
};
// Hash of stored (folded) keys and of queries: a byte hash of the folded UTF-16 units.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const QString& folded) const noexcept;
    std::size_t operator()(const KeyQuery& query) const noexcept;
};
struct KeyEqual {
    using is_transparent = void;
    bool operator()(const QString& a, const QString& b) const noexcept { return a == b; }
    bool operator()(const KeyQuery& query, const QString& folded) const noexcept;
    bool operator()(const QString& folded, const KeyQuery& query) const noexcept { return (*this)(query, folded); }
};
// Folded key -> 0-based position.
using KeyIndex = std::unordered_map<QString, int, KeyHash, KeyEqual>;

class Collection : public Object {
public:
    enum class Policy {
        Strict,   // the old runtime's Collection: a duplicate key raises 457, a missing key or index raises 5
        Lenient,  // the engine's keyed lists: a duplicate key is ignored, a missing key answers Empty
    };
    explicit Collection(Policy policy = Policy::Strict) : policy_(policy) {}
    static std::shared_ptr<Collection> create(Policy policy = Policy::Strict)
    {
        return std::make_shared<Collection>(policy);
    }

    Policy policy() const { return policy_; }
    int Count() const { return int(items_.size()); }

    // Adds item under key (optional), before or after a position (1-based) or key; returns false when
    // a Lenient collection ignored a duplicate key.
    bool Add(const Variant& item, const QString& key = QString(), const Variant& before = Variant(),
             const Variant& after = Variant());
    // Adds item without a key at the end (Add(item) without its look-ups).
    void Append(Variant&& item)
    {
        items_.push_back(std::move(item));
        keys_.emplace_back();
        foldedKeys_.emplace_back();
    }
    // A collection of the given policy with other's items under other's keys, in order: what adding
    // each of them in turn gives, without folding the keys again.
    static std::shared_ptr<Collection> copyOf(const Collection& other, Policy policy);
    // By 1-based index (a number) or key (a text).
    Variant Item(const Variant& indexOrKey) const;
    // Replaces the item at a 1-based position, keeping its key; raises 5 outside the items.
    void SetItem(int index, Variant item);
    // Room for n items, so that adding that many one by one allocates once.
    void reserve(int n)
    {
        items_.reserve(n);
        keys_.reserve(n);
        foldedKeys_.reserve(n);
    }
    Variant item(const Variant& index) const override { return Item(index); }
    void Remove(const Variant& indexOrKey);
    void Clear();
    bool Exists(const QString& key) const;
    // Key of the item at a 1-based position (empty when it has none).
    QString KeyAt(int index) const;
    // 1-based position of a key, 0 when missing.
    int IndexOf(const QString& key) const;

    // The form of a key that look-ups compare: case-folded, with a quick path for plain ASCII text
    // (nothing to fold answers the key itself, without a copy).
    static QString foldedKey(const QString& key);
    // True when key, folded, is the stored folded key.
    static bool keyMatches(const QString& folded, QStringView key) { return KeyEqual()(KeyQuery{key}, folded); }

    // Iteration over items in order.
    const QVector<Variant>& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    QString className() const override { return QStringLiteral("Collection"); }
    const MemberTable* memberTable() const override;

private:
    int resolve(const Variant& indexOrKey, bool raiseMissing) const;  // 0-based, -1 missing
    // Moves the positions of the keys from 0-based position from on to their places.
    void reindexFrom(int from);
    // The key index as read; as changed, made this collection's own first (copies share it until then).
    const KeyIndex& index() const;
    KeyIndex& ownIndex();

    Policy policy_;
    QVector<Variant> items_;
    QVector<QString> keys_;            // parallel to items_, empty when no key
    QVector<QString> foldedKeys_;      // parallel to items_: the keys folded once when stored
    std::shared_ptr<KeyIndex> keyIndex_;  // folded key -> 0-based position; null while no key is held
};

using CollectionPtr = std::shared_ptr<Collection>;

}  // namespace rt
