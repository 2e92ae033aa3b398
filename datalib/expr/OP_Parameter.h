// An open value that is asked for later: a filter parameter with its attributes ("Mandatory",
// "Single", "Range", "Hidden", and the pairs "Reference" and "Default"), or a file or form parameter.
#pragma once

#include "datalib/expr/OP_Expression.h"
#include "platform/runtime/Collection.h"

class OP_Parameter : public OP_Expression {
public:
    static OP_ParameterPtr create();

    // Texts and OP_Pairs under their keys; a second entry under one key is refused.
    const rt::CollectionPtr& Properties() const { return properties_; }
    void setProperties(const rt::CollectionPtr& v) { properties_ = v ? v : rt::Collection::create(); }

    OP_ExpressionsPtr Arguments() const override { return nullptr; }
    // Shares the Properties collection.
    OP_ExpressionPtr Copy() const override;
    // Equal to any other parameter.
    bool Equals(const OP_ExpressionPtr& ex) const override;
    QString toString() const override;
    QString className() const override { return QStringLiteral("OP_Parameter"); }
    const rt::MemberTable* memberTable() const override;

private:
    rt::CollectionPtr properties_;
};
