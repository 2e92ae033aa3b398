// The enquiry function "v @ (fixed items)": v under extra restrictions. The fetched variables carry the
// call as their formula, which the value-at rule answers.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "platform/runtime/Object.h"

class FN_At : public rt::Object, public QX_IFunction {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    QString Name() const override { return QStringLiteral("@"); }
    QString className() const override { return QStringLiteral("FN_At"); }
};
