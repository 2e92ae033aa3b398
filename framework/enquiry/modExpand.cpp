/*
 * Turns one enquiry description into the variables to fetch and the items to show, in two passes.
 * The first pass cuts the description wherever a data item is an enquiry of its own and hands the
 * outer conditions and break-by down to it. The second walks the data items of a single simple
 * part recursively. One data list is passed down through every level and gathers the plain
 * variables, while each level returns its own output items. Splitting has to come first, because
 * the second pass yields nothing for a nested description.
 */
#include "framework/enquiry/modExpand.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IFunction.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Descriptions.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"

namespace Orvo2::modExpand {

// Helpers of this module; named, not file-local, so they cannot collide with other sources of the library.
namespace expandDetail {

// The function name is compared without regard to case, so "DETAILS" and "details" count as the
// same call.
bool isDetailsCall(const OP_ExpressionPtr& item)
{
    return modOPLib::OP_FunctionName(item).compare(QStringLiteral("Details"), Qt::CaseInsensitive) == 0;
}

// The items of a clause without giving desc an empty clause where it has none.
OP_ExpressionsPtr clauseItems(const OP_DescriptionPtr& desc, int position)
{
    const OP_ExpressionPtr node = desc ? desc->position(position) : nullptr;
    if (!node)
        return OP_Expressions::create();
    // A clause may hold a list or one bare expression; a bare one is wrapped below, so that
    // callers can always loop over items.
    if (auto list = std::dynamic_pointer_cast<OP_List>(node))
        return list->Arguments();
    auto single = OP_Expressions::create();
    single->AddFast(node);
    return single;
}

// The arguments of a call from position from on (1-based; argument 1 names the function).
OP_ExpressionsPtr callArguments(const OP_ExpressionPtr& call, int from)
{
    // The arguments are copied, so the new list can go into another description while the call
    // keeps its own. A null call, or one with fewer than from arguments, gives an empty list.
    auto items = OP_Expressions::create();
    const OP_ExpressionsPtr args = call ? call->Arguments() : nullptr;
    if (args)
        for (int i = from; i <= args->Count(); ++i)
            items->AddFast(args->item(i)->Copy());
    return items;
}

// A description whose data are the given items and whose other clauses are desc's own.
OP_DescriptionPtr withData(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& data)
{
    // The clauses are read through position, so one that is absent is passed on as null.
    return OP_Description::create(OP_List::create(data), desc->position(OP_Description::FixedPos),
                                  desc->position(OP_Description::BreakByPos), desc->position(OP_Description::SortPos));
}

OP_ExpressionsPtr single(const OP_ExpressionPtr& item)
{
    auto items = OP_Expressions::create();
    items->AddFast(item);
    return items;
}

QString traceText(const OP_DescriptionPtr& desc) { return desc ? desc->toString() : QString(); }

}  // namespace expandDetail

using namespace expandDetail;

void KGUI_ExpandDesc(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputList, OP_ExpressionsPtr& /*breakByVars*/,
                     OP_DescriptionPtr& expanded)
{
    const QString source = QStringLiteral("KGUI_ExpandDesc");
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("KGUI_Functions"), source, traceText(desc));
    if (!desc)
        rt::raise(rt::errObjectNotSet, source);

    const OP_DescriptionsPtr parts = ExpandDesc(desc);
    // ExpandDesc returns at least one part even for a description without data, so item 1 exists
    // once this test has passed.
    if (parts->Count() > 1)
        rt::raise(11510, source, QStringLiteral("Implementation restriction: OP_Description is too complex"));
    const OP_DescriptionPtr d = parts->item(1);

    auto output = OP_Expressions::create();
    // Break-by variables go in first and therefore lead the output, ahead of the expanded data
    // items.
    modOPLib::OP_GetListOfVariablesM(clauseItems(d, OP_Description::BreakByPos), output, true, false);
    auto data = OP_Expressions::create();
    // Expand1 reads the data clause of d, so it has to run before setData replaces that clause
    // with the plain variables it gathered.
    output->Append(Expand1(d, data), false);
    d->setData(data);
    expanded = d;
    modOPLib::OP_AssignFieldNames(d);

    // The copy is taken only after the column names have been assigned; the check below runs on
    // this copy. A variable that carries an expression passes without a name, since it is worked
    // out from other columns.
    outputList = output->Copy();
    auto vars = OP_Expressions::create();
    modOPLib::OP_GetListOfVariablesM(outputList, vars, true, false);
    for (const OP_ExpressionPtr& item : *vars) {
        auto v = std::dynamic_pointer_cast<OP_Variable>(item);
        if (v && OP_Values::isBlank(v->DBName()) && !v->expr())
            rt::raise(10202, source, QStringLiteral("DB_Name not set for variable ") + v->Name());
    }
}

