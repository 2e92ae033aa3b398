// The enquiry function "shareOf(v @ (fixed items))": the restricted part of v as a share of v.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "platform/runtime/Object.h"

class FN_ShareOf : public rt::Object, public QX_IFunction {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    QString Name() const override { return QStringLiteral("shareOf"); }
    QString className() const override { return QStringLiteral("FN_ShareOf"); }
};
