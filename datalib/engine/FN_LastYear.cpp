/*
 * Expands a call into prefixed variables that remember the plain variable in their formula, and
 * later answers enquiries for those variables. Both rule methods first turn the enquiry back into
 * one for the plain columns through ShiftFixedToLastYear and then hand it to the whole rule set.
 * Assessing leaves the periods alone and only renames the columns offered; translating moves the
 * periods back and wraps the answer so that its period columns read one year later. The link
 * between the two halves is the name prefix together with the formula that Expand sets.
 */
#include "datalib/engine/FN_LastYear.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"
#include <QStringList>

using namespace QX_RuleSupport;

namespace {

const QString kLastYear = QStringLiteral("LastYear");
// Expand and AssessQuery put this in front of a name and ShiftFixedToLastYear cuts it off by
// length, so they must share the one constant.
const QString kPrefix = QStringLiteral("LastYear_");

// Moves a constant back by amount; a blank value (the open end of a range) stays as it is.
void shiftConstant(const OP_ExpressionPtr& node, int amount)
{
    auto c = as<OP_Constant>(node);
    if (!c || blank(c->Value()) || c->Value().isObject())
        return;
    // If the subtraction fails, setValue is not reached and the constant keeps its value.
    rt::tryRun([&] { c->setValue(rt::subtract(c->Value(), rt::Variant(amount))); });
}

// Changes the constants in place and calls itself for list items, so a range within a list is
// moved too: with amount 1, the list 2020, 2022 to 2023 becomes 2019, 2021 to 2022. Other kinds of
// expression are left alone.
void shiftValues(const OP_ExpressionPtr& side, int amount)
{
    if (as<OP_Constant>(side)) {
        shiftConstant(side, amount);
    } else if (auto range = as<OP_Range>(side)) {
        shiftConstant(range->Low(), amount);
        shiftConstant(range->High(), amount);
    } else if (auto list = as<OP_List>(side)) {
        for (const OP_ExpressionsPtr items = list->Arguments(); const OP_ExpressionPtr& item : *items)
            shiftValues(item, amount);
    }
}

// The period columns and how far a row's value moves forward: Year by one, Month (a year-and-month
// number) by 100.
int periodStep(const QString& name)
{
    if (same(name, QStringLiteral("Year")))
        return 1;
    if (same(name, QStringLiteral("Month")))
        return 100;
    // Zero also serves the callers as the sign that a column is not a period.
    return 0;
}

}  // namespace

OP_ExpressionsPtr FN_LastYear::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const OP_ExpressionPtr call = desc->Data()->item(1);
    auto fetched = OP_Expressions::create();
    // The variables are gathered in a list of their own, not in Aggr, so that the renaming below
    // touches only those of this call and not what Aggr already holds.
    const OP_ExpressionsPtr out = modExpand::Expand1(modExpand::WithData(desc, modExpand::ArgumentsFrom(call, 2)), fetched);

    for (const OP_ExpressionPtr& item : *fetched) {
        auto w = std::dynamic_pointer_cast<OP_Variable>(item);
        if (!w)
            continue;
        // The copy must be taken before the renaming, or the formula would refer to the renamed
        // variable itself. Sales becomes LastYear_Sales with the formula LastYear(Sales), from
        // which the plain variable can be recovered.
        const OP_ExpressionPtr asItWas = w->Copy();
        w->setName(kPrefix + w->Name());
        w->setExpr(modExpand::FunctionItem(kLastYear, {asItWas}));
        Aggr->AddFast(w);
    }
    for (const OP_ExpressionPtr& item : *out) {
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(item))
            v->setCaption(QStringLiteral("LY ") + modOPLib::OP_GetCaption(v));
    }
    return out;
}

void FN_LastYear::ShiftFixedToLastYear(const OP_DescriptionPtr& desc, OP_DescriptionPtr& shifted, bool apply)
{
    // Cleared first, so an enquiry that is not for this rule leaves null, which both callers test
    // for.
    shifted.reset();
    if (!desc || desc->Data()->Count() == 0 || !isFunctionCall(formulaBehind(as<OP_Variable>(desc->Data()->item(1))), kLastYear))
        return;

    auto data = OP_Expressions::create();
    for (const OP_ExpressionsPtr items = desc->Data(); const OP_ExpressionPtr& item : *items) {
        auto v = as<OP_Variable>(item);
        // Items that are not LastYear calls are dropped here; AssessQuery sees the shortfall in
        // the count and lowers the quality for it.
        if (!v || !isFunctionCall(v->expr(), kLastYear))
            continue;
        auto plain = modOPLib::OP_FormVariable(v->Name().mid(kPrefix.size()));
        if (const QX_FieldPtr f = v->Field())
            plain->setField(f);
        plain->setDBName(v->DBName());
        plain->setFormat(v->Format());
        plain->setCaption(v->Caption());
        // Argument 2 is the plain variable that Expand stored; a formula of its own is restored,
        // otherwise the column is left without one.
        const auto inner = as<OP_Variable>(argument(v->expr(), 2));
        plain->setExpr(inner && inner->expr() ? inner->expr()->Copy() : nullptr);
        data->AddFast(plain);
    }

    // A copy, because shiftValues alters constants in place and the caller's enquiry must keep its
    // periods.
    const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(desc)->Copy());
    if (apply)
        for (const OP_ExpressionPtr& item : *fixed)
            if (const OP_VariablePtr v = fixedVariable(item))
                if (const int step = periodStep(v->Name()))
                    shiftValues(argument(item, 2), step);
    shifted = modOPLib::OP_FormDescription(data, fixed, desc->BreakBy(), desc->Sort());
}

