#include "datalib/engine/QX_QR_At.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Collection.h"

using namespace QX_RuleSupport;

namespace {

const QString kAt = QStringLiteral("@");

}  // namespace

void QX_QR_At::Initialise(const rt::CollectionPtr& attributes)
{
    (void)attributes;
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("QX_IQueryRules"), QStringLiteral("Initialise"));
    vars_ = OP_Expressions::create();
    vars_->Add(modOPLib::OP_FormVariable(kAt), kAt);
}

void QX_QR_At::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                           std::int32_t& cost)
{
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("QX_QR_At"), QStringLiteral("QX_IQueryRule_AssessQuery"),
                                            OP_Expression::textOf(desc));
    descOut.reset();
    quality = QX_CANNOT_DO;
    cost = 0;
    if (!desc || desc->Data()->Count() == 0 || !isFunctionCall(formulaBehind(desc->Data()->item(1)), kAt))
        return;

    // The @ columns with the first one's restrictions, as plain variables under the merged filter.
    const rt::CollectionPtr positions = rt::Collection::create();
    const OP_DescriptionPtr merged = modOPLib::OP_ExpandDesc2(desc, positions);
    const PlannerAnswer a = QX_RuleSupport::plannerAssess(merged, QStringLiteral("QX_QR_At::QX_IQueryRule_AssessQuery"));
    if (!a.usable())
        return;

    auto answered = OP_Expressions::create();
    for (const rt::Variant& p : *positions)
        answered->AddFast(desc->Data()->item(int(p.toLong())));
    descOut = modOPLib::OP_FormAvailable(copyWithData(desc, answered), coveredConstraints(a.out));
    quality = a.quality - 1000 * (desc->Data()->Count() - a.out->Data()->Count());
    cost = a.cost + 40;
}

std::shared_ptr<DB_Object> QX_QR_At::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("QX_QR_At"), QStringLiteral("QX_IQueryRule_TranslateQuery"),
                                            OP_Expression::textOf(desc));
    return wholeRuleSet(QStringLiteral("QX_QR_At::QX_IQueryRule_TranslateQuery"))->TranslateQuery(modOPLib::OP_ExpandDesc2(desc));
}
