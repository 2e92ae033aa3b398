/*
 * Counts how many values of an entity share each value of a measure. Expand checks a Hist call and
 * builds an enquiry with a Hist variable as its last data item and the class as an extra
 * break-down. AssessQuery and TranslateQuery answer enquiries of that form: both use
 * RewriteHistVariables to get an ordinary enquiry for the measure by entity, which the planner
 * assesses or delivers as a view. TranslateQuery then groups that view by the measure and counts
 * its rows. The stages recognise each other's work by the last place of Hist and by the class
 * name.
 */
#include "datalib/engine/FN_Hist.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"
#include <QStringList>

using namespace QX_RuleSupport;

namespace {

const QString kHist = QStringLiteral("Hist");

// The Hist column of an enquiry: its last data item, a variable named "Hist" over a Hist call.
OP_VariablePtr histColumn(const OP_DescriptionPtr& desc)
{
    if (!desc || desc->Data()->Count() == 0)
        return nullptr;
    // Items count from 1, so Count() is the last place, where Expand puts the variable. A Hist
    // anywhere else is not found and the rule declines the enquiry.
    auto v = as<OP_Variable>(desc->Data()->item(desc->Data()->Count()));
    return v && same(v->Name(), kHist) && isFunctionCall(v->expr(), kHist) ? v : nullptr;
}

// The name of the class variable of the histogram over e.
QString classVariableName(const OP_ExpressionPtr& call)
{
    // An entity named City gives "City_class"; an argument 2 that is not a variable gives an empty
    // name.
    auto e = as<OP_Variable>(argument(call, 2));
    return e ? e->Name() + QStringLiteral("_class") : QString();
}

// The class variable of the histogram over e, as the expansion makes it, under its own column name.
OP_VariablePtr classVariable(const OP_ExpressionPtr& call)
{
    // Argument 2 must be a variable, as e is used untested below. Expand checks this itself, and
    // TranslateQuery gets here only after a successful rewrite, which requires it.
    auto e = as<OP_Variable>(argument(call, 2));
    auto field = QX_Field::create();
    field->setCaption(modOPLib::OP_GetCaption(e) + QStringLiteral(" Class"));
    field->setName(classVariableName(call));
    field->setAggrMethod(QStringLiteral("NONE"));
    field->setDataType(4);
    field->setVisible(true);
    field->setIsEntity(true);
    field->setRangeAble(true);
    auto v = OP_Variable::create(field->Name());
    v->setField(field);
    v->setCaption(field->Caption());
    v->setDBName(rt::Variant(field->Name()));
    return v;
}

// The function that totals a further data item when rows of the view are merged into one class. "
// avg " gives AVG, an empty method gives SUM, and any other, such as NONE, gives MIN, because a
// column outside GROUP BY needs some aggregate.
QString totalOf(const OP_VariablePtr& v)
{
    const QString method = v->AggrMethod().trimmed().toUpper();
    if (method == QLatin1String("SUM") || method == QLatin1String("AVG") || method == QLatin1String("MAX") ||
        method == QLatin1String("MIN"))
        return method;
    return method.isEmpty() ? QStringLiteral("SUM") : QStringLiteral("MIN");
}

}  // namespace

// For Hist over City of Sales with Profit as a further argument, the data becomes Profit, Hist and
// the break-down gains City_class.
OP_ExpressionsPtr FN_Hist::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const QString source = QStringLiteral("FN_Hist::Expand");
    const QString entityText = QStringLiteral("Argument 2 of Hist function must an entity name");
    const OP_ExpressionPtr call = desc->Data()->item(1);
    const OP_ExpressionsPtr args = call ? call->Arguments() : nullptr;
    if (!args || args->Count() < 3)
        rt::raise(17901, source, QStringLiteral("Hist function must have at least 2 arguments"));
    auto e = std::dynamic_pointer_cast<OP_Variable>(args->item(2));
    if (!e)
        rt::raise(17901, source, entityText);
    const QX_FieldPtr entity = e->Field();
    if (!entity || !entity->IsEntity())
        rt::raise(17902, source, entityText);
    const OP_ExpressionPtr x = args->item(3);

    // The class of x is an extra break-down of the histogram.
    const OP_VariablePtr classVar = classVariable(call);
    // The variable placed in the enquiry carries no column name. The one shown at the end is made
    // anew and keeps its own.
    classVar->setDBName(rt::Variant());

    OP_ExpressionsPtr breakBy = desc->BreakBy();
    bool present = false;
    const OP_ExpressionsPtr constraints = desc->Constraints();
    // All constraints are searched, not just the break-down, so the class is not added when it is
    // already among them.
    for (const OP_ExpressionPtr& c : *constraints)
        present = present || same(OP_Expression::textOf(c), classVar->Name());
    if (!present) {
        // Copied before the class is added, so the caller's enquiry keeps its own break-down.
        breakBy = desc->BreakBy()->Copy();
        breakBy->Add(classVar, classVar->Name());
    }

    // The call's items after the entity (2) and the measure (3) are ordinary data items. Hist must
    // be added after them, since histColumn looks at the last place only.
    auto data = modExpand::ArgumentsFrom(call, 4);
    auto hist = OP_Variable::create(QStringLiteral("Hist"));
    hist->setField(QX_Field::create());
    hist->setExpr(modExpand::FunctionItem(QStringLiteral("Hist"), {e->Copy(), x ? x->Copy() : nullptr}));
    data->AddFast(hist);

    auto d = modExpand::WithData(desc, data);
    d->setBreakBy(breakBy);
    const OP_ExpressionsPtr outputs = modExpand::Expand1(d, Aggr);

    // The rule always delivers the class as a column of its own (under the class variable's name), so
    // it is shown first, unless the enquiry's own break-down already lists it.
    bool listed = false;
    for (const OP_ExpressionsPtr items = desc->BreakBy(); const OP_ExpressionPtr& b : *items)
        listed = listed || same(OP_Expression::textOf(b), classVar->Name());
    if (listed)
        return outputs;
    auto shown = OP_Expressions::create();
    shown->AddFast(classVariable(call));
    shown->Append(outputs, false);
    return shown;
}

