// The enquiry function "share x by (b1, ...)": x as a share of its total over the listed variables.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "platform/runtime/Object.h"

class FN_Share : public rt::Object, public QX_IFunction {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    QString Name() const override { return QStringLiteral("share"); }
    QString className() const override { return QStringLiteral("FN_Share"); }
};
