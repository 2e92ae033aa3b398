/*
 * Turns an enquiry into variables to fetch and output expressions computed from them.
 * KGUI_ExpandDesc drives the work: ExpandDesc splits the enquiry into parts, exactly one part must
 * come back, and Expand1 walks its data items, returning the output while filling newData as a
 * side effect. Function calls are looked up by name in the list held by QX_LibGlobals and receive
 * the same newData, so a variable wanted twice is fetched once. CompleteBreakBy reuses both steps
 * to find the break-by variables that formulas need. Several steps change the description they are
 * given, so the order of calls matters.
 */
#include "datalib/engine/modExpand.h"
#include "datalib/engine/FN_Aggr.h"
#include "datalib/engine/FN_At.h"
#include "datalib/engine/FN_Hist.h"
#include "datalib/engine/FN_LFields.h"
#include "datalib/engine/FN_LastYear.h"
#include "datalib/engine/FN_Share.h"
#include "datalib/engine/FN_Share100.h"
#include "datalib/engine/FN_ShareOf.h"
#include "datalib/engine/FN_Sum.h"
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
#include "platform/runtime/RuntimeError.h"

namespace modExpand {

namespace {

// Gives null both for a null expression and for one of another type, so the chains of tests below
// need no separate null check.
template <class T>
std::shared_ptr<T> as(const OP_ExpressionPtr& ex)
{
    return std::dynamic_pointer_cast<T>(ex);
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Expansion recurses through formulas and nested enquiries; a formula that refers to itself would
// never end. The depth is bounded and exceeding it raises the runtime's "Out of stack space".
constexpr int kMaxDepth = 64;
// One counter serves ExpandDesc, Expand1 and CompleteBreakBy together, so recursion that passes
// from one to another is bounded as a whole.
int g_depth = 0;

class DepthGuard {
public:
    explicit DepthGuard(const char* source)
    {
        // The 65th nested guard raises the count to 65 and fails. A constructor that throws gets
        // no destructor call, so the count is put back to 64 by hand; the 64 outer guards then
        // bring it to 0 as the stack unwinds.
        if (++g_depth > kMaxDepth) {
            --g_depth;
            rt::raise(28, QLatin1String(source), QStringLiteral("Out of stack space"));
        }
    }
    ~DepthGuard() { --g_depth; }
    // A copied guard would lower the counter twice for a single increment.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// The dictionary field of a data variable; a variable outside the dictionary cannot be expanded.
QX_FieldPtr fieldOf(const OP_VariablePtr& v, const char* source)
{
    QX_FieldPtr field = v->Field();
    if (!field)
        rt::raise(rt::errObjectNotSet, QLatin1String(source),
                  QStringLiteral("Field ") + v->Name() + QStringLiteral(" is not in data dictionary"));
    return field;
}

// The variable of newData that stands for the same value as x (same name and no formula, or equal
// formulas), or nothing.
OP_VariablePtr findFetched(const OP_ExpressionsPtr& newData, const OP_VariablePtr& x)
{
    for (const OP_ExpressionPtr& item : *newData) {
        // newData can also hold nested descriptions, which Expand1 adds whole; the cast passes
        // over them.
        auto v = as<OP_Variable>(item);
        if (v && v->Equals(x))
            return v;
    }
    return nullptr;
}

std::shared_ptr<QX_IFunction> functionNamed(const QString& name)
{
    const rt::CollectionPtr list = QX_LibGlobals::OP_FunctionList();
    // A list that has not been set up is reported in the same way as a name that is not in it.
    // Testing the key first keeps error 12888 apart from the error for a known name without an
    // object.
    if (!list || !list->Exists(name))
        rt::raise(12888, QStringLiteral("modExpand::Expand1"), QStringLiteral("Unknown function ") + name);
    const rt::Variant entry = list->Item(rt::Variant(name));
    auto function = entry.isObject() ? std::dynamic_pointer_cast<QX_IFunction>(entry.toObject()) : nullptr;
    // "Form" is a known name without a function object: a form call has no expansion.
    if (!function)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modExpand::Expand1"),
                  QStringLiteral("Function ") + name + QStringLiteral(" cannot be used as a data item"));
    return function;
}

void installExpansion()
{
    modOPLib::setExpandDesc([](const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputList,
                               OP_ExpressionsPtr& breakByVars, OP_DescriptionPtr& expanded) {
        KGUI_ExpandDesc(desc, outputList, breakByVars, expanded);
    });
}

// The operation library's column and totals services reach the expansion as soon as the library is
// loaded.
const bool g_installed = (installExpansion(), true);

}  // namespace

// ---- Function list -----------------------------------------------------------------------------------

void RegisterFunction(const std::shared_ptr<QX_IFunction>& f)
{
    // The list stores rt::Object values, so the interface pointer is cast across to that base;
    // functionNamed makes the opposite cast when it reads the entry.
    auto obj = std::dynamic_pointer_cast<rt::Object>(f);
    if (!f || !obj)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modExpand::RegisterFunction"));
    rt::CollectionPtr list = QX_LibGlobals::OP_FunctionList();
    // Without a list from InitGlobals the first registration makes one, with the same lenient
    // policy as NewFunctionList.
    if (!list) {
        list = rt::Collection::create(rt::Collection::Policy::Lenient);
        QX_LibGlobals::setOP_FunctionList(list);
    }
    list->Add(rt::Variant(obj), f->Name());
}

rt::CollectionPtr NewFunctionList()
{
    (void)g_installed;
    // Installing again covers a call that arrives from another file's static initialiser before
    // g_installed has been set; the repeat just sets the same forwarder.
    installExpansion();
    auto list = rt::Collection::create(rt::Collection::Policy::Lenient);
    const std::shared_ptr<QX_IFunction> functions[] = {
        std::make_shared<FN_Aggr>(),     std::make_shared<FN_LastYear>(), std::make_shared<FN_At>(),
        std::make_shared<FN_Share>(),    std::make_shared<FN_Share100>(), std::make_shared<FN_ShareOf>(),
        std::make_shared<FN_Sum>(),      std::make_shared<FN_LFields>(),  std::make_shared<FN_Hist>(),
    };
    for (const auto& f : functions)
        list->Add(rt::Variant(std::dynamic_pointer_cast<rt::Object>(f)), f->Name());
    // The key exists but holds no object, so functionNamed gets past its "Unknown function" test
    // and raises the "cannot be used as a data item" error instead.
    list->Add(rt::Variant::nothing(), QStringLiteral("Form"));
    return list;
}

// ---- Helpers -----------------------------------------------------------------------------------------

OP_OperationPtr FunctionItem(const QString& name, std::initializer_list<OP_ExpressionPtr> args)
{
    // The name takes argument position 1, so the first real argument is item 2. Code that reads a
    // call's arguments has to start there, as the "Details" branch of ExpandDesc does.
    auto op = OP_Operation::create(OP_Function);
    op->Arguments()->AddFast(modOPLib::OP_FormVariable(name));
    for (const OP_ExpressionPtr& a : args)
        op->Arguments()->AddFast(a);
    return op;
}

OP_DescriptionPtr WithData(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& data)
{
    // The other clauses are desc's own nodes: reading them from the new description does not change
    // desc when a clause is absent.
    return OP_Description::create(OP_List::create(data), desc->position(OP_Description::FixedPos),
                                  desc->position(OP_Description::BreakByPos), desc->position(OP_Description::SortPos));
}

OP_ExpressionsPtr FixedOf(const OP_DescriptionPtr& desc) { return ClauseOf(desc, OP_Description::FixedPos); }

// An absent clause gives a new empty collection and a single node gives a new collection of one,
// but a list gives its own Arguments(). A caller that wants to add items without touching desc
// copies the result first, as split does with the fixed clause.
OP_ExpressionsPtr ClauseOf(const OP_DescriptionPtr& desc, int position)
{
    const OP_ExpressionPtr node = desc ? desc->position(position) : nullptr;
    if (!node)
        return OP_Expressions::create();
    if (auto list = as<OP_List>(node))
        return list->Arguments();
    auto single = OP_Expressions::create();
    single->AddFast(node);
    return single;
}

OP_ExpressionsPtr ArgumentsFrom(const OP_ExpressionPtr& call, int from)
{
    auto items = OP_Expressions::create();
    const OP_ExpressionsPtr args = call ? call->Arguments() : nullptr;
    if (!args)
        return items;
    // Positions are 1-based and Count() is included. A start beyond the last argument leaves the
    // result empty.
    for (int i = from; i <= args->Count(); ++i)
        items->AddFast(args->item(i));
    return items;
}

// ---- Splitting ---------------------------------------------------------------------------------------

OP_DescriptionsPtr ExpandDesc(const OP_DescriptionPtr& desc)
{
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modExpand::ExpandDesc"));
    DepthGuard guard("ExpandDesc");
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("KGUI_Functions"), QStringLiteral("ExpandDesc"),
                                            QX_LibGlobals::QX_Application() ? desc->toString() : QString());
    auto parts = OP_Descriptions::create();
    auto pending = OP_Expressions::create();

