// The late-bound members of the record-set contract (positions, moving, fields, requery), shared by
// the record-set kinds' member tables. R implements QX_IRecordset and derives from rt::Object.
#pragma once

#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "platform/runtime/Object.h"

// Registers the record-set contract in a member table as lambdas over R, so that one template
// serves each kind of record set and a late-bound call ends in that kind's own methods. The caller
// passes a table it has already started and may add its own entries afterwards, as QX_RecordSet
// does.
template <class R>
void QX_AddRecordsetMembers(rt::MemberTable& t)
{
    // Wraps a call that has no result into the form the table expects: the arguments are ignored
    // and Empty is returned.
    auto none = [](auto fn) {
        return [fn](R& s, rt::Args&) {
            fn(s);
            return rt::Variant();
        };
    };
    // The position is narrowed from long to int when read.
    t.template property<R>("AbsolutePosition", [](R& s) { return rt::Variant(int(s.AbsolutePosition())); },
                           [](R& s, const rt::Variant& v) { s.setAbsolutePosition(v.toLong()); });
    t.template property<R>("BOF", [](R& s) { return rt::Variant(s.Bof()); });
    t.template property<R>("EOF", [](R& s) { return rt::Variant(s.Eof()); });
    t.template property<R>("Fields", [](R& s) { return rt::Variant(rt::ObjectPtr(s.Fields())); });
    t.template method<R>("Find", [](R& s, rt::Args& a) {
        return rt::Variant(s.Find(a.value(0), a.value(1), a.value(2).toBool()));
    });
    t.template method<R>("MoveFirst", none([](R& s) { s.MoveFirst(); }));
    t.template method<R>("MoveNext", none([](R& s) { s.MoveNext(); }));
    t.template method<R>("MoveLast", none([](R& s) { s.MoveLast(); }));
    t.template method<R>("MovePrevious", none([](R& s) { s.MovePrevious(); }));
    t.template method<R>("Requery", none([](R& s) { s.Requery(); }));
}
