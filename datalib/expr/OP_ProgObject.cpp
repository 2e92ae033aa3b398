/*
 * Copies, compares and publishes by name the three texts of a node that has no sub-expressions.
 */
#include "datalib/expr/OP_ProgObject.h"

OP_ExpressionPtr OP_ProgObject::Copy() const
{
    // create sets only the name, so both type texts are carried over here; without them the copy
    // could differ from its source under Equals.
    auto p = create(name_);
    p->objType_ = objType_;
    p->objSubType_ = objSubType_;
    return p;
}

bool OP_ProgObject::Equals(const OP_ExpressionPtr& ex) const
{
    auto o = std::dynamic_pointer_cast<OP_ProgObject>(ex);
    // All three texts must match without regard to case. A null ex, or a node of another class,
    // fails the cast and gives False.
    return o && o->name_.compare(name_, Qt::CaseInsensitive) == 0
           && o->objSubType_.compare(objSubType_, Qt::CaseInsensitive) == 0
           && o->objType_.compare(objType_, Qt::CaseInsensitive) == 0;
}

const rt::MemberTable* OP_ProgObject::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(OP_Expression::contractTable());
        using P = OP_ProgObject;
        t.property<P>("objType", [](P& s) { return rt::Variant(s.objType()); },
                      [](P& s, const rt::Variant& v) { s.setObjType(v.toString()); });
        t.property<P>("objSubType", [](P& s) { return rt::Variant(s.objSubType()); },
                      [](P& s, const rt::Variant& v) { s.setObjSubType(v.toString()); });
        t.property<P>("Name", [](P& s) { return rt::Variant(s.Name()); },
                      [](P& s, const rt::Variant& v) { s.setName(v.toString()); });
        return t;
    }();
    return &table;
}
