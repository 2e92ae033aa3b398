// An expression with no content: what the list-of-values control reads back when nothing of the
// listed field is marked. Its text is empty, so the value picker refuses it as a blank choice.
#pragma once

#include "datalib/expr/OP_Expression.h"

class Edit_EmptyExpression : public OP_Expression {
public:
    static std::shared_ptr<Edit_EmptyExpression> create() { return std::make_shared<Edit_EmptyExpression>(); }

    OP_ExpressionsPtr Arguments() const override { return nullptr; }
    OP_ExpressionPtr Copy() const override { return create(); }
    bool Equals(const OP_ExpressionPtr& ex) const override { return bool(std::dynamic_pointer_cast<Edit_EmptyExpression>(ex)); }
    QString toString() const override { return QString(); }
    QString className() const override { return QStringLiteral("OP_Expression"); }
};
