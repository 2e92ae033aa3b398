// The enquiry function "LFields(object)": every field of a database object of the dictionary.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "platform/runtime/Object.h"

class FN_LFields : public rt::Object, public QX_IFunction {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    QString Name() const override { return QStringLiteral("LFields"); }
    QString className() const override { return QStringLiteral("FN_LFields"); }
};
