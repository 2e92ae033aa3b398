/*
 * Rewrites the call as x times the reciprocal of its Aggr total, lets the general expansion work
 * out what must be fetched, and wraps the resulting formula in one percentage column.
 */
#include "datalib/engine/FN_Share.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

OP_ExpressionsPtr FN_Share::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const OP_ExpressionPtr call = desc->Data()->item(1);
    const OP_ExpressionPtr x = modExpand::ArgumentsFrom(call, 2)->item(1);
    const OP_ExpressionPtr byList = modExpand::ArgumentsFrom(call, 3)->item(1);

    // x * (1 / Aggr(x, by-list))
    const OP_ExpressionPtr total = modExpand::FunctionItem(QStringLiteral("Aggr"), {x ? x->Copy() : nullptr, byList});
    // A Divide with a single operand is a reciprocal: x of 20 against a total of 80 gives 20 * (1
    // / 80) = 0.25, shown as 25%.
    const auto share = OP_Operation::create(OP_Multiply, {x ? x->Copy() : nullptr, OP_Operation::create(OP_Divide, {total})});
    const OP_ExpressionsPtr out = modExpand::Expand1(modExpand::WithData(desc, modOPLib::OP_FormExpressions(share)), Aggr);

    auto v = OP_Variable::create(QStringLiteral("Share"));
    v->setExpr(out->item(1));
    v->setFormat(QStringLiteral("##0%"));
    // Shares are averaged, not added, when rows are combined.
    v->setAggrMethod(QStringLiteral("AVG"));
    v->setCaption(QStringLiteral("Share of ") + modOPLib::OP_GetCaption(x));
    auto result = OP_Expressions::create();
    result->AddFast(v);
    return result;
}
