// A list of expressions: data items, filter items, break-by variables, sort items or values.
#pragma once

#include "datalib/expr/OP_Expression.h"

class OP_List : public OP_Expression {
public:
    OP_List() : OP_Expression(NodeKind::List) {}
    // A new list over items (a new empty collection when none is given); the list shares the collection.
    static OP_ListPtr create(const OP_ExpressionsPtr& items = nullptr);

    // Makes the list use exactly that collection (shared).
    void Initialise(const OP_ExpressionsPtr& exprColl);

    OP_ExpressionsPtr Arguments() const override { return items_; }
    OP_ExpressionPtr Copy() const override;
    bool Equals(const OP_ExpressionPtr& ex) const override;
    QString toString() const override;
    void printTo(QString& out) const override;
    QString className() const override { return QStringLiteral("OP_List"); }
    const rt::MemberTable* memberTable() const override;

private:
    OP_ExpressionsPtr items_;
};
