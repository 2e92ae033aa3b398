#include "datalib/engine/QX_QR_DoubleDesc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

using namespace QX_RuleSupport;

void QX_QR_DoubleDesc::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                   std::int32_t& cost)
{
    if (!desc || !as<OP_Description>(desc->Data()->item(1))) {
        quality = QX_CANNOT_DO;
        return;
    }
    OP_DescriptionPtr out;
    wholeRuleSet(QStringLiteral("QX_QR_DoubleDesc::QX_IQueryRule_AssessQuery"))
        ->AssessQuery(modOPLib::OP_ExpandDesc2(desc), out, quality, cost);
    if (quality < -99999 || !out)
        return;
    descOut = modOPLib::OP_FormAvailable(desc, coveredConstraints(out));
    if (auto nested = as<OP_Description>(descOut->Data()->item(1)))
        nested->setData(out->Data()->Copy());
}

std::shared_ptr<DB_Object> QX_QR_DoubleDesc::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("QX_QR_DoubleDesc"), QStringLiteral("QX_IQueryRule_TranslateQuery"),
                                            OP_Expression::textOf(desc));
    return wholeRuleSet(QStringLiteral("QX_QR_DoubleDesc::QX_IQueryRule_TranslateQuery"))
        ->TranslateQuery(modOPLib::OP_ExpandDesc2(desc));
}