    // Closes the run of ordinary items collected so far as one part with desc's other clauses. An
    // empty run adds nothing, so an enquiry item at the start, or two in a row, leaves no blank
    // part. The new pending collection keeps later items out of the part just finished.
    auto flush = [&] {
        if (pending->Count() == 0)
            return;
        auto part = std::static_pointer_cast<OP_Description>(desc->Copy());
        part->setData(pending);
        parts->Add(part);
        pending = OP_Expressions::create();
    };
    // Flushing first keeps the parts in item order: for data A, F, B, where F's formula is an
    // enquiry, the result is a part with A, then the parts of F, then a part with B.
    auto split = [&](const OP_DescriptionPtr& sub) {
        flush();
        // sub can be the formula held by a dictionary field, so the clauses are merged into a copy
        // and the field's definition stays as it is.
        auto s = std::static_pointer_cast<OP_Description>(sub->Copy());
        auto fixed = FixedOf(desc)->Copy();
        fixed->Append(s->Fixed(), false);
        s->setFixed(fixed);
        auto breakBy = desc->BreakBy()->Copy();
        breakBy->Append(s->BreakBy(), false);
        s->setBreakBy(breakBy);
        // The sort the enquiry asks for holds for the part too (a detail list sorted by its date).
        if (s->Sort()->Count() == 0 && desc->Sort()->Count() > 0)
            s->setSort(desc->Sort()->Copy());
        // The merged enquiry may itself contain enquiry items, so it is split again; a formula
        // that leads back to itself ends at the depth guard.
        parts->Append(ExpandDesc(s), false);
    };

