// A range of values between two constants; a bound whose value is blank is an open end.
#pragma once

#include "datalib/expr/OP_Expression.h"

class OP_Range : public OP_Expression {
public:
    OP_Range() : OP_Expression(NodeKind::Range) {}
    static OP_RangePtr create(const OP_ExpressionPtr& low, const OP_ExpressionPtr& high);

    // Arguments 1 and 2 (each normally an OP_Constant).
    OP_ExpressionPtr Low() const;
    OP_ExpressionPtr High() const;

    OP_ExpressionsPtr Arguments() const override { return args_; }
    OP_ExpressionPtr Copy() const override;
    bool Equals(const OP_ExpressionPtr& ex) const override;
    QString toString() const override;
    void printTo(QString& out) const override;
    QString className() const override { return QStringLiteral("OP_Range"); }
    const rt::MemberTable* memberTable() const override;

private:
    OP_ExpressionsPtr args_;
};
