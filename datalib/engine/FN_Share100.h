// The enquiry function "share100(x)": x as a share of its total over the whole break-down of the enquiry.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "platform/runtime/Object.h"

class FN_Share100 : public rt::Object, public QX_IFunction {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    QString Name() const override { return QStringLiteral("share100"); }
    QString className() const override { return QStringLiteral("FN_Share100"); }
};
