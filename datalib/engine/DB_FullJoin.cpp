/*
 * Starts a full join with empty from and join collections and makes both reachable by name. The
 * member table copies DB_Object's and adds the two properties; it is built once, on first use, and
 * shared by all instances.
 */
#include "datalib/engine/DB_FullJoin.h"
#include "datalib/engine/DB_Objects.h"

DB_FullJoin::DB_FullJoin() : fromItems_(DB_Objects::create()), joinItems_(rt::Collection::create()) {}

const rt::MemberTable* DB_FullJoin::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(DB_Object::contractTable());
        using J = DB_FullJoin;
        t.property<J>("fromItems", [](J& s) { return rt::Variant(s.fromItems()); },
                      [](J& s, const rt::Variant& v) { s.setFromItems(v.as<DB_Objects>()); });
        t.property<J>("joinItems", [](J& s) { return rt::Variant(s.joinItems()); },
                      [](J& s, const rt::Variant& v) { s.setJoinItems(v.as<rt::Collection>()); });
        return t;
    }();
    return &table;
}
