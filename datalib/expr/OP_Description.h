// An enquiry: four clause positions in the order Data, Fixed, BreakBy, Sort. Each holds an OP_List, or
// nothing; the data position may also hold a single expression, as the parser leaves "get Sales @(...)".
#pragma once

#include "datalib/expr/OP_Expression.h"

class OP_Description : public OP_Expression {
public:
    OP_Description() : OP_Expression(NodeKind::Description) {}
    enum Position { DataPos = 1, FixedPos = 2, BreakByPos = 3, SortPos = 4 };

    // A description with all four positions empty (nothing).
    static OP_DescriptionPtr create();
    // A description with the given clauses (each a list, a single expression for the data, or nothing).
    static OP_DescriptionPtr create(const OP_ExpressionPtr& data, const OP_ExpressionPtr& fixed,
                                    const OP_ExpressionPtr& breakBy, const OP_ExpressionPtr& sort);

    // Reading gives the item collection of the list at that position (the same collection, so changes
    // through it change the description); an empty position first gets an empty list. A data position
    // holding a single expression gives a new collection with that expression alone.
    OP_ExpressionsPtr Data();
    OP_ExpressionsPtr Fixed();
    OP_ExpressionsPtr BreakBy();
    OP_ExpressionsPtr Sort();
    // Writing puts a new list over the given collection (adopted, not copied) at that position; writing
    // Fixed, BreakBy or Sort first fills earlier empty positions with empty lists.
    void setData(const OP_ExpressionsPtr& items);
    void setFixed(const OP_ExpressionsPtr& items);
    void setBreakBy(const OP_ExpressionsPtr& items);
    void setSort(const OP_ExpressionsPtr& items);
    // A new collection with the variables of the fixed and break-by clauses (repeats dropped).
    OP_ExpressionsPtr Constraints() const;

    // The node at a position (1 to 4) as it stands, without filling it.
    OP_ExpressionPtr position(int pos) const;
    void setPosition(int pos, const OP_ExpressionPtr& clause);

    OP_ExpressionsPtr Arguments() const override { return args_; }
    OP_ExpressionPtr Copy() const override;
    bool Equals(const OP_ExpressionPtr& ex) const override;
    QString toString() const override;
    void printTo(QString& out) const override;
    QString className() const override { return QStringLiteral("OP_Description"); }
    const rt::MemberTable* memberTable() const override;

private:
    OP_ExpressionsPtr read(int pos);
    void write(int pos, const OP_ExpressionsPtr& items);
    QString captionFixedText() const;

    OP_ExpressionsPtr args_;
};
