// An operation over its arguments: arithmetic, a filter item (Equals), or a function call whose first
// argument is the variable named after the function.
#pragma once

#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Operator.h"

class OP_Operation : public OP_Expression {
public:
    OP_Operation() : OP_Expression(NodeKind::Operation) {}
    // A new operation over args (a new empty collection when none is given).
    static OP_OperationPtr create(int op, const OP_ExpressionsPtr& args = nullptr);
    static OP_OperationPtr create(int op, std::initializer_list<OP_ExpressionPtr> args);

    int Operator() const { return operator_; }
    void setOperator(int op) { operator_ = op; }
    // The text of the first argument for a function operation; empty for other operators.
    QString FunctionName() const;
    int Priority() const { return priorityOf(operator_); }
    static int priorityOf(int op);
    // The text printed between operands ("" for the operators printed otherwise).
    static QString separatorOf(int op);

    OP_ExpressionsPtr Arguments() const override { return args_; }
    OP_ExpressionPtr Copy() const override;
    bool Equals(const OP_ExpressionPtr& ex) const override;
    QString toString() const override;
    void printTo(QString& out) const override;
    QString className() const override { return QStringLiteral("OP_Operation"); }
    const rt::MemberTable* memberTable() const override;

private:
    // Appends the operands joined by the operator, without the sign a lone negation or inversion
    // carries.
    void printOperandsTo(QString& out) const;
    QString captionText() const;

    int operator_ = 0;
    OP_ExpressionsPtr args_;
};