OP_DescriptionsPtr ExpandDesc(const OP_DescriptionPtr& desc)
{
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("KGUI_Functions"), QStringLiteral("ExpandDesc"), traceText(desc));
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ExpandDesc"));
    // Example: the data items a, Details(x, b), c give three parts in this order: a alone, b
    // broken down by x, and c alone. KGUI_ExpandDesc would refuse such a description.
    auto parts = OP_Descriptions::create();
    auto pending = OP_Expressions::create();

    auto flush = [&] {
        auto part = std::static_pointer_cast<OP_Description>(desc->Copy());
        part->setData(pending);
        parts->Add(part);
        // A new list is started instead of emptying the old one, which the part just added may
        // still hold.
        pending = OP_Expressions::create();
    };
    auto split = [&](const OP_DescriptionPtr& sub) {
        // Plain items collected so far become a part before the nested one, which keeps the parts
        // in the order of the data items.
        if (pending->Count() > 0)
            flush();
        // The nested description may be the formula stored on a field, so the merged clauses are
        // set on a copy. Outer conditions and break-by come before its own, while its sort stays
        // as it is and the outer sort is not added.
        auto s = std::static_pointer_cast<OP_Description>(sub->Copy());
        auto fixed = clauseItems(desc, OP_Description::FixedPos)->Copy();
        fixed->Append(clauseItems(s, OP_Description::FixedPos), false);
        s->setFixed(fixed);
        auto breakBy = clauseItems(desc, OP_Description::BreakByPos)->Copy();
        breakBy->Append(clauseItems(s, OP_Description::BreakByPos), false);
        s->setBreakBy(breakBy);
        // The merged part is split again, since its data may hold further enquiries; these then
        // inherit the clauses merged at this level.
        parts->Append(ExpandDesc(s), false);
    };

    const OP_ExpressionsPtr data = clauseItems(desc, OP_Description::DataPos);
    for (const OP_ExpressionPtr& item : data->items()) {
        if (auto nested = std::dynamic_pointer_cast<OP_Description>(item)) {
            split(nested);
            continue;
        }
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(item)) {
            const QX_FieldPtr field = v->Field();
            // Only a formula that is a whole description splits here. A variable with any other
            // formula stays among the plain items and is resolved by Expand1.
            if (auto formula = field ? std::dynamic_pointer_cast<OP_Description>(field->formula()) : nullptr) {
                split(formula);
                continue;
            }
        } else if (isDetailsCall(item)) {
            const OP_ExpressionsPtr args = item->Arguments();
            auto breakBy = OP_Expressions::create();
            if (args && args->Count() >= 2)
                breakBy->AddFast(args->item(2)->Copy());
            // Argument 2 of the call becomes the break-by and the arguments from 3 on become the
            // data. With fewer than two arguments the break-by is empty.
            split(OP_Description::create(OP_List::create(callArguments(item, 3)), OP_List::create(),
                                         OP_List::create(breakBy), OP_List::create()));
            continue;
        }
        pending->AddFast(item);
    }
    // The last plain items; a description without data items stays one (empty) description.
    if (pending->Count() > 0 || parts->Count() == 0)
        flush();
    return parts;
}

OP_ExpressionsPtr Expand1(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& data)
{
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("modExpand"), QStringLiteral("Expand1"), traceText(desc));
    if (!desc || !data)
        rt::raise(rt::errObjectNotSet, QStringLiteral("Expand1"));
    auto out = OP_Expressions::create();
    for (const OP_ExpressionPtr& x : clauseItems(desc, OP_Description::DataPos)->items()) {
        if (auto list = std::dynamic_pointer_cast<OP_List>(x)) {
            out->Append(Expand1(withData(desc, list->Arguments()), data), false);
        } else if (auto v = std::dynamic_pointer_cast<OP_Variable>(x)) {
            const QX_FieldPtr field = v->Field();
            const OP_ExpressionPtr formula = field ? field->formula() : nullptr;
            if (!formula) {
                out->AddFast(v);
                data->AddFast(v);
                continue;
            }
            // The formula is expanded as a copy, because setExpr further down changes variables in
            // place and would otherwise alter the field's own formula.
            const OP_ExpressionsPtr items = Expand1(withData(desc, single(formula->Copy())), data);
            // A formula that comes to one item keeps the variable as the output and hangs the
            // result on it: for a / b the output is v with that expression, and a and b go to
            // data. With several items, or none, those items take the place of v.
            if (items->Count() == 1) {
                v->setExpr(items->item(1));
                out->AddFast(v);
            } else {
                out->Append(items, false);
            }
        } else if (std::dynamic_pointer_cast<OP_Constant>(x)) {
            // A constant is shown but needs no column, so it is not added to data.
            out->AddFast(x);
        } else if (auto op = std::dynamic_pointer_cast<OP_Operation>(x)) {
            if (op->Operator() == OP_Function) {
                const QString name = op->FunctionName();
                const rt::CollectionPtr functions = QX_LibGlobals::OP_FunctionList();
                if (!functions || !functions->Exists(name))
                    rt::raise(12888, QStringLiteral("Expand1"), QStringLiteral("Unknown function ") + name);
                const rt::Variant entry = functions->Item(rt::Variant(name));
                const auto function =
                    entry.isObject() ? std::dynamic_pointer_cast<QX_IFunction>(entry.toObject()) : nullptr;
                if (!function)
                    rt::raise(rt::errObjectNotSet, QStringLiteral("Expand1"));
                // The function receives the call as the only data item together with the other
                // clauses, and the shared data list, to which it can add the variables it needs.
                out->Append(function->Expand(withData(desc, single(op)), data), false);
            } else {
                const OP_ExpressionsPtr args = Expand1(withData(desc, op->Arguments()), data);
                // The operation is rebuilt on its expanded operands: a - b stays one output item,
                // while a and b are added to data as separate variables.
                out->AddFast(OP_Operation::create(op->Operator(), args));
            }
        }
        // Anything else (parameters, ranges, nested descriptions) gives no output item.
    }
    return out;
}

QString GetDetailsEntity(const OP_DescriptionPtr& desc)
{
    if (!desc || !desc->position(OP_Description::DataPos))
        return QString();
    const OP_ExpressionsPtr data = clauseItems(desc, OP_Description::DataPos);
    // The call must be the only data item; a "Details" call beside other items gives an empty
    // text.
    if (data->Count() != 1 || !isDetailsCall(data->item(1)))
        return QString();
    const OP_ExpressionsPtr args = data->item(1)->Arguments();
    return args && args->Count() >= 2 ? args->item(2)->toString() : QString();
}

}  // namespace Orvo2::modExpand
