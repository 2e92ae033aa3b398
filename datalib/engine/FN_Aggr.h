// The enquiry function "Aggr x By (b1, ...)": x totalled without the listed entities, shown on every row. The
// fetched variables carry the call as their formula, which the aggregate rule answers.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "platform/runtime/Object.h"

class FN_Aggr : public rt::Object, public QX_IFunction {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    QString Name() const override { return QStringLiteral("Aggr"); }
    QString className() const override { return QStringLiteral("FN_Aggr"); }
};
