#include "datalib/engine/QX_QR_Aggr.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/engine/modExpand.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

using namespace QX_RuleSupport;

namespace {

const QString kAggr = QStringLiteral("Aggr");

}  // namespace

void QX_QR_Aggr::Initialise(const rt::CollectionPtr& attributes)
{
    (void)attributes;
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("QX_IQueryRules"), QStringLiteral("Initialise"));
    vars_ = OP_Expressions::create();
    vars_->Add(modOPLib::OP_FormVariable(kAggr), kAggr);
}

bool QX_QR_Aggr::SplitAggr(const OP_DescriptionPtr& desc, OP_DescriptionPtr& d1, OP_DescriptionPtr& d2)
{
    d1.reset();
    d2.reset();
    if (!desc)
        return false;
    bool found = false;
    OP_ExpressionPtr listed;  // the by-list of the first Aggr column
    OP_ExpressionsPtr remaining;
    OP_ExpressionsPtr fixed;
    auto moved = OP_Expressions::create();
    const OP_ExpressionsPtr data = desc->Data();
    for (const OP_ExpressionPtr& item : *data) {
        const OP_ExpressionPtr call = formulaBehind(item);
        if (!isFunctionCall(call, kAggr))
            continue;
        const OP_ExpressionPtr x = argument(call, 2);
        const OP_ExpressionPtr list = argument(call, 3);
        if (!found) {
            found = true;
            listed = list;
            // The total leaves out the listed entities: their break-downs and restrictions.
            remaining = OP_Expressions::create();
            for (const OP_ExpressionsPtr items = desc->BreakBy(); const OP_ExpressionPtr& b : *items)
                remaining->Add(b->Copy(), OP_Expression::textOf(b));
            fixed = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(desc));
            const bool joinAll = modGlobals::QXVersion() < 20106;
            for (const OP_VariablePtr& b : plainVariables(list ? list->Arguments() : nullptr)) {
                const bool brokenDown = remaining->item(b->Name()) != nullptr;
                if (joinAll || brokenDown) {
                    remaining->Remove(b->Name());
                    moved->Add(b->Copy(), b->Name());
                }
                fixed->Remove(b->Name());
            }
            d1 = copyWithData(desc, modOPLib::OP_FormExpressions(x));
            continue;
        }
        // Later columns totalled over the same list come with the first.
        if (list && listed && list->Equals(listed) && x)
            d1->Data()->AddFast(x->Copy());
    }
    if (!found)
        return false;
    d1->setBreakBy(remaining);
    d1->setFixed(fixed);
    d2 = modOPLib::OP_FormDescription(moved, modExpand::FixedOf(desc), desc->BreakBy(), OP_Expressions::create());
    return true;
}

void QX_QR_Aggr::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                             std::int32_t& cost)
{
    const QString source = QStringLiteral("QX_QR_Aggr::QX_IQueryRule_AssessQuery");
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("QX_QR_Aggr"), QStringLiteral("QX_IQueryRule_AssessQuery"),
                                            OP_Expression::textOf(desc));
    descOut.reset();
    quality = QX_CANNOT_DO;
    cost = 0;
    OP_DescriptionPtr d1;
    OP_DescriptionPtr d2;
    if (!SplitAggr(desc, d1, d2))
        return;

    modOPLib::OP_AssignFieldNames(d1);
    const PlannerAnswer total = QX_RuleSupport::plannerAssess(d1, source);
    if (!total.usable())
        return;
    PlannerAnswer entities;
    entities.quality = 0;
    entities.cost = 0;
    if (d2->Data()->Count() > 0) {
        entities = QX_RuleSupport::plannerAssess(d2, source);
        if (!entities.usable())
            return;
    }

    // The restrictions and break-downs that either part honours.
    const rt::CollectionPtr covered = coveredConstraints(total.out);
    if (entities.out) {
        const rt::CollectionPtr more = coveredConstraints(entities.out);
        for (int i = 1; i <= more->Count(); ++i) {
            const QString key = more->KeyAt(i);
            if (!covered->Exists(key))
                covered->Add(more->Item(i), key);
        }
    }
    const OP_DescriptionPtr first = copyWithData(desc, modOPLib::OP_FormExpressions(desc->Data()->item(1)));
    descOut = modOPLib::OP_FormAvailable(first, covered);
    quality = total.quality + entities.quality - 1000 * (desc->Data()->Count() - 1);
    cost = total.cost + entities.cost + 40;
}

std::shared_ptr<DB_Object> QX_QR_Aggr::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_Aggr::QX_IQueryRule_TranslateQuery");
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("QX_QR_Aggr"), QStringLiteral("QX_IQueryRule_TranslateQuery"),
                                            OP_Expression::textOf(desc));
    OP_DescriptionPtr d1;
    OP_DescriptionPtr d2;
    if (!SplitAggr(desc, d1, d2))
        return nullptr;
    const OP_VariablePtr column = as<OP_Variable>(desc->Data()->item(1));

    if (d2->Data()->Count() == 0) {
        // Nothing to join back: the total under the column's own name is the answer.
        auto total = as<OP_Variable>(d1->Data()->item(1));
        if (!total || !column)
            rt::raise(rt::errObjectNotSet, source);
        total->setDBName(column->DBName());
        return plannedAs(d1, QStringLiteral("DB_View"), source);
    }

    const DB_ObjectPtr V1 = plannedAs(d1, QStringLiteral("DB_View"), source);
    const DB_ObjectPtr V2 = plannedAs(d2, QStringLiteral("DB_Table"), source);
    auto join = DB_JoinInner::create();
    join->fromItems()->Add(V1, V1->Name());
    join->fromItems()->Add(V2, V2->Name());
    const OP_ExpressionsPtr fields = join->Fields();

    // The break-down columns from the entities' side where it has them, joined on the common ones.
    for (const OP_VariablePtr& b : plainVariables(d2->BreakBy())) {
        auto copy = std::static_pointer_cast<OP_Variable>(b->Copy());
        const QString inV2 = qualifiedColumn(V2, b);
        const QString inV1 = qualifiedColumn(V1, b);
        if (!inV2.isEmpty())
            copy->setComputeExpr(inV2);
        else if (!inV1.isEmpty())
            copy->setComputeExpr(inV1);
        else
            continue;
        fields->Add(copy, dbName(b));
        if (!inV1.isEmpty() && !inV2.isEmpty())
            join->joinItems()->AddFast(OP_Operation::create(OP_Equals, {fieldFor(V1, b), fieldFor(V2, b)}));
    }

    // The total itself, under the Aggr column's name.
    const OP_VariablePtr total = as<OP_Variable>(d1->Data()->item(1));
    if (!column || !total)
        rt::raise(rt::errObjectNotSet, source);
    auto copy = std::static_pointer_cast<OP_Variable>(column->Copy());
    copy->setComputeExpr(V1->Name().isEmpty() ? dbName(total) : DB_Object::sqlName(V1->Name()) + QLatin1Char('.') + dbName(total));
    fields->Add(copy, dbName(column));
    return join;
}
