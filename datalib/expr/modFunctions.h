// Function calls of the enquiry language: reading them for the parser (the first alternative of every
// primary) and printing them for OP_Operation.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

namespace modFunctions {

// Tries the call forms at the parser's position: Aggr / Share / Sum ... by ..., Form(name[, entity]),
// variable @ fixed clause, variable Details [(items)], and registered functions name[(expressions)].
// False leaves the position unchanged.
bool ParseFunctionCall(OP_Parse& parser, OP_ExpressionPtr& result);
// The text of a function operation; empty for any other operation.
QString FunctionCallToString(const OP_Operation& operation);
// Appends the text of a function operation to out; nothing for any other operation.
void printFunctionCall(const OP_Operation& operation, QString& out);

}  // namespace modFunctions
