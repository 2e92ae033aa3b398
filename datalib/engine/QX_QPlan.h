// A plan the planner keeps for one extraction: the rule it chose for an enquiry, copies of the
// enquiry and of the rule's answer, and the answer's quality and cost. The rule's translation of the
// answer is kept with it: never handed out itself, only as copies, and only for the same answer (its
// text, formulas and column names) under the same plan generation (QX_LibGlobals::PlanGeneration).
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"
#include <cstdint>

class QX_QPlan : public rt::Object {
public:
    QX_IQueryRulePtr qr;
    OP_DescriptionPtr desc;
    OP_DescriptionPtr descOut;
    std::int32_t cost = QX_COST_MAX;
    std::int32_t quality = QX_CANNOT_DO;
    std::shared_ptr<DB_Object> translated;
    QString translatedFrom;
    std::uint64_t translatedGeneration = 0;

    QString className() const override { return QStringLiteral("QX_QPlan"); }
};
