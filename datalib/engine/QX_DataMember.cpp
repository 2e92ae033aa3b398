#include "datalib/engine/QX_DataMember.h"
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
    m->value_ = Value();
    return m;
}

void QX_DataMember::RefreshData()
{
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
    bound_.reset();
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
    bound_ = o;
    value_ = rt::Variant();
}
