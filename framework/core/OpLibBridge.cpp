#include "framework/core/OpLibBridge.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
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
    const std::optional<CommandDefinition> def = CommandDefinition::Find(functionName);
    if (!def)
        rt::raise(9200, kSource, QStringLiteral("Command ") + functionName + QStringLiteral(" not found"));
    const OP_ParsePtr parser = OP_Parse::create();
    parser->Initialise(commandLine);
    auto result = OP_Expressions::create();
    int i = 0;
    for (const QString& rule : def->ParmTypes) {
        ++i;
        rt::Args args{rt::Variant()};
        bool parsed = false;
        int failure = 0;
        try {
            parsed = rt::CallByNameRef(parser, rule, rt::CallType::Method, args).toBool();
        } catch (const rt::RuntimeError& e) {
            failure = e.number();
        } catch (...) {
            failure = rt::errInvalidCall;
        }
        // Rules that read against a field take it first and give their node second.
        const rt::Variant node = args.size() > 1 ? args[1] : args[0];
        if (parsed && node.isObject() && node.as<OP_Expression>()) {
            result->Add(node.as<OP_Expression>());
        } else if (failure > 0) {
            rt::raise(failure, kSource,
                      QStringLiteral(" Error parsing parameter ") + QString::number(i) + QStringLiteral(" after ") +
                          commandLine.left(parser->pos()));
        } else {
            rt::raise(13000, kSource, QStringLiteral(" Parameter ") + QString::number(i) + QStringLiteral(" not specified"));
        }
        if (!parser->NextItem(QStringLiteral(";")))
            parser->NextItem(QStringLiteral(","));
    }
    return result;
}

rt::Variant OpLibBridge::SoleValueFromFixed(const OP_ExpressionsPtr& fixed, const QString& varName)
{
    OP_ExpressionPtr valueSide;
    if (fixed)
        for (const auto& item : *fixed) {
            const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
            if (!op || op->Operator() != OP_Equals || op->Arguments()->Count() < 2)
                continue;
            if (OP_Expression::textOf(op->Arguments()->item(1)).compare(varName, Qt::CaseInsensitive) == 0)
                valueSide = op->Arguments()->item(2);
        }
    if (!valueSide)
        return rt::Variant();
    if (const auto list = std::dynamic_pointer_cast<OP_List>(valueSide); list && list->Arguments()->Count() == 1)
        valueSide = list->Arguments()->item(1);
    if (const auto constant = std::dynamic_pointer_cast<OP_Constant>(valueSide))
        return constant->Value();
    return rt::Variant::null();
}