void FN_LastYear::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                              std::int32_t& cost)
{
    quality = QX_CANNOT_DO;
    cost = 0;
    // Looks at the start of the data list's text to turn away other enquiries before any tracing
    // or planning.
    if (!desc || !desc->Data()->toString().left(kPrefix.size()).startsWith(kPrefix, Qt::CaseInsensitive))
        return;
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("FN_LastYear"), QStringLiteral("QX_IQueryRule_AssessQuery"),
                                            desc->toString());
    traceStep(tracer, QStringLiteral("Invoking PreparePlan"));
    OP_DescriptionPtr shifted;
    // Not shifted, so the enquiry is assessed with the periods the caller asked for.
    ShiftFixedToLastYear(desc, shifted, false);
    if (!shifted || shifted->Data()->Count() == 0)
        return;

    traceStep(tracer, QStringLiteral("QX_Rule.AssessQuery"));
    OP_DescriptionPtr out;
    wholeRuleSet(QStringLiteral("FN_LastYear::QX_IQueryRule_AssessQuery"))->AssessQuery(shifted, out, quality, cost);
    // Qualities below -99999 count as a refusal, as does a missing description.
    if (quality < -99999 || !out) {
        quality = QX_CANNOT_DO;
        return;
    }
    // Each data item this rule left out costs 1000: three items of which two are LastYear columns
    // lose 1000.
    quality -= 1000 * (desc->Data()->Count() - shifted->Data()->Count());

    auto data = OP_Expressions::create();
    // Repeats the naming and formula of Expand, so that the columns offered match the ones in the
    // enquiry rather than the plain ones the planner assessed.
    for (const OP_VariablePtr& w : plainVariables(shifted->Data())) {
        auto column = std::static_pointer_cast<OP_Variable>(w->Copy());
        column->setName(kPrefix + w->Name());
        column->setExpr(modExpand::FunctionItem(kLastYear, {w->Copy()}));
        data->AddFast(column);
    }
    descOut = copyWithData(out, data);
}

std::shared_ptr<DB_Object> FN_LastYear::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("FN_LastYear::QX_IQueryRule_TranslateQuery");
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("FN_LastYear"), QStringLiteral("QX_IQueryRule_TranslateQuery"),
                                            OP_Expression::textOf(desc));
    traceStep(tracer, QStringLiteral("Invoking PreparePlan"));
    OP_DescriptionPtr shifted;
    // Here the restrictions are really moved, since this enquiry fetches the rows.
    ShiftFixedToLastYear(desc, shifted, true);
    if (!shifted)
        return nullptr;
    traceStep(tracer, QStringLiteral("After PreparePlan"));
    DB_ObjectPtr T = wholeRuleSet(source)->TranslateQuery(shifted);
    if (!T)
        return nullptr;

    bool periods = false;
    for (const OP_VariablePtr& f : plainVariables(T->Fields()))
        periods = periods || periodStep(f->Name()) != 0;
    // Without a Year or Month column no row shows a period, so the answer can be returned as it
    // is.
    if (!periods)
        return T;

    // Every period column is shown one year later, so that each row stands for the period asked for.
    // (The rows were fetched for the periods one year earlier.)
    while (!std::dynamic_pointer_cast<DB_Table>(T) && !std::dynamic_pointer_cast<DB_View>(T)) {
        // The SELECT below names T after FROM, so T is converted until it is a table or a view.
        T = convertedAs(T, QStringLiteral("DB_View"), source);
        if (const auto app = QX_LibGlobals::QX_Application())
            app->CheckEvents();
    }
    auto query = DB_Query::create();
    QStringList select;
    for (const OP_VariablePtr& f : plainVariables(T->Fields())) {
        // A Year of 2023 is selected as 2024 and a Month of 202312 as 202412, under the column's
        // own name.
        const QString sql = modOPLib::OP_GetSQL(f);
        const QString name = blank(f->DBName()) ? f->Name() : dbName(f);
        const int step = periodStep(f->Name());
        if (step == 1)
            select << QStringLiteral("(") + sql + QStringLiteral(") + 1 As ") + name;
        else if (step == 100)
            select << QStringLiteral("(") + sql + QStringLiteral(")+100 As ") + name;
        else
            select << sql;
        query->Fields()->Add(f->Copy(), name);
    }
    query->setSql(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + T->Name());
    // The SQL refers to T by name only, so T is recorded among the objects the query uses.
    query->uses()->Add(T, T->Name());
    return query;
}
