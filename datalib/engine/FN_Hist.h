// The enquiry function "Hist(e, x, items ...)": a histogram column of entity e by classes of x, with the
// class as an extra break-down, answered by the Hist rule.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "platform/runtime/Object.h"

class FN_Hist : public rt::Object, public QX_IFunction {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    QString Name() const override { return QStringLiteral("Hist"); }
    QString className() const override { return QStringLiteral("FN_Hist"); }
};
