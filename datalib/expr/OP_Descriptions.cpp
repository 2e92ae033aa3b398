/*
 * Holds descriptions in order and finds them by key or by position counted from 1. Lookup and
 * removal by variant both pass through resolve, which turns either form into an index counted from
 * 0; lookup answers a miss with nothing, while removal raises.
 */
#include "datalib/expr/OP_Descriptions.h"
#include "datalib/expr/OP_Description.h"
#include "platform/runtime/RuntimeError.h"

// Text is always taken as a key, so "2" does not mean the second entry. A result of -1 means not
// found.
int OP_Descriptions::resolve(const rt::Variant& k) const
{
    if (k.isString())
        return list_.indexOf(k.toString());
    if (k.isNumber() || k.isBool()) {
        double d = k.toDouble();
        // The range is tested on the double, before narrowing to int, so a huge number is refused
        // instead of overflowing. Position 1 gives index 0.
        if (d >= 1 && d <= list_.size())
            return int(k.toLong()) - 1;
    }
    return -1;
}

void OP_Descriptions::Add(const OP_DescriptionPtr& expr, const QString& sKey) { list_.append(expr, sKey); }

void OP_Descriptions::Append(const OP_DescriptionsPtr& more, bool withKey)
{
    if (!more)
        return;
    // The entries are copied first, because more may be this collection and would grow during the
    // loop.
    const auto items = more->list_.items();
    // A null description is still added, without a key, since it has no text to serve as one.
    for (const auto& d : items)
        list_.append(d, withKey && d ? d->toString() : QString());
}

OP_DescriptionPtr OP_Descriptions::itemOf(const rt::Variant& k) const
{
    int i = resolve(k);
    return i < 0 ? nullptr : list_.at(i);
}

OP_DescriptionPtr OP_Descriptions::item(int index) const
{
    return index >= 1 && index <= list_.size() ? list_.at(index - 1) : nullptr;
}

OP_DescriptionPtr OP_Descriptions::item(const QString& key) const
{
    int i = list_.indexOf(key);
    return i < 0 ? nullptr : list_.at(i);
}

rt::Variant OP_Descriptions::item(const rt::Variant& index) const
{
    auto d = itemOf(index);
    // A miss becomes the variant form of nothing, not a default variant.
    return d ? rt::Variant(d) : rt::Variant::nothing();
}

void OP_Descriptions::Remove(const rt::Variant& k)
{
    // The index is checked before the list is touched, so a failed removal leaves the collection
    // unchanged.
    int i = resolve(k);
    if (i < 0)
        rt::raise(rt::errInvalidCall, QStringLiteral("OP_Descriptions::Remove"));
    list_.removeAt(i);
}

const rt::MemberTable* OP_Descriptions::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using D = OP_Descriptions;
        t.method<D>("Add", [](D& s, rt::Args& a) {
            s.Add(a.value(0).as<OP_Description>(), a.size() > 1 ? a[1].toString() : QString());
            return rt::Variant();
        });
        t.method<D>("Append", [](D& s, rt::Args& a) {
            s.Append(a.value(0).as<OP_Descriptions>(), a.size() > 1 && a[1].toBool());
            return rt::Variant();
        });
        t.method<D>("item", [](D& s, rt::Args& a) { return s.item(a.value(0)); });
        t.property<D>("Count", [](D& s) { return rt::Variant(s.Count()); });
        t.method<D>("Remove", [](D& s, rt::Args& a) {
            s.Remove(a.value(0));
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
