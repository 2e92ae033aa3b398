// The ordered, 1-based collection with optional keys compared without regard to case.
#pragma once

#include "platform/runtime/Object.h"
#include <QHash>
#include <QString>
#include <QVector>
#include <string_view>
#include <unordered_map>

namespace rt {

// Hash of a folded key for the key indexes: the text's UTF-16 units through the standard library's
// byte hash, much cheaper than the keyed hash QHash uses for short keys.
struct KeyHash {
    std::size_t operator()(const QString& key) const noexcept
    {
        return std::hash<std::u16string_view>{}(
            std::u16string_view(reinterpret_cast<const char16_t*>(key.constData()), std::size_t(key.size())));
    }
};
// Folded key -> 0-based position.
using KeyIndex = std::unordered_map<QString, int, KeyHash>;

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
    // By 1-based index (a number) or key (a text).
    Variant Item(const Variant& indexOrKey) const;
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

    Policy policy_;
    QVector<Variant> items_;
    QVector<QString> keys_;            // parallel to items_, empty when no key
    QVector<QString> foldedKeys_;      // parallel to items_: the keys folded once when stored
    KeyIndex keyIndex_;                // folded key -> 0-based position
};

using CollectionPtr = std::shared_ptr<Collection>;

}  // namespace rt
