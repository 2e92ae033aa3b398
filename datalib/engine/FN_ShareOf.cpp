/*
 * Checks that the call holds a single @-expression, rewrites it as the restricted value times the
 * reciprocal of the unrestricted one, and expands that ratio. The result is one percentage column
 * with a field made just for it, which carries the rule about totals.
 */
#include "datalib/engine/FN_ShareOf.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

OP_ExpressionsPtr FN_ShareOf::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const QString source = QStringLiteral("FN_ShareOf::Expand");
    const OP_ExpressionPtr call = desc->Data()->item(1);
    const OP_ExpressionsPtr args = call ? call->Arguments() : nullptr;
    // The function itself is argument 1, so a count of 2 means one parameter.
    if (!args || args->Count() != 2)
        rt::raise(17500, source, QStringLiteral("Function ShareOf expects exactly 1 parameter"));
    const OP_ExpressionPtr at = args->item(2);
    if (modOPLib::OP_FunctionName(at) != QLatin1String("@"))
        rt::raise(17500, source, QStringLiteral("An @-expression expected within a call to ShareOf"));

    // The variables the restriction names: no totals are shown by them.
    auto restricted = OP_Expressions::create();
    // Within the @-expression, argument 2 is the value and argument 3 the fixed items.
    modOPLib::OP_GetListOfVariables(at->Arguments()->item(3), restricted, false, false);

    // (v @ fixed items) * (1 / v)
    const OP_ExpressionPtr v = at->Arguments()->item(2);
    // With v at 200 and its restricted part at 50, the ratio is 50 * (1 / 200) = 0.25, shown as
    // 25%.
    const auto ratio = OP_Operation::create(
        OP_Multiply, {at->Copy(), OP_Operation::create(OP_Divide, {v ? v->Copy() : nullptr})});
    const OP_ExpressionsPtr out = modExpand::Expand1(modExpand::WithData(desc, modOPLib::OP_FormExpressions(ratio)), Aggr);

    auto field = QX_Field::create();
    field->setVisible(true);
    field->setNoTTLBy(restricted);
    auto result = OP_Variable::create(QStringLiteral("ShareOf"));
    result->setExpr(out->item(1));
    result->setFormat(QStringLiteral("##0%"));
    result->setCaption(QStringLiteral("Share of ") + modOPLib::OP_GetCaption(at));
    result->setField(field);
    auto list = OP_Expressions::create();
    list->AddFast(result);
    return list;
}
