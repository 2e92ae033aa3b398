// The enquiry function "LastYear(x, ...)": the same columns one year earlier, fetched as variables named
// "LastYear_" + name that the LastYear rule answers.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "platform/runtime/Object.h"

class FN_LastYear : public rt::Object, public QX_IFunction {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    QString Name() const override { return QStringLiteral("LastYear"); }
    QString className() const override { return QStringLiteral("FN_LastYear"); }
};
