/*
 * Keeps dictionary fields in one ordered list that can also be searched by key. Callers count
 * positions from 1 while the list counts from 0, so the methods that work on a position shift it
 * by one. Copies between collections carry the folded key along where the key is known to be
 * unchanged. memberTable offers the main operations by member name, unpacking the arguments and
 * calling the same methods.
 */
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Field.h"

QX_FieldPtr QX_Fields::Add(const QX_FieldPtr& Field, const QString& sKey)
{
    list_.append(Field, sKey);
    return Field;
}

void QX_Fields::Append(const QX_FieldsPtr& more, bool withKey)
{
    if (!more)
        return;
    // Taken by value, so appending a collection to itself goes over the items it had at the start
    // and comes to an end.
    const auto items = more->list_.items();
    // A field kept under its own name brings its folded key along (more may be this collection:
    // its keys are then read as they were).
    const bool reuseKeys = withKey && more.get() != this;
    for (int i = 0; i < items.size(); ++i) {
        const QX_FieldPtr& f = items[i];
        // An empty entry has no name to serve as key, so it goes in without one even when withKey
        // is set.
        if (!withKey || !f)
            list_.append(f);
        else if (reuseKeys && more->list_.keyAt(i) == f->Name())
            list_.appendFolded(f, f->Name(), more->list_.foldedKeyAt(i));
        else
            list_.append(f, f->Name());
    }
}

void QX_Fields::AddFrom(const QX_Fields& from, int index)
{
    if (index < 1 || index > from.list_.size())
        return;
    list_.appendFolded(from.list_.at(index - 1), from.list_.keyAt(index - 1), from.list_.foldedKeyAt(index - 1));
}

void QX_Fields::Replace(int Index, const QX_FieldPtr& NewFld)
{
    // The old field goes first, so that its key is free again when the new field has the same
    // name.
    if (Index >= 1 && Index <= list_.size())
        list_.removeAt(Index - 1);
    const QString key = NewFld ? NewFld->Name() : QString();
    if (Index < 2 || list_.empty()) {
        if (NewFld)
            NewFld->setField_Id(1);
        list_.insert(0, NewFld, key);
    } else {
        if (NewFld)
            NewFld->setField_Id(std::int16_t(Index));
        // The position is cut to the present end: with three fields left, Index 9 gives min(8, 3)
        // = 3, which is after the last one.
        list_.insert(std::min(Index - 1, list_.size()), NewFld, key);
    }
}

QX_FieldPtr QX_Fields::itemOf(const rt::Variant& k) const
{
    return list_.find(k);
}

QX_FieldPtr QX_Fields::item(int index) const
{
    return list_.find(index);
}

QX_FieldPtr QX_Fields::item(const QString& key) const
{
    if (QX_FieldPtr f = list_.find(key))
        return f;
    // A name written composed or decomposed is one name, as the editors keep it: a key of another
    // spelling than the one stored finds its field.
    for (const QChar c : key)
        if (c.unicode() >= 0x80) {
            // ASCII text is the same in both forms, so only a key with a character from 0x80 up
            // gets here. An é written as one character is tried again as e with a combining
            // accent.
            for (const auto form : {QString::NormalizationForm_C, QString::NormalizationForm_D}) {
                const QString other = key.normalized(form);
                if (other != key)
                    if (QX_FieldPtr f = list_.find(other))
                        return f;
            }
            // One such character is enough: the whole key was normalised, so going on would repeat
            // the same searches.
            break;
        }
    return nullptr;
}

rt::Variant QX_Fields::item(const rt::Variant& index) const
{
    auto f = itemOf(index);
    return f ? rt::Variant(f) : rt::Variant::nothing();
}

void QX_Fields::Remove(const rt::Variant& k)
{
    list_.remove(k);
}

QString QX_Fields::toString() const
{
    QString out;
    for (int i = 0; i < list_.size(); ++i) {
        // An empty entry adds its separator but no name: A, an empty entry and B give "A, , B".
        if (i)
            out += QStringLiteral(", ");
        if (list_.at(i))
            out += list_.at(i)->Name();
    }
    return out;
}

const rt::MemberTable* QX_Fields::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<QX_Fields>("Add", [](QX_Fields& s, rt::Args& a) {
            return rt::Variant(s.Add(a.value(0).as<QX_Field>(), a.size() > 1 ? a[1].toString() : QString()));
        });
        t.method<QX_Fields>("Append", [](QX_Fields& s, rt::Args& a) {
            s.Append(a.value(0).as<QX_Fields>(), a.size() > 1 && a[1].toBool());
            return rt::Variant();
        });
        t.method<QX_Fields>("Replace", [](QX_Fields& s, rt::Args& a) {
            s.Replace(int(a.value(0).toLong()), a.value(1).as<QX_Field>());
            return rt::Variant();
        });
        t.method<QX_Fields>("item", [](QX_Fields& s, rt::Args& a) { return s.item(a.value(0)); });
        t.property<QX_Fields>("Count", [](QX_Fields& s) { return rt::Variant(s.Count()); });
        t.method<QX_Fields>("Remove", [](QX_Fields& s, rt::Args& a) {
            s.Remove(a.value(0));
            return rt::Variant();
        });
        t.method<QX_Fields>("toString", [](QX_Fields& s, rt::Args&) { return rt::Variant(s.toString()); });
        return t;
    }();
    return &table;
}
