/*
 * Gives the command code two services over expression trees: parsing a command line into
 * parameters, which is forwarded to OP_Lib, and finding the one constant that a fixed clause
 * assigns to a variable.
 */
#include "framework/core/OpLibBridge.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Operator.h"
#include "datalib/expr/OP_Parse.h"
#include "framework/core/CommandDefinition.h"
#include "platform/runtime/RuntimeError.h"

namespace {
const QString kSource = QStringLiteral("OP_Lib::OP_GetParameters");
}

OP_ExpressionsPtr OpLibBridge::GetParameters(const QString& functionName, const QString& commandLine)
{
    return OP_Lib::OP_GetParameters(functionName, commandLine);
}

rt::Variant OpLibBridge::SoleValueFromFixed(const OP_ExpressionsPtr& fixed, const QString& varName)
{
    OP_ExpressionPtr valueSide;
    if (fixed)
        for (const auto& item : *fixed) {
            const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
            if (!op || op->Operator() != OP_Equals || op->Arguments()->Count() < 2)
                continue;
            // Arguments count from 1: the variable, then its value. The loop runs on after a
            // match, which is how a later item overrides an earlier one.
            if (OP_Expression::textOf(op->Arguments()->item(1)).compare(varName, Qt::CaseInsensitive) == 0)
                valueSide = op->Arguments()->item(2);
        }
    if (!valueSide)
        return rt::Variant();
    // A list of one is unwrapped, so both Code = 5 and Code = (5) give 5, while (5, 6) stays a
    // list and ends as Null below.
    if (const auto list = std::dynamic_pointer_cast<OP_List>(valueSide); list && list->Arguments()->Count() == 1)
        valueSide = list->Arguments()->item(1);
    if (const auto constant = std::dynamic_pointer_cast<OP_Constant>(valueSide))
        return constant->Value();
    return rt::Variant::null();
}
