#include "datalib/engine/DB_View.h"
#include "datalib/engine/DB_Objects.h"

DB_View::DB_View() : uses_(DB_Objects::create()) {}

DB_View::~DB_View()
{
    if (temporary() && hasDropService()) {
        try {
            auto standIn = std::make_shared<DB_View>();
            copyForDrop(*standIn);
            dropTemporary(standIn, QStringLiteral("DB_View"));
        } catch (...) {
            // A release never fails.
        }
    }
    // uses_ is released after this body: the objects read from outlive the drop of the view.
}

const rt::MemberTable* DB_View::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(DB_Object::contractTable());
        t.property<DB_View>("isTemporary", [](DB_View& s) { return rt::Variant(s.isTemporary()); },
                            [](DB_View& s, const rt::Variant& v) { s.setIsTemporary(v.toBool()); });
        t.property<DB_View>("uses", [](DB_View& s) { return s.uses() ? rt::Variant(s.uses()) : rt::Variant::nothing(); },
                            [](DB_View& s, const rt::Variant& v) { s.setUses(v.as<DB_Objects>()); });
        return t;
    }();
    return &table;
}
