/*
 * Hands out the kept sets themselves and no copies, so fields added to the set that AddNew returns
 * are found by later lookups under the same name. The lookups by number, name or variant all end
 * in the list's find.
 */
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/QX_Fields.h"

QX_FieldsPtr QX_Related::AddNew(const QString& FldName)
{
    // A second call with the same name returns the first set, so callers may use AddNew simply to
    // reach a set.
    int i = list_.indexOf(FldName);
    if (i >= 0)
        return list_.at(i);
    auto set = QX_Fields::create();
    list_.append(set, FldName);
    return set;
}

QX_FieldsPtr QX_Related::itemOf(const rt::Variant& k) const
{
    return list_.find(k);
}

QX_FieldsPtr QX_Related::item(int index) const
{
    return list_.find(index);
}

QX_FieldsPtr QX_Related::item(const QString& key) const
{
    return list_.find(key);
}

rt::Variant QX_Related::item(const rt::Variant& index) const
{
    // A missing set is reported as Nothing, not as Empty.
    auto s = itemOf(index);
    return s ? rt::Variant(s) : rt::Variant::nothing();
}

void QX_Related::Remove(const rt::Variant& k)
{
    list_.remove(k);
}

QString QX_Related::KeyAt(int index) const
{
    // Positions count from 1 and the list's keys from 0; a position out of range gives an empty
    // string.
    return index >= 1 && index <= list_.size() ? list_.keyAt(index - 1) : QString();
}

const rt::MemberTable* QX_Related::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<QX_Related>("AddNew", [](QX_Related& s, rt::Args& a) {
            return rt::Variant(s.AddNew(a.value(0).toString()));
        });
        t.method<QX_Related>("item", [](QX_Related& s, rt::Args& a) { return s.item(a.value(0)); });
        t.property<QX_Related>("Count", [](QX_Related& s) { return rt::Variant(s.Count()); });
        t.method<QX_Related>("Remove", [](QX_Related& s, rt::Args& a) {
            s.Remove(a.value(0));
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
