/*
 * Keeps the ordered children of expression nodes, with optional keys, and copies, compares and
 * prints them as a group. Positions count from 1 in the public methods and from 0 in the
 * underlying list, with resolve or a range test between the two. Null entries are allowed and hold
 * their place, so a position can stand for a role, as the clauses of a description do. The work on
 * each child is passed to the child itself, which makes copying, comparing and printing recursive.
 */
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Variable.h"

// Gives an index counted from 0, or -1 for no match. A string is looked up as a key even when it
// holds digits.
int OP_Expressions::resolve(const rt::Variant& vntIndexKey) const
{
    if (vntIndexKey.isString())
        return list_.indexOf(vntIndexKey.toString());
    if (vntIndexKey.isNumber() || vntIndexKey.isBool()) {
        double d = vntIndexKey.toDouble();
        // Testing the double before the cast keeps large numbers from overflowing int; with three
        // entries, 3 gives index 2 and 4 gives -1.
        if (d >= 1 && d <= list_.size())
            return int(vntIndexKey.toLong()) - 1;
    }
    return -1;
}

// An entry that exists but is null counts as not contained, because itemOf gives null for it as
// well.
bool OP_Expressions::Contains(const rt::Variant& index) const { return itemOf(index) != nullptr; }

QString OP_Expressions::toString() const
{
    QString out;
    appendTextTo(out);
    return out;
}

// Writes straight into the caller's buffer. An empty collection adds nothing, and a null entry
// shows as "[ERROR]", so the gap stays visible in the text.
void OP_Expressions::appendTextTo(QString& out) const
{
    const int n = list_.size();
    for (int i = 0; i < n; ++i) {
        if (i)
            out += QLatin1String(", ");
        OP_Expression::printTextOf(list_.at(i), out);
    }
}

void OP_Expressions::Add(const OP_ExpressionPtr& objNewMember, const QString& sKey)
{
    list_.append(objNewMember, sKey);
}

void OP_Expressions::AddFast(const OP_ExpressionPtr& objNewMember) { list_.append(objNewMember); }

// Entries are shared with more, not copied. The collection itself is returned so that calls can be
// chained, also when more is null.
OP_Expressions& OP_Expressions::Append(const OP_ExpressionsPtr& more, bool withKey)
{
    if (!more)
        return *this;
    const QVector<OP_ExpressionPtr> items = more->items();  // a copy: more may be this collection
    for (const auto& m : items) {
        // The key is the entry's text, so a null entry is offered under the key "[ERROR]".
        if (withKey)
            list_.append(m, OP_Expression::textOf(m));
        else
            list_.append(m);
    }
    return *this;
}

// Copies every entry deeply and in order, nulls included, so positions match the original. Keys
// given through Add are not carried over; only variables get a key, made from their name.
OP_ExpressionsPtr OP_Expressions::Copy() const
{
    auto copy = create();
    for (const auto& m : list_.items()) {
        if (!m) {
            copy->AddFast(nullptr);
            continue;
        }
        OP_ExpressionPtr c = m->Copy();
        // A variable is keyed by its name unless the copy holds that name already; its folded name is
        // kept, so the key is not folded again.
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(m)) {
            const QString& fold = v->foldedName();
            // With two variables named Sales, the first copy takes the key and the second is
            // refused here, then added without a key below, so the count stays at two.
            if (!fold.isEmpty() && copy->list_.appendFolded(c, v->Name(), fold))
                continue;
        }
        copy->AddFast(c);
    }
    return copy;
}

// Order matters and keys do not. Two nulls at the same position match, while a null against a node
// does not.
bool OP_Expressions::Equals(const OP_ExpressionsPtr& ex) const
{
    if (!ex || ex->Count() != Count())
        return false;
    for (int i = 0; i < list_.size(); ++i) {
        const auto& a = list_.at(i);
        const auto& b = ex->list_.at(i);
        if (!a && !b)
            continue;
        if (!a || !b || !a->Equals(b))
            return false;
    }
    return true;
}

OP_ExpressionPtr OP_Expressions::itemOf(const rt::Variant& vntIndexKey) const
{
    int i = resolve(vntIndexKey);
    return i < 0 ? nullptr : list_.at(i);
}

