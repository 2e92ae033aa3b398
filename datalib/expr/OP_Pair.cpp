/*
 * Publishes a pair's Name and Value for reading and writing by name, through one table that is
 * built at the first call and shared by all pairs.
 */
#include "datalib/expr/OP_Pair.h"

const rt::MemberTable* OP_Pair::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.property<OP_Pair>(
            "Name", [](OP_Pair& s) { return rt::Variant(s.Name()); },
            [](OP_Pair& s, const rt::Variant& v) { s.setName(v.toString()); });
        t.property<OP_Pair>(
            "Value", [](OP_Pair& s) { return s.Value(); }, [](OP_Pair& s, const rt::Variant& v) { s.setValue(v); });
        return t;
    }();
    return &table;
}
