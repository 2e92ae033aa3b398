// A literal value of an enquiry, read for a dictionary field whose type decides its text form. The
// value may hold an object: a marker pair (blank / non-blank) or a named global.
#pragma once

#include "datalib/expr/OP_Expression.h"

class OP_Constant : public OP_Expression {
public:
    OP_Constant() : OP_Expression(NodeKind::Constant) {}
    static OP_ConstantPtr create(const rt::Variant& value = rt::Variant(), const QX_FieldPtr& fld = nullptr)
    {
        auto c = std::make_shared<OP_Constant>();
        c->value_ = value;
        c->fld_ = fld;
        return c;
    }

    const rt::Variant& Value() const { return value_; }
    void setValue(const rt::Variant& v)
    {
        value_ = v;
        globalName_.clear();
    }
    // The field whose type the value was read for, or nothing.
    const QX_FieldPtr& fld() const { return fld_; }
    void setFld(const QX_FieldPtr& v) { fld_ = v; }
    // The named global a %%name%% constant was read from; such a constant prints its reference, so that
    // a saved enquiry keeps asking for the current value.
    const QString& GlobalName() const { return globalName_; }
    void setGlobal(const QString& name, const rt::Variant& value)
    {
        value_ = value;
        globalName_ = name;
    }

    OP_ExpressionsPtr Arguments() const override { return nullptr; }
    OP_ExpressionPtr Copy() const override;
    bool Equals(const OP_ExpressionPtr& ex) const override;
    QString toString() const override;
    void printTo(QString& out) const override;
    QString className() const override { return QStringLiteral("OP_Constant"); }
    const rt::MemberTable* memberTable() const override;

private:
    rt::Variant value_;
    QX_FieldPtr fld_;
    QString globalName_;
};