// Turns the histogram enquiry into the one it is counted from: Profit, Hist by Year and City_class
// becomes Sales, Profit by Year and City. When there is no Hist column, entity variable or
// measure, rewritten stays empty, which both callers take as a refusal.
void FN_Hist::RewriteHistVariables(const OP_DescriptionPtr& desc, OP_DescriptionPtr& rewritten, bool apply)
{
    (void)apply;
    rewritten.reset();
    const OP_VariablePtr hist = histColumn(desc);
    if (!hist)
        return;
    const OP_ExpressionPtr call = hist->expr();
    auto e = as<OP_Variable>(argument(call, 2));
    const OP_ExpressionPtr x = argument(call, 3);
    if (!e || !x)
        return;
    const QString cls = classVariableName(call);

    auto data = OP_Expressions::create();
    // A copy, so that clearing the column name and formula leaves the Hist call's own argument
    // untouched.
    auto measure = x->Copy();
    if (auto mv = as<OP_Variable>(measure)) {
        mv->setDBName(rt::Variant());
        mv->setComputeExpr(QString());
    }
    // The measure must come first, because TranslateQuery reads it back as item 1. It takes the
    // place of Hist, so both enquiries have the same number of data items.
    data->AddFast(measure);
    for (const OP_ExpressionsPtr items = desc->Data(); const OP_ExpressionPtr& item : *items)
        if (item != hist)
            data->AddFast(item->Copy());

    auto fixed = OP_Expressions::create();
    for (const OP_ExpressionsPtr items = modExpand::FixedOf(desc); const OP_ExpressionPtr& item : *items) {
        const OP_VariablePtr v = fixedVariable(item);
        // A restriction on the class is left out, as the inner enquiry has no such column;
        // TranslateQuery applies it to the measure instead.
        if (!v || !same(v->Name(), cls))
            fixed->AddFast(item->Copy());
    }
    auto breakBy = OP_Expressions::create();
    for (const OP_ExpressionsPtr items = desc->BreakBy(); const OP_ExpressionPtr& b : *items)
        if (!same(OP_Expression::textOf(b), cls))
            breakBy->Add(b->Copy(), OP_Expression::textOf(b));
    auto entity = std::static_pointer_cast<OP_Variable>(e->Copy());
    entity->setDBName(rt::Variant());
    entity->setComputeExpr(QString());
    // Breaking down by the entity gives the view a row for each of its values, and those rows are
    // what COUNT(*) counts later.
    breakBy->Add(entity, entity->Name());
    rewritten = modOPLib::OP_FormDescription(data, fixed, breakBy, OP_Expressions::create());
}

void FN_Hist::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                          std::int32_t& cost)
{
    // The refusal is set first, so every early return below leaves it standing.
    quality = QX_CANNOT_DO;
    cost = 0;
    const OP_VariablePtr hist = histColumn(desc);
    if (!hist)
        return;
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("FN_Hist"), QStringLiteral("QX_IQueryRule_AssessQuery"),
                                            desc->toString());
    traceStep(tracer, QStringLiteral("Invoking PreparePlan"));
    OP_DescriptionPtr rewritten;
    RewriteHistVariables(desc, rewritten, false);
    if (!rewritten)
        return;
    traceStep(tracer, QStringLiteral("QX_Rule.AssessQuery"));
    const PlannerAnswer a = QX_RuleSupport::plannerAssess(rewritten, QStringLiteral("FN_Hist::QX_IQueryRule_AssessQuery"));
    if (!a.usable())
        return;

    // The class is the rule's own break-down; the other constraints are those the answer covers.
    const rt::CollectionPtr covered = coveredConstraints(a.out);
    const QString cls = classVariableName(hist->expr());
    // The rewritten enquiry has no class, so the planner's answer cannot list it. It is added
    // here, once, or the class would be missing from what this rule says it answers.
    if (!covered->Exists(cls))
        covered->Add(rt::Variant(cls), cls);
    descOut = modOPLib::OP_FormAvailable(desc, covered);
    // Each data item the planner's answer lacks costs 1000 of quality: with two items asked and
    // one answered, a quality of 5000 becomes 4000. The counts compare directly because the
    // rewrite keeps their number.
    quality = a.quality - 1000 * (desc->Data()->Count() - a.out->Data()->Count());
    cost = a.cost + 100;
}

