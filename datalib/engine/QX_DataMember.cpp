/*
 * Holds one value in either of two states: stored in value_, or read through the object in bound_.
 * setValue and setValueRef switch between the states, each clearing what the other left, and Value
 * picks the source. The two refresh calls only raise events, which a collection holding the member
 * relays. The member table opens the same accessors to callers by name.
 */
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "platform/runtime/RuntimeError.h"

QX_DataMemberPtr QX_DataMember::Copy() const
{
    auto m = create();
    m->field_ = field_;
    if (expr_)
        m->expr_ = expr_->Copy();
    m->isError_ = isError_;
    m->isMandatory_ = isMandatory_;
    m->isUpdateable_ = isUpdateable_;
    m->name_ = name_;
    // Written directly, not through setValue, so the copy starts unbound and with a set count of
    // 0.
    m->value_ = Value();
    return m;
}

void QX_DataMember::RefreshData()
{
    // Cleared before the event, so that a listener which finds the value wrong can set the flag
    // again and have it stay.
    isError_ = false;
    onRefreshData.raise();
}

void QX_DataMember::RefreshScreen()
{
    onRefreshScreen.raise();
}

rt::Variant QX_DataMember::Value() const
{
    if (!bound_)
        return value_;
    // A bound column without a current row (or a closed record set) reads as Empty.
    try {
        return bound_->defaultValue();
    } catch (const rt::RuntimeError&) {
        return rt::Variant();
    }
}

void QX_DataMember::setValue(const rt::Variant& v)
{
    // Counted before anything else, so giving the same value again, or an object whose read fails,
    // still counts as set.
    ++setCount_;
    bound_.reset();
    // An object is read once, here: given a column that holds 5, the member keeps 5 when the
    // column moves on to 7, while setValueRef would then read 7. Nothing skips this branch and is
    // stored as it is.
    if (v.isObject() && !v.isNothing()) {
        try {
            value_ = v.toObject()->defaultValue();
        } catch (const rt::RuntimeError&) {
            value_ = rt::Variant();
        }
        return;
    }
    value_ = v;
}

void QX_DataMember::setValueRef(const rt::ObjectPtr& o)
{
    ++setCount_;
    bound_ = o;
    value_ = rt::Variant();
}

const rt::MemberTable* QX_DataMember::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using M = QX_DataMember;
        auto object = [](const auto& p) { return p ? rt::Variant(rt::ObjectPtr(p)) : rt::Variant::nothing(); };
        t.property<M>("isUpdateable", [](M& s) { return rt::Variant(s.isUpdateable()); },
                      [](M& s, const rt::Variant& v) { s.setIsUpdateable(v.toBool()); });
        t.property<M>("isError", [](M& s) { return rt::Variant(s.isError()); },
                      [](M& s, const rt::Variant& v) { s.setIsError(v.toBool()); });
        t.property<M>("isMandatory", [](M& s) { return rt::Variant(s.isMandatory()); },
                      [](M& s, const rt::Variant& v) { s.setIsMandatory(v.toBool()); });
        t.property<M>("Name", [](M& s) { return rt::Variant(s.Name()); },
                      [](M& s, const rt::Variant& v) { s.setName(v.toString()); });
        t.property<M>("Field", [object](M& s) { return object(s.Field()); },
                      [](M& s, const rt::Variant& v) { s.setField(v.isObject() ? v.as<QX_Field>() : nullptr); });
        // A value that is not an object clears the expression; Field and SelectDesc do the same.
        t.property<M>("expr", [object](M& s) { return object(s.expr()); },
                      [](M& s, const rt::Variant& v) { s.setExpr(v.isObject() ? v.as<OP_Expression>() : nullptr); });
        t.property<M>("SelectDesc", [object](M& s) { return object(s.SelectDesc()); },
                      [](M& s, const rt::Variant& v) { s.setSelectDesc(v.isObject() ? v.as<OP_Description>() : nullptr); });
        // A property that makes a new member at each read, so a caller should keep the result.
        t.property<M>("Copy", [](M& s) { return rt::Variant(rt::ObjectPtr(s.Copy())); });
        t.method<M>("RefreshData", [](M& s, rt::Args&) {
            s.RefreshData();
            return rt::Variant();
        });
        t.method<M>("RefreshScreen", [](M& s, rt::Args&) {
            s.RefreshScreen();
            return rt::Variant();
        });
        // Writing by name goes through setValue, so it ends a binding and cannot start one.
        t.property<M>("Value", [](M& s) { return s.Value(); }, [](M& s, const rt::Variant& v) { s.setValue(v); });
        t.property<M>("Style", [](M& s) { return rt::Variant(s.Style()); },
                      [](M& s, const rt::Variant& v) { s.setStyle(v.toString()); });
        return t;
    }();
    return &table;
}