    const QVector<OP_ExpressionPtr> items = desc->Data()->items();
    for (const OP_ExpressionPtr& item : items) {
        if (auto nested = as<OP_Description>(item)) {
            // A description written directly as a data item stays one item, represented by the
            // first part of its own expansion, and Expand1 opens it later. Its clauses are not
            // merged with those of desc, unlike those of an enquiry formula.
            const OP_DescriptionsPtr inner = ExpandDesc(nested);
            if (inner->Count() == 0)
                rt::raise(rt::errSubscript, QStringLiteral("modExpand::ExpandDesc"),
                          QStringLiteral("A nested enquiry has no data items"));
            pending->AddFast(inner->item(1));
        } else if (auto v = as<OP_Variable>(item)) {
            // A formula that is not a description leaves the variable among the ordinary items;
            // Expand1 works out such formulas.
            auto formula = as<OP_Description>(fieldOf(v, "ExpandDesc")->formula());
            if (formula)
                split(formula);
            else
                pending->AddFast(item);
        } else if (same(modOPLib::OP_FunctionName(item), QStringLiteral("Details"))) {
            // Argument 1 is the function name, so item 2 is the entity. It becomes the break-by
            // variable and also stays the first data item: Details(Customer, City) gives data
            // Customer, City broken down by Customer. KGUI_ExpandDesc later drops the repeated
            // entity column.
            const OP_ExpressionPtr entity = item->Arguments()->item(2);
            auto breakBy = OP_Expressions::create();
            if (entity)
                breakBy->Add(entity->Copy(), entity->toString());
            split(OP_Description::create(OP_List::create(ArgumentsFrom(item, 2)), OP_List::create(),
                                         OP_List::create(breakBy), OP_List::create()));
        } else {
            pending->AddFast(item);
        }
    }
    flush();
    return parts;
}

// ---- Expansion of data items ---------------------------------------------------------------------------

OP_ExpressionsPtr Expand1(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& newData)
{
    if (!desc || !newData)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modExpand::Expand1"));
    DepthGuard guard("Expand1");
    auto out = OP_Expressions::create();
    // The items are held in a separate vector, so the walk does not depend on what expanding an
    // item does to the collection.
    const QVector<OP_ExpressionPtr> items = desc->Data()->items();
    for (const OP_ExpressionPtr& x : items) {
        if (auto nested = as<OP_Description>(x)) {
            // The nested enquiry's break-by items come before its data in the output. Its
            // variables go to a collection of its own, which replaces its data, and the changed
            // description itself is added to newData as one thing to fetch.
            out->Append(nested->BreakBy(), false);
            auto fresh = OP_Expressions::create();
            out->Append(Expand1(nested, fresh), false);
            nested->setData(fresh);
            newData->AddFast(nested);
        } else if (auto list = as<OP_List>(x)) {
            // A list is flattened into the output, and passing the same newData lets its items
            // share variables with the rest of the enquiry.
            out->Append(Expand1(WithData(desc, list->Arguments()), newData), false);
        } else if (as<OP_Constant>(x)) {
            // A constant goes to the output alone, since nothing has to be fetched for it.
            out->AddFast(x);
        } else if (auto op = as<OP_Operation>(x)) {
            if (op->Operator() == OP_Function) {
                // The function object receives the call as data together with desc's other clauses
                // and adds what it needs to the shared newData; the items it returns take the
                // place of the call.
                const auto function = functionNamed(op->FunctionName());
                out->Append(function->Expand(WithData(desc, modOPLib::OP_FormExpressions(op)), newData), false);
            } else {
                // A new operation is built over the expanded operands. For Sales / Qty, both plain
                // fields, newData gains Sales and Qty while the output gains the single item Sales
                // / Qty.
                auto args = Expand1(WithData(desc, op->Arguments()), newData);
                out->AddFast(OP_Operation::create(op->Operator(), args));
            }
        } else if (auto v = as<OP_Variable>(x)) {
            const OP_ExpressionPtr formula = fieldOf(v, "Expand1")->formula();
            if (!formula) {
                // The output takes the variable object already in newData instead of an equal one.
                // The column name assigned later through newData then belongs to the output item
                // too, which the DBName test in KGUI_ExpandDesc relies on.
                OP_VariablePtr used = findFetched(newData, v);
                if (!used) {
                    used = v;
                    newData->AddFast(v);
                }
                out->AddFast(used);
                continue;
            }
            auto expanded = Expand1(WithData(desc, modOPLib::OP_FormExpressions(formula)), newData);
            // With Margin defined as Sales - Cost, newData gains Sales and Cost, and the output
            // keeps Margin carrying the expression Sales - Cost. A formula that yields several
            // items has no single expression to attach, so those items replace the variable.
            if (expanded->Count() == 1) {
                v->setExpr(expanded->item(1));
                out->AddFast(v);
            } else {
                out->Append(expanded, false);
            }
        }
        // Parameters and ranges give no column.
    }
    return out;
}

// ---- The engine's entry -----------------------------------------------------------------------------

void KGUI_ExpandDesc(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputList, OP_ExpressionsPtr& breakByVars,
                     OP_DescriptionPtr& expanded)
{
    const QString source = QStringLiteral("KGUI_ExpandDesc");
    if (!desc)
        rt::raise(rt::errObjectNotSet, source);
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("KGUI_Functions"), QStringLiteral("KGUI_ExpandDesc"));

