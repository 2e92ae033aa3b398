// Publishes the record-editor contract on an editor's member table: Bind, CommandsList, Delete, Edit,
// Fields, AddNew, InsertMode and Update, each by its name and as "QX_IAppObject_" + name, so late-bound
// callers reach the generic editor and the application's editors alike.
#pragma once

#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Description.h"
#include "platform/runtime/Object.h"
#include <functional>

namespace QX_AppObjectMembers {

template <class G>
void Publish(rt::MemberTable& t)
{
    auto both = [&t](const char* name, std::function<rt::Variant(QX_IAppObject&, rt::Args&)> fn) {
        std::function<rt::Variant(G&, rt::Args&)> call = [fn](G& s, rt::Args& a) { return fn(s, a); };
        t.template method<G>(QLatin1String(name), call);
        t.template method<G>(QStringLiteral("QX_IAppObject_") + QLatin1String(name), call);
    };
    both("Bind", [](QX_IAppObject& s, rt::Args& a) {
        const rt::Variant d = a.value(0), rs = a.value(2);
        s.Bind(d.isObject() ? d.as<OP_Description>() : nullptr, nullptr,
               rs.isObject() ? std::dynamic_pointer_cast<QX_IRecordset>(rs.toObject()) : nullptr);
        return rt::Variant();
    });
    both("CommandsList", [](QX_IAppObject& s, rt::Args&) { return rt::Variant(rt::ObjectPtr(s.CommandsList())); });
    both("Delete", [](QX_IAppObject& s, rt::Args&) {
        s.Delete();
        return rt::Variant();
    });
    both("Edit", [](QX_IAppObject& s, rt::Args&) {
        s.Edit();
        return rt::Variant();
    });
    both("Fields", [](QX_IAppObject& s, rt::Args&) {
        const auto fields = s.Fields();
        return fields ? rt::Variant(rt::ObjectPtr(fields)) : rt::Variant::nothing();
    });
    both("AddNew", [](QX_IAppObject& s, rt::Args& a) {
        const rt::Variant d = a.value(0);
        s.AddNew(d.isObject() ? d.as<rt::Collection>() : nullptr);
        return rt::Variant();
    });
    both("InsertMode", [](QX_IAppObject& s, rt::Args&) { return rt::Variant(s.InsertMode()); });
    both("Update", [](QX_IAppObject& s, rt::Args&) {
        s.Update();
        return rt::Variant();
    });
}

}  // namespace QX_AppObjectMembers
