/*
 * Expands an @ call by expanding its value alone and then wrapping each variable fetched for it in
 * an @ formula with the restrictions. The wrapped variables go to the caller through Aggr, while
 * the expanded expressions are returned for display.
 */
#include "datalib/engine/FN_At.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

OP_ExpressionsPtr FN_At::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const OP_ExpressionPtr call = desc->Data()->item(1);
    const OP_ExpressionsPtr args = call ? call->Arguments() : nullptr;
    if (!args || args->Count() != 3)
        rt::raise(13201, QStringLiteral("@-Function"),
                  QStringLiteral("Invalid format for ") + OP_Expression::textOf(call) + QStringLiteral(" - must have 2 arguments"));
    const OP_ExpressionPtr v = args->item(2);
    const OP_ExpressionPtr fixed = args->item(3);
    auto fetched = OP_Expressions::create();
    // The restrictions are not passed to this expansion; they travel only inside the formulas set
    // below.
    const OP_ExpressionsPtr out = modExpand::Expand1(modExpand::WithData(desc, modOPLib::OP_FormExpressions(v)), fetched);

    const QString caption = modOPLib::OP_GetCaption(call);
    for (const OP_ExpressionPtr& item : *fetched) {
        auto w = std::dynamic_pointer_cast<OP_Variable>(item);
        if (!w)
            continue;
        // Copied before setExpr, or the formula would refer to the variable that carries it.
        const OP_ExpressionPtr plain = w->Copy();
        w->setExpr(modExpand::FunctionItem(QStringLiteral("@"), {plain, fixed ? fixed->Copy() : nullptr}));
        w->setCaption(caption);
        Aggr->AddFast(w);
    }
    return out;
}