    const OP_DescriptionsPtr parts = ExpandDesc(desc);
    if (parts->Count() == 0)
        rt::raise(rt::errSubscript, source, QStringLiteral("The enquiry has no data items"));
    if (parts->Count() > 1)
        rt::raise(11510, source, QStringLiteral("Implementation restriction: OP_Description is too complex"));
    const OP_DescriptionPtr d = parts->item(1);

    // The break-by variables must go in first: result columns start with them, and the duplicate
    // test below compares against item 1.
    auto output = OP_Expressions::create();
    modOPLib::OP_GetListOfVariablesM(d->BreakBy(), output, true, false);
    auto newData = OP_Expressions::create();
    output->Append(Expand1(d, newData), false);
    // Expand1 reads the old data items, so the replacement has to wait until it has returned.
    // Column names are assigned after that, because they belong to the variables now in the data
    // clause.
    d->setData(newData);
    modOPLib::OP_AssignFieldNames(d);
    expanded = d;

    // An entity that is both the first break-by variable and a data item is shown once.
    if (output->Count() > 0) {
        const QString first = OP_Expression::textOf(output->item(1));
        // Going from the end down to 2 keeps unvisited positions stable when an item is removed,
        // and item 1 always stays. Customer, Customer, Sales becomes Customer, Sales, provided
        // that Customer is an entity field.
        for (int i = output->Count(); i >= 2; --i) {
            auto v = as<OP_Variable>(output->item(i));
            const QX_FieldPtr field = v ? v->Field() : nullptr;
            if (field && field->IsEntity() && same(v->toString(), first))
                output->Remove(i);
        }
    }
    outputList = output->Copy();