OP_ExpressionPtr OP_Expressions::item(int index) const
{
    return index >= 1 && index <= list_.size() ? list_.at(index - 1) : nullptr;
}

OP_ExpressionPtr OP_Expressions::item(const QString& key) const
{
    int i = list_.indexOf(key);
    return i < 0 ? nullptr : list_.at(i);
}

rt::Variant OP_Expressions::item(const rt::Variant& index) const
{
    auto m = itemOf(index);
    return m ? rt::Variant(m) : rt::Variant::nothing();
}

// An index outside the range, zero and negatives included, appends: with three entries, Replace(7,
// x) puts x at position 4. Callers that rely on fixed positions must create the entries first.
void OP_Expressions::Replace(int index, const OP_ExpressionPtr& value)
{
    if (index >= 1 && index <= list_.size()) {
        // The new entry is inserted without a key, so a key the old one had is not passed on.
        list_.removeAt(index - 1);
        list_.insert(index - 1, value);
    } else {
        list_.append(value);
    }
}

// A miss is silently ignored here, whereas OP_Descriptions raises. Later entries move down by one,
// so a loop removing by position should run from the end.
void OP_Expressions::Remove(const rt::Variant& vntIndexKey)
{
    int i = resolve(vntIndexKey);
    if (i >= 0)
        list_.removeAt(i);
}

void OP_Expressions::Remove(int index)
{
    if (index >= 1 && index <= list_.size())
        list_.removeAt(index - 1);
}

void OP_Expressions::Remove(const QString& key)
{
    int i = list_.indexOf(key);
    if (i >= 0)
        list_.removeAt(i);
}

// A position out of range gives an empty string.
QString OP_Expressions::KeyAt(int index) const
{
    return index >= 1 && index <= list_.size() ? list_.keyAt(index - 1) : QString();
}

const rt::MemberTable* OP_Expressions::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<OP_Expressions>("Contains", [](OP_Expressions& s, rt::Args& a) {
            return rt::Variant(s.Contains(a.value(0)));
        });
        t.method<OP_Expressions>("toString", [](OP_Expressions& s, rt::Args&) { return rt::Variant(s.toString()); });
        t.method<OP_Expressions>("Add", [](OP_Expressions& s, rt::Args& a) {
            s.Add(a.value(0).as<OP_Expression>(), a.size() > 1 ? a[1].toString() : QString());
            return rt::Variant();
        });
        t.method<OP_Expressions>("AddFast", [](OP_Expressions& s, rt::Args& a) {
            s.AddFast(a.value(0).as<OP_Expression>());
            return rt::Variant();
        });
        t.method<OP_Expressions>("Append", [](OP_Expressions& s, rt::Args& a) {
            s.Append(a.value(0).as<OP_Expressions>(), a.size() > 1 && a[1].toBool());
            // The result is this same collection, which must be owned by a shared_ptr for
            // shared_from_this to work.
            return rt::Variant(std::static_pointer_cast<OP_Expressions>(s.shared_from_this()));
        });
        t.method<OP_Expressions>("Copy", [](OP_Expressions& s, rt::Args&) { return rt::Variant(s.Copy()); });
        t.method<OP_Expressions>("Equals", [](OP_Expressions& s, rt::Args& a) {
            return rt::Variant(s.Equals(a.value(0).as<OP_Expressions>()));
        });
        // The variant overload is used, so a call by name may pass either a key or a position.
        t.method<OP_Expressions>("item", [](OP_Expressions& s, rt::Args& a) { return s.item(a.value(0)); });
        t.method<OP_Expressions>("Replace", [](OP_Expressions& s, rt::Args& a) {
            s.Replace(int(a.value(0).toLong()), a.value(1).as<OP_Expression>());
            return rt::Variant();
        });
        t.property<OP_Expressions>("Count", [](OP_Expressions& s) { return rt::Variant(s.Count()); });
        t.method<OP_Expressions>("Remove", [](OP_Expressions& s, rt::Args& a) {
            s.Remove(a.value(0));
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
