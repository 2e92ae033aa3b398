// Operations of the expression library that the command road needs: a command's parameters read by
// the parse rules its definition names (OP_Lib.OP_GetParameters), and the sole value that a fixed
// clause gives one variable (OP_Lib.OP_NormaliseFixed with OP_GetSoleValueFromFixed). They stand here
// until the data library offers them and then forward to it.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>

class OpLibBridge {
public:
    // One expression per parameter type of the command functionName, read from commandLine in order;
    // parameters are separated by an optional ";" or else an optional ",". Raises 9200 for an unknown
    // command, 13000 for a missing parameter, and the parse rule's own number for a malformed one.
    static OP_ExpressionsPtr GetParameters(const QString& functionName, const QString& commandLine);
    // The value that the fixed clause restricts varName to (a later item on the same variable wins);
    // Empty when the clause has no item on it, Null when its value side is not a single value.
    static rt::Variant SoleValueFromFixed(const OP_ExpressionsPtr& fixed, const QString& varName);
};
