#include "datalib/expr/modOPLib.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/RuntimeError.h"

namespace modOPLib {

namespace {
const QString kEndExpected = QStringLiteral("End of statement expected");
bool blank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::DataLibrary); }
}  // namespace

OP_ExpressionPtr OP_ReadDescription(const QString& formula)
{
    OP_Parse parser;
    parser.Initialise(formula);
    OP_ExpressionPtr result;
    if (!parser.Description(result) || !parser.NextItem(QString()))
        parser.ReportSyntaxError(kEndExpected);
    if (std::dynamic_pointer_cast<OP_Description>(result))
        return result;
    // Bare data: a list gives its items; a single expression stands as the one data item.
    OP_ExpressionsPtr data;
    if (std::dynamic_pointer_cast<OP_List>(result)) {
        data = result->Arguments();
    } else {
        data = OP_Expressions::create();
        data->AddFast(result);
    }
    return OP_FormDescription(data, nullptr, nullptr, nullptr);
}

OP_ExpressionPtr OP_ReadExpression(const QString& formula)
{
    OP_Parse parser;
    parser.Initialise(formula);
    OP_ExpressionPtr result;
    if (parser.Description(result)) {
        if (!parser.NextItem(QString()))
            parser.ReportSyntaxError(kEndExpected);
        return result;
    }
    if (!parser.Expression(result))
        parser.ReportSyntaxError(kEndExpected);
    return result;
}

OP_VariablePtr OP_FormVariable(const QString& varName)
{
    auto v = OP_Variable::create(varName);
    auto fields = QX_LibGlobals::QX_Fields();
    if (auto f = fields ? fields->item(varName) : nullptr) {
        v->setField(f);
        v->setFormat(f->Format());
        v->setAggrMethod(f->AggrMethod());
    }
    return v;
}

OP_ConstantPtr OP_FormConstant(const rt::Variant& Value, int dataType)
{
    auto c = OP_Constant::create(Value);
    if (blank(Value) || dataType < 0)
        return c;
    rt::tryRun([&] {
        switch (dataType) {
        case 1: c->setValue(Value.toBool()); break;
        case 3: c->setValue(Value.toInt()); break;
        case 4: c->setValue(Value.toLong()); break;
        case 6: c->setValue(Value.toSingle()); break;
        case 8:
        case 22: c->setValue(rt::Variant(Value.toDate())); break;
        case 10: c->setValue(Value.toString()); break;
        default: c->setValue(Value.toDouble()); break;
        }
    });
    auto fld = QX_Field::create();
    fld->setDataType(std::int16_t(dataType));
    c->setFld(fld);
    return c;
}

OP_ConstantPtr OP_FormConstantNew(const QX_FieldPtr& fld, const rt::Variant& Value)
{
    auto c = OP_FormConstant(Value, fld ? fld->dataType() : -1);
    c->setFld(fld);
    return c;
}

OP_ConstantPtr OP_FormConstantBlank(const QX_FieldPtr& fld)
{
    return OP_Constant::create(rt::Variant(OP_Pair::create()), fld);
}

OP_ConstantPtr OP_FormConstantNonBlank(const QX_FieldPtr& fld)
{
    return OP_Constant::create(rt::Variant(OP_Pair::create(QString(), QStringLiteral("Nonblank"))), fld);
}

OP_RangePtr OP_FormRange(const rt::Variant& Low, const rt::Variant& High)
{
    return OP_Range::create(OP_FormConstant(Low, -1), OP_FormConstant(High, -1));
}

OP_ListPtr OP_FormList(const OP_ExpressionsPtr& Data) { return OP_List::create(Data); }

OP_ExpressionsPtr OP_FormExpressions(const OP_ExpressionPtr& ex)
{
    auto list = OP_Expressions::create();
    if (ex)
        list->Add(ex->Copy(), ex->toString());
    return list;
}

OP_DescriptionPtr OP_FormDescription(const OP_ExpressionsPtr& Data, const OP_ExpressionsPtr& Fixed,
                                     const OP_ExpressionsPtr& BreakBy, const OP_ExpressionsPtr& Sort)
{
    auto copyOf = [](const OP_ExpressionsPtr& l) { return l ? l->Copy() : OP_Expressions::create(); };
    auto d = OP_Description::create();
    d->setData(copyOf(Data));
    d->setFixed(copyOf(Fixed));
    d->setBreakBy(copyOf(BreakBy));
    d->setSort(copyOf(Sort));
    return d;
}

void OP_GetListOfVariables(const OP_ExpressionPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll, bool ExpandVars)
{
    if (!expr || !Vars)
        return;
    if (auto v = std::dynamic_pointer_cast<OP_Variable>(expr)) {
        if (refAll) {
            if (ExpandVars && v->expr() && blank(rt::Variant(v->ComputeExpr())) && blank(v->DBName()))
                OP_GetListOfVariables(v->expr(), Vars, refAll, ExpandVars);
            else
                Vars->AddFast(v);
        } else {
            Vars->Add(v->Copy(), v->toString());
        }
        return;
    }
    auto args = expr->Arguments();
    if (!args)
        return;
    if (auto op = std::dynamic_pointer_cast<OP_Operation>(expr)) {
        const QString name = op->FunctionName();
        if (name.compare(QLatin1String("Details"), Qt::CaseInsensitive) == 0) {
            for (int i = 2; i <= args->Count(); ++i)
                OP_GetListOfVariables(args->item(i), Vars, refAll, false);
            return;
        }
        if (name.compare(QLatin1String("share"), Qt::CaseInsensitive) == 0) {
            OP_GetListOfVariables(args->item(2), Vars, refAll, false);
            return;
        }
    }
    const auto items = args->items();
    for (const auto& a : items)
        OP_GetListOfVariables(a, Vars, refAll, ExpandVars);
}

void OP_GetListOfVariablesM(const OP_ExpressionsPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll, bool ExpandVars)
{
    if (!expr)
        return;
    const auto items = expr->items();
    for (const auto& e : items)
        OP_GetListOfVariables(e, Vars, refAll, ExpandVars);
}

QString OP_GetString(const OP_ExpressionPtr& ex) { return ex ? ex->toString() : QString(); }

}  // namespace modOPLib
