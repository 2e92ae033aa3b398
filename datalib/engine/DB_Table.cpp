/*
 * Drops a temporary table in the database when its object is released, and adds isTemporary to the
 * members callable by name.
 */
#include "datalib/engine/DB_Table.h"

DB_Table::~DB_Table()
{
    if (!temporary() || !hasDropService())
        return;
    try {
        auto standIn = std::make_shared<DB_Table>();
        copyForDrop(*standIn);
        dropTemporary(standIn, QStringLiteral("DB_Table"));
    } catch (...) {
        // A release never fails.
    }
}

const rt::MemberTable* DB_Table::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(DB_Object::contractTable());
        t.property<DB_Table>("isTemporary", [](DB_Table& s) { return rt::Variant(s.isTemporary()); },
                             [](DB_Table& s, const rt::Variant& v) { s.setIsTemporary(v.toBool()); });
        return t;
    }();
    return &table;
}
