#include "platform/runtime/Collection.h"

#include "platform/runtime/RuntimeError.h"

namespace rt {

namespace {

QString folded(const QString& key)
{
    return key.toCaseFolded();
}

}  // namespace

int Collection::resolve(const Variant& indexOrKey, bool raiseMissing) const
{
    int pos = -1;
    if (indexOrKey.isString()) {
        pos = keyIndex_.value(folded(indexOrKey.toString()), -1);
    } else if (indexOrKey.isNumber() || indexOrKey.isBool() || indexOrKey.isDate()) {
        const std::int32_t i = indexOrKey.toLong();
        if (i >= 1 && i <= Count())
            pos = i - 1;
    } else if (indexOrKey.isObject()) {
        return resolve(indexOrKey.toObject() ? indexOrKey.toObject()->defaultValue() : Variant(), raiseMissing);
    }
    if (pos < 0 && raiseMissing)
        raise(errInvalidCall, QStringLiteral("Collection::Item"));
    return pos;
}

void Collection::rebuildIndex()
{
    keyIndex_.clear();
    for (int i = 0; i < keys_.size(); ++i)
        if (!keys_[i].isEmpty())
            keyIndex_.insert(folded(keys_[i]), i);
}

bool Collection::Add(const Variant& item, const QString& key, const Variant& before, const Variant& after)
{
    const bool strict = policy_ == Policy::Strict;
    if (!key.isEmpty() && keyIndex_.contains(folded(key))) {
        if (strict)
            raise(errDuplicateKey, QStringLiteral("Collection::Add"));
        return false;
    }
    const bool hasBefore = !before.isEmpty(), hasAfter = !after.isEmpty();
    if (hasBefore && hasAfter)
        raise(errInvalidCall, QStringLiteral("Collection::Add"));
    int at = Count();
    if (hasBefore || hasAfter) {
        const int pos = resolve(hasBefore ? before : after, strict);
        if (pos >= 0)
            at = hasBefore ? pos : pos + 1;
    }
    items_.insert(at, item);
    keys_.insert(at, key);
    if (at == Count() - 1) {
        if (!key.isEmpty())
            keyIndex_.insert(folded(key), at);
    } else {
        rebuildIndex();
    }
    return true;
}

Variant Collection::Item(const Variant& indexOrKey) const
{
    const int pos = resolve(indexOrKey, policy_ == Policy::Strict);
    return pos < 0 ? Variant() : items_[pos];
}

void Collection::Remove(const Variant& indexOrKey)
{
    const int pos = resolve(indexOrKey, policy_ == Policy::Strict);
    if (pos < 0)
        return;
    items_.removeAt(pos);
    keys_.removeAt(pos);
    rebuildIndex();
}

void Collection::Clear()
{
    items_.clear();
    keys_.clear();
    keyIndex_.clear();
}

bool Collection::Exists(const QString& key) const
{
    return !key.isEmpty() && keyIndex_.contains(folded(key));
}

QString Collection::KeyAt(int index) const
{
    return index >= 1 && index <= Count() ? keys_[index - 1] : QString();
}

int Collection::IndexOf(const QString& key) const
{
    return key.isEmpty() ? 0 : keyIndex_.value(folded(key), -1) + 1;
}

const MemberTable* Collection::memberTable() const
{
    static const MemberTable table = [] {
        MemberTable t;
        t.property<Collection>(QStringLiteral("Count"), [](Collection& c) { return Variant(c.Count()); });
        t.method<Collection>(QStringLiteral("Item"), [](Collection& c, Args& a) {
            if (a.size() != 1)
                raise(errWrongArguments, QStringLiteral("Collection::Item"));
            return c.Item(a[0]);
        });
        t.method<Collection>(QStringLiteral("Add"), [](Collection& c, Args& a) {
            if (a.isEmpty() || a.size() > 4)
                raise(errWrongArguments, QStringLiteral("Collection::Add"));
            const QString key = a.size() > 1 ? a[1].toString() : QString();
            return Variant(c.Add(a[0], key, a.value(2), a.value(3)));
        });
        t.method<Collection>(QStringLiteral("Remove"), [](Collection& c, Args& a) {
            if (a.size() != 1)
                raise(errWrongArguments, QStringLiteral("Collection::Remove"));
            c.Remove(a[0]);
            return Variant();
        });
        t.method<Collection>(QStringLiteral("Clear"), [](Collection& c, Args&) {
            c.Clear();
            return Variant();
        });
        t.method<Collection>(QStringLiteral("Exists"), [](Collection& c, Args& a) {
            if (a.size() != 1)
                raise(errWrongArguments, QStringLiteral("Collection::Exists"));
            return Variant(c.Exists(a[0].toString()));
        });
        return t;
    }();
    return &table;
}

}  // namespace rt
