// Contract of a renderer that gives a text for an expression node: the SQL renderer of the current
// database and the caption renderer of the application services, installed in the library globals.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

class OP_IToString {
public:
    virtual ~OP_IToString() = default;
    virtual QString toString(const OP_ExpressionPtr& ex) = 0;
};
