// A plan the planner keeps for one extraction: the rule it chose for an enquiry, copies of the
// enquiry and of the rule's answer, and the answer's quality and cost.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

class QX_QPlan : public rt::Object {
public:
    QX_IQueryRulePtr qr;
    OP_DescriptionPtr desc;
    OP_DescriptionPtr descOut;
    std::int32_t cost = QX_COST_MAX;
    std::int32_t quality = QX_CANNOT_DO;

    QString className() const override { return QStringLiteral("QX_QPlan"); }
};
