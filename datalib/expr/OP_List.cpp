/*
 * Wraps one collection of expressions as a node. create and Initialise share the collection they
 * are given, so later changes to it show in the list, while Copy fills a new collection with
 * copies of the members. An empty collection stands in for null, since copying, comparing and
 * printing use items_ unchecked.
 */
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Variable.h"

OP_ListPtr OP_List::create(const OP_ExpressionsPtr& items)
{
    auto l = std::make_shared<OP_List>();
    l->items_ = items ? items : OP_Expressions::create();
    return l;
}

void OP_List::Initialise(const OP_ExpressionsPtr& exprColl) { items_ = exprColl ? exprColl : OP_Expressions::create(); }

OP_ExpressionPtr OP_List::Copy() const
{
    auto copy = OP_Expressions::create();
    for (const auto& item : *items_) {
        if (!item) {
            copy->AddFast(nullptr);
            continue;
        }
        auto c = item->Copy();
        if (std::dynamic_pointer_cast<OP_Variable>(item)) {
            const QString key = item->toString();
            // Add ignores a key already present, so a repeated variable must go in unkeyed or it
            // would be lost. Case doesn't count: with texts X and x, the first is keyed and the
            // second only appended.
            if (!copy->ContainsKey(key)) {
                copy->Add(c, key);
                continue;
            }
        }
        copy->AddFast(c);
    }
    return create(copy);
}

bool OP_List::Equals(const OP_ExpressionPtr& ex) const
{
    auto other = std::dynamic_pointer_cast<OP_List>(ex);
    return other && items_->Equals(other->items_);
}

QString OP_List::toString() const
{
    QString out;
    printTo(out);
    return out;
}

void OP_List::printTo(QString& out) const
{
    // Members a and b print as "a, b" in caption mode and as "(a, b)" otherwise.
    if (OP_PrintModes::captionMode()) {
        items_->appendTextTo(out);
        return;
    }
    out += QLatin1Char('(');
    items_->appendTextTo(out);
    out += QLatin1Char(')');
}

const rt::MemberTable* OP_List::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(OP_Expression::contractTable());
        t.method<OP_List>("Initialise", [](OP_List& s, rt::Args& a) {
            s.Initialise(a.value(0).as<OP_Expressions>());
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
