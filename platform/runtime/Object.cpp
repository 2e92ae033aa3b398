/*
 * Carries out calls by member name: the object's memberTable() supplies a table, find() searches
 * it and its base tables, and the function stored there runs on the object. A null object, an
 * unknown name and a member without the wanted function raise different errors. CallByName() works
 * on its own copy of the arguments, so what a callee writes back reaches the caller only through
 * CallByNameRef().
 */
#include "platform/runtime/Object.h"

#include "platform/runtime/RuntimeError.h"

namespace rt {

const Member* MemberTable::find(const QString& name) const
{
    // A derived table is searched before its base, so a member published again under the same name
    // hides the base's.
    for (const MemberTable* t = this; t; t = t->base_)
        for (const Member& m : t->members_)
            if (m.name.compare(name, Qt::CaseInsensitive) == 0)
                return &m;
    return nullptr;
}

Object::~Object() = default;

QString Object::className() const
{
    return QStringLiteral("Object");
}

Variant Object::defaultValue() const
{
    raise(errNoSuchMember, className() + QStringLiteral("::defaultValue"));
}

Variant Object::item(const Variant&) const
{
    raise(errNoSuchMember, className() + QStringLiteral("::item"));
}

Variant CallByNameRef(const ObjectPtr& obj, const QString& member, CallType type, Args& args)
{
    if (!obj)
        raise(errObjectNotSet, QStringLiteral("CallByName"));
    const MemberTable* table = obj->memberTable();
    const Member* m = table ? table->find(member) : nullptr;
    const QString source = obj->className() + QStringLiteral("::") + member;
    if (!m)
        raise(errNoSuchMember, source);
    if (type == CallType::Let || type == CallType::Set) {
        // The value to assign is the last argument; the others index the property.
        if (!m->set || args.isEmpty())
            raise(errWrongArguments, source);
        // The setter must see only the indexes: with arguments (2, "x") it gets the value "x" and
        // the list (2). The value is put back afterwards, so the caller's list regains its length.
        const Variant value = args.takeLast();
        m->set(*obj, value, args);
        args.push_back(value);
        return Variant();
    }
    // Method and Get are not told apart here; both run the same function.
    if (!m->call)
        raise(errWrongArguments, source);
    return m->call(*obj, args);
}

Variant CallByName(const ObjectPtr& obj, const QString& member, CallType type, Args args)
{
    return CallByNameRef(obj, member, type, args);
}

bool HasMember(const ObjectPtr& obj, const QString& member)
{
    if (!obj)
        return false;
    const MemberTable* table = obj->memberTable();
    return table && table->find(member);
}

}  // namespace rt
