// The enquiry function "Sum x by (b1, ...)": a sum column that the SUM rule answers, delivered under the
// pseudo-field "SUMM".
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "platform/runtime/Object.h"

class FN_Sum : public rt::Object, public QX_IFunction {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    QString Name() const override { return QStringLiteral("SUM"); }
    QString className() const override { return QStringLiteral("FN_Sum"); }
};