// Builds the grouped query over the planned view. It gives nothing when the enquiry is not a
// histogram, and raises 15205 when the view lacks the measure.
std::shared_ptr<DB_Object> FN_Hist::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("FN_Hist::QX_IQueryRule_TranslateQuery");
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("FN_Hist"), QStringLiteral("QX_IQueryRule_TranslateQuery"),
                                            OP_Expression::textOf(desc));
    traceStep(tracer, QStringLiteral("Invoking PreparePlan"));
    OP_DescriptionPtr rewritten;
    RewriteHistVariables(desc, rewritten, false);
    if (!rewritten)
        return nullptr;
    traceStep(tracer, QStringLiteral("After PreparePlan"));
    const OP_VariablePtr hist = histColumn(desc);
    // hist needs no test here: the rewrite succeeded, and it does so only when histColumn finds
    // the variable.
    const OP_ExpressionPtr call = hist->expr();
    const QString cls = classVariableName(call);
    const OP_ExpressionPtr measure = rewritten->Data()->item(1);
    const DB_ObjectPtr V = plannedAs(rewritten, QStringLiteral("DB_View"), source);
    // The measure's column in the view is the class of the histogram: it is grouped by, shown
    // under the class name and restricted below.
    const QString classColumn = qualifiedColumn(V, as<OP_Variable>(measure));
    if (classColumn.isEmpty())
        rt::raise(15205, QString(), QStringLiteral("Cannot report ") + desc->toString());

    auto query = DB_Query::create();
    QStringList select;
    QStringList group;
    // Select list, GROUP BY and Fields are filled together, so that a break-down column cannot
    // appear in one and be absent from another.
    auto byColumn = [&](const OP_VariablePtr& b, const QString& column) {
        select << column + QStringLiteral(" AS ") + dbName(b);
        group << column;
        query->Fields()->Add(b->Copy(), dbName(b));
    };
    bool classShown = false;
    for (const OP_VariablePtr& b : plainVariables(desc->BreakBy())) {
        const bool isClass = same(b->Name(), cls);
        const QString column = isClass ? classColumn : qualifiedColumn(V, b);
        classShown = classShown || isClass;
        // A break-down the view has no column for is left out of the query.
        if (!column.isEmpty())
            byColumn(b, column);
    }
    // The class is a break-down of every histogram, also when the enquiry does not name it.
    if (!classShown)
        byColumn(classVariable(call), classColumn);
    for (const OP_ExpressionsPtr items = desc->Data(); const OP_ExpressionPtr& item : *items) {
        auto v = as<OP_Variable>(item);
        if (!v)
            continue;
        if (v == hist) {
            // With one view row per city and Sales of 10, 10 and 20, class 10 gets a count of 2
            // and class 20 a count of 1.
            select << QStringLiteral("COUNT(*) AS ") + dbName(v);
        } else {
            const QString column = qualifiedColumn(V, v);
            if (column.isEmpty())
                continue;
            select << totalOf(v) + QLatin1Char('(') + column + QStringLiteral(") AS ") + dbName(v);
        }
        auto field = std::static_pointer_cast<OP_Variable>(v->Copy());
        // In the finished query the value is a plain column, so its field drops the Hist call or
        // other formula the enquiry's variable carried.
        field->setExpr(nullptr);
        field->setComputeExpr(QString());
        query->Fields()->Add(field, dbName(v));
    }

    // Restrictions on the class hold for the measure.
    QStringList where;
    for (const OP_ExpressionsPtr items = modExpand::FixedOf(desc); const OP_ExpressionPtr& item : *items) {
        const OP_VariablePtr v = fixedVariable(item);
        if (!v || !same(v->Name(), cls))
            continue;
        auto restricted = item->Copy();
        // The restricted copy is made to compute from the measure's column, so a condition on
        // City_class comes out as the same condition on Sales. It can stand in WHERE because the
        // class is a column of the view and not an aggregate.
        if (auto rv = fixedVariable(restricted))
            rv->setComputeExpr(classColumn);
        where << modOPLib::OP_GetSQL(restricted);
    }

    // For Sales by City the text is roughly SELECT Sales AS City_class, COUNT(*) AS Hist FROM the
    // view GROUP BY Sales. The select list cannot be empty, as the class and the count are both
    // put in.
    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + V->Name();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!group.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", "));
    query->setSql(sql);
    // The SQL names the view, and a temporary view is dropped when its object is released, so the
    // query must hold it for as long as the text is to be run.
    query->uses()->Add(V, V->Name());
    return query;
}