    auto vars = OP_Expressions::create();
    modOPLib::OP_GetListOfVariablesM(outputList, vars, true, false);
    for (const OP_ExpressionPtr& item : *vars) {
        auto v = as<OP_Variable>(item);
        // A variable with an expression is computed from others and needs no column of its own.
        // When this raises, expanded and outputList have already been assigned but breakByVars has
        // not.
        if (v && OP_Values::isBlank(v->DBName()) && !v->expr())
            rt::raise(10202, source, QStringLiteral("DB_Name not set for variable ") + v->Name());
    }

    // The break-by variables are handed out as copies keyed by their text, so a caller that
    // changes them leaves the planned description alone.
    breakByVars = OP_Expressions::create();
    auto byVars = OP_Expressions::create();
    modOPLib::OP_GetListOfVariablesM(expanded->BreakBy(), byVars, true, false);
    for (const OP_ExpressionPtr& item : *byVars)
        breakByVars->Add(item->Copy(), item->toString());
}

// ---- Completing the break-by list -------------------------------------------------------------------

void CompleteBreakBy(const OP_DescriptionPtr& desc)
{
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modExpand::CompleteBreakBy"));
    DepthGuard guard("CompleteBreakBy");
    // This is desc's own list, and additions to it are the function's whole result. Variables
    // added for one data item are therefore seen when the next one is handled.
    const OP_ExpressionsPtr breakBy = desc->BreakBy();
    auto inBreakBy = [&](const OP_ExpressionsPtr& list, const QString& name) {
        for (const OP_ExpressionPtr& item : *list) {
            auto v = as<OP_Variable>(item);
            if (v && same(v->Name(), name))
                return true;
        }
        return false;
    };

    const QVector<OP_ExpressionPtr> items = desc->Data()->items();
    for (const OP_ExpressionPtr& x : items) {
        auto v = as<OP_Variable>(x);
        // A computed item has no field break-down of its own to read, so its formula is made into
        // an enquiry with the same clauses and the needs of that enquiry are worked out.
        if (!v || v->expr()) {
            const OP_ExpressionPtr f = v ? v->expr() : x;
            const OP_DescriptionPtr formed =
                modOPLib::OP_FormDescription(modOPLib::OP_FormExpressions(f), FixedOf(desc), breakBy, desc->Sort());
            const OP_DescriptionsPtr parts = ExpandDesc(formed);
            if (parts->Count() == 0)
                continue;
            const OP_DescriptionPtr part = parts->item(1);
            auto fresh = OP_Expressions::create();
            // The returned output items are dropped on purpose: only the variables to fetch,
            // collected in fresh, decide which break-downs are needed.
            Expand1(part, fresh);
            part->setData(fresh);
            // An expansion with the same text as desc would lead the recursion below back to the
            // same enquiry, so it is skipped, as is one that fetches nothing.
            if (same(part->toString(), desc->toString()) || fresh->Count() == 0)
                continue;
            const OP_DescriptionPtr normalised = modOPLib::NormaliseDescription(modOPLib::OP_ExpandDesc2(part));
            auto completed = std::static_pointer_cast<OP_Description>(normalised->Copy());
            // The recursion works on a copy so that normalised still shows the list as it was.
            // Comparing the two isolates what was added: if normalised has Region and completed
            // has Region and Month, only Month is a candidate for breakBy.
            CompleteBreakBy(completed);
            const OP_ExpressionsPtr completedBy = completed->BreakBy();
            for (const OP_ExpressionPtr& item : *completedBy) {
                auto b = as<OP_Variable>(item);
                if (b && !inBreakBy(normalised->BreakBy(), b->Name()) && !inBreakBy(breakBy, b->Name()))
                    breakBy->Add(b->Copy(), b->Name());
            }
            continue;
        }
        // Field() is read directly instead of through fieldOf, so a variable outside the
        // dictionary is passed over here and raises no error.
        const QX_FieldPtr field = v->Field();
        if (!field || !field->BreakBy())
            continue;
        const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(FixedOf(desc));
        for (const OP_ExpressionPtr& item : *field->BreakBy()) {
            auto w = as<OP_Variable>(item);
            if (!w || inBreakBy(breakBy, w->Name()))
                continue;
            // A variable the filter holds to one value needs no break-down.
            const rt::Variant sole = modOPLib::OP_GetSoleValueFromFixed(fixed->item(w->Name()));
            // A blank sole value means the filter does not pin the variable down. With a default
            // break-down of Year and Month and a filter on one year, Year is skipped and Month is
            // added.
            if (!OP_Values::isBlank(sole))
                continue;
            // w belongs to the dictionary field's default list, so desc receives a copy.
            breakBy->Add(w->Copy(), w->Name());
        }
    }
}

}  // namespace modExpand
