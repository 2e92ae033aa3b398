#include "datalib/engine/FN_LastYear.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

OP_ExpressionsPtr FN_LastYear::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const OP_ExpressionPtr call = desc->Data()->item(1);
    auto fetched = OP_Expressions::create();
    const OP_ExpressionsPtr out = modExpand::Expand1(modExpand::WithData(desc, modExpand::ArgumentsFrom(call, 2)), fetched);

    for (const OP_ExpressionPtr& item : *fetched) {
        auto w = std::dynamic_pointer_cast<OP_Variable>(item);
        if (!w)
            continue;
        const OP_ExpressionPtr asItWas = w->Copy();
        w->setName(QStringLiteral("LastYear_") + w->Name());
        w->setExpr(modExpand::FunctionItem(QStringLiteral("LastYear"), {asItWas}));
        Aggr->AddFast(w);
    }
    for (const OP_ExpressionPtr& item : *out) {
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(item))
            v->setCaption(QStringLiteral("LY ") + modOPLib::OP_GetCaption(v));
    }
    return out;
}
