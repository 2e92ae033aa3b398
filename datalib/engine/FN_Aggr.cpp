/*
 * Expands an Aggr call into an enquiry for its measure with the listed entities taken out of the
 * filter and the break-down. The arguments are checked first, then the reduced enquiry is
 * expanded, and each variable fetched for it is wrapped in an Aggr formula and handed to the
 * caller through Aggr. The returned expressions are the ones to show, with captions naming the
 * list.
 */
#include "datalib/engine/FN_Aggr.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

OP_ExpressionsPtr FN_Aggr::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const QString source = QStringLiteral("FN_Aggr::Expand");
    const OP_ExpressionPtr call = desc->Data()->item(1);
    const OP_ExpressionsPtr args = call ? call->Arguments() : nullptr;
    // The measure is item 2 and the list item 3 of the call's arguments, so two written arguments
    // make a count of 3.
    if (!args || args->Count() != 3)
        rt::raise(17767, source, QStringLiteral("Function Aggr must have 2 arguments"));
    auto byList = std::dynamic_pointer_cast<OP_List>(args->item(3));
    if (!byList)
        rt::raise(17768, source, QStringLiteral("Argument 2 of function Aggr must be a list of variables"));
    const OP_ExpressionsPtr listed = byList->Arguments();
    for (const OP_ExpressionPtr& item : *listed) {
        auto v = std::dynamic_pointer_cast<OP_Variable>(item);
        if (!v)
            rt::raise(17771, source, QStringLiteral("Argument 2 of function Aggr must contain valid variables"));
        const QX_FieldPtr field = v->Field();
        if (!field)
            rt::raise(17769, source, QStringLiteral("Argument 2 of function Aggr must contain valid variables"));
        if (!field->IsEntity())
            rt::raise(17770, source, QStringLiteral("Argument 2 of function Aggr must contain entities only"));
    }

    // The total is taken without the listed variables: they leave the filter and the break-down.
    const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(desc));
    // The break-down is gathered in a new collection because names are removed from it below; the
    // enquiry's own break-down must stay whole.
    auto breakBy = OP_Expressions::create();
    breakBy->Append(desc->BreakBy(), true);
    if (fixed->Count() > 0 || breakBy->Count() > 0) {
        for (const OP_ExpressionPtr& item : *listed) {
            // The cast needs no test, since the loop above raised for every item that is not a
            // variable.
            const QString name = std::static_pointer_cast<OP_Variable>(item)->Name();
            fixed->Remove(name);
            breakBy->Remove(name);
        }
    }
    const OP_ExpressionPtr x = args->item(2);
    const OP_DescriptionPtr d =
        modOPLib::OP_FormDescription(modOPLib::OP_FormExpressions(x), fixed, breakBy, OP_Expressions::create());
    // Collected apart from Aggr, so that only the variables of this expansion are wrapped and not
    // those the caller already holds there.
    auto fetched = OP_Expressions::create();
    const OP_ExpressionsPtr out = modExpand::Expand1(d, fetched);

    for (const OP_ExpressionPtr& item : *fetched) {
        auto w = std::dynamic_pointer_cast<OP_Variable>(item);
        if (!w)
            continue;
        // The copy is taken before the formula is set; with w itself as the argument the formula
        // would contain itself.
        const OP_ExpressionPtr plain = w->Copy();
        w->setExpr(modExpand::FunctionItem(QStringLiteral("Aggr"), {plain, OP_List::create(listed->Copy())}));
        Aggr->AddFast(w);
    }
    const QString byCaptions = modOPLib::OP_GetCaptionM(listed);
    for (const OP_ExpressionPtr& item : *out) {
        // A measure captioned Sales over a list captioned City becomes "Aggr Sales by City".
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(item))
            v->setCaption(QStringLiteral("Aggr ") + modOPLib::OP_GetCaption(v) + QStringLiteral(" by ") + byCaptions);
    }
    return out;
}
