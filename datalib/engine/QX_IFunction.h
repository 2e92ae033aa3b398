// A registered enquiry function, kept in the library's function list under its Name. Expand rewrites
// a call into output items and adds the variables to be fetched to the expansion's new data list.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

class QX_IFunction {
public:
    virtual ~QX_IFunction() = default;
    // desc: a description whose single data item is a copy of the call; Aggr: the new data list.
    virtual OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) = 0;
    virtual QString Name() const = 0;
};
