/*
 * Publishes a command's fields by name, so late-bound callers read them as variants and write them
 * back through a conversion to each field's own type.
 */
#include "datalib/engine/QX_Command.h"

const rt::MemberTable* QX_Command::memberTable() const
{
    // Built on the first call and shared by all commands, so the accessors take the object as an
    // argument and capture none.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using C = QX_Command;
        t.property<C>("Name", [](C& s) { return rt::Variant(s.Name); },
                      [](C& s, const rt::Variant& v) { s.Name = v.toString(); });
        t.property<C>("Caption", [](C& s) { return rt::Variant(s.Caption); },
                      [](C& s, const rt::Variant& v) { s.Caption = v.toString(); });
        t.property<C>("Enabled", [](C& s) { return rt::Variant(s.Enabled); },
                      [](C& s, const rt::Variant& v) { s.Enabled = v.toBool(); });
        t.property<C>("isRemote", [](C& s) { return rt::Variant(s.isRemote); },
                      [](C& s, const rt::Variant& v) { s.isRemote = v.toBool(); });
        // A null list is handed out as Nothing, which a caller can test for.
        t.property<C>("ParmTypes", [](C& s) { return s.ParmTypes ? rt::Variant(s.ParmTypes) : rt::Variant::nothing(); },
                      [](C& s, const rt::Variant& v) { s.ParmTypes = v.as<rt::Collection>(); });
        t.property<C>("objectName", [](C& s) { return rt::Variant(s.objectName); },
                      [](C& s, const rt::Variant& v) { s.objectName = v.toString(); });
        return t;
    }();
    return &table;
}
