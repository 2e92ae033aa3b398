/*
 * Looks up, adds and removes database objects by key or 1-based position on top of a keyed list
 * that counts from 0. The lookups by variant and Remove share resolve, which turns either kind of
 * index into a list position or -1, so a missing item ends as nothing or as no action.
 */
#include "datalib/engine/DB_Objects.h"

int DB_Objects::resolve(const rt::Variant& k) const
{
    // A text is taken as a key even when it looks like a number: "2" finds the object under key
    // "2", not the second one.
    if (k.isString())
        return list_.indexOf(k.toString());
    if (k.isNumber() || k.isBool()) {
        const double d = k.toDouble();
        // The range is tested on the double before the conversion, so a huge number or NaN gives
        // -1 instead of a wrapped position.
        if (d >= 1 && d <= list_.size())
            return int(k.toLong()) - 1;
    }
    return -1;
}

DB_ObjectPtr DB_Objects::Add(const DB_ObjectPtr& objNewMember, const QString& sKey)
{
    list_.append(objNewMember, sKey);
    return objNewMember;
}

DB_ObjectPtr DB_Objects::itemOf(const rt::Variant& k) const
{
    const int i = resolve(k);
    return i < 0 ? nullptr : list_.at(i);
}

DB_ObjectPtr DB_Objects::item(int index) const
{
    return index >= 1 && index <= list_.size() ? list_.at(index - 1) : nullptr;
}

DB_ObjectPtr DB_Objects::item(const QString& key) const
{
    const int i = list_.indexOf(key);
    return i < 0 ? nullptr : list_.at(i);
}

rt::Variant DB_Objects::item(const rt::Variant& index) const
{
    auto o = itemOf(index);
    return o ? rt::Variant(o) : rt::Variant::nothing();
}

void DB_Objects::Remove(const rt::Variant& k)
{
    const int i = resolve(k);
    if (i >= 0)
        list_.removeAt(i);
}

const rt::MemberTable* DB_Objects::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using C = DB_Objects;
        t.method<C>("Add", [](C& s, rt::Args& a) {
            return rt::Variant(s.Add(a.value(0).as<DB_Object>(), a.size() > 1 ? a[1].toString() : QString()));
        });
        t.method<C>("item", [](C& s, rt::Args& a) { return s.item(a.value(0)); });
        t.property<C>("Count", [](C& s) { return rt::Variant(s.Count()); });
        t.method<C>("Remove", [](C& s, rt::Args& a) {
            s.Remove(a.value(0));
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
