/*
 * Answers whether a query's sources include temporary objects, and offers the query's text and
 * sources to calls by name. The check walks from a collection of objects through the uses of its
 * views and queries until it meets a temporary one.
 */
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"

DB_Query::DB_Query() : uses_(DB_Objects::create()) {}

bool DB_Query::ReadsTemporaryObjects(const DB_ObjectsPtr& objects, int depth)
{
    // setUses accepts nothing, so a view or query may have no collection; it then counts as
    // reading no temporary object.
    if (!objects)
        return false;
    // Stops objects that use each other in a circle from recursing without end. Depths 0 to 32 are
    // searched; at 33 the answer is the cautious one, temporary.
    if (depth > 32)
        return true;
    for (const DB_ObjectPtr& o : *objects) {
        if (!o)
            continue;
        if (const auto view = std::dynamic_pointer_cast<DB_View>(o)) {
            if (view->isTemporary() || ReadsTemporaryObjects(view->uses(), depth + 1))
                return true;
        } else if (const auto table = std::dynamic_pointer_cast<DB_Table>(o)) {
            if (table->isTemporary())
                return true;
        } else if (const auto query = std::dynamic_pointer_cast<DB_Query>(o)) {
            if (ReadsTemporaryObjects(query->uses(), depth + 1))
                return true;
        }
    }
    return false;
}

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
