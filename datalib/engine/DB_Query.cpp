#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Objects.h"

DB_Query::DB_Query() : uses_(DB_Objects::create()) {}

const rt::MemberTable* DB_Query::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(DB_Object::contractTable());
        using Q = DB_Query;
        t.property<Q>("sql", [](Q& s) { return rt::Variant(s.sql()); },
                      [](Q& s, const rt::Variant& v) { s.setSql(v.toString()); });
        t.property<Q>("uses", [](Q& s) { return s.uses() ? rt::Variant(s.uses()) : rt::Variant::nothing(); },
                      [](Q& s, const rt::Variant& v) { s.setUses(v.as<DB_Objects>()); });
        t.method<Q>("toString", [](Q& s, rt::Args&) { return rt::Variant(s.toString()); });
        return t;
    }();
    return &table;
}
