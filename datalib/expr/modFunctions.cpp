#include "datalib/expr/modFunctions.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Collection.h"

namespace modFunctions {

namespace {
bool is(const QString& token, const char* word) { return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

OP_OperationPtr call(const QString& name)
{
    auto op = OP_Operation::create(OP_Function);
    op->Arguments()->AddFast(modOPLib::OP_FormVariable(name));
    return op;
}

// Aggr / Share / Sum: an expression, "by" and a break-by clause.
bool byForm(OP_Parse& p, const QString& name, OP_ExpressionPtr& result)
{
    OP_Parse::ValueAtScope scope(p, false);
    OP_ExpressionPtr ex;
    OP_ExpressionPtr clause;
    if (!p.Expression(ex))
        p.ReportSyntaxError(QStringLiteral("Expression expected"));
    if (!p.NextItem(QStringLiteral("By")))
        p.ReportSyntaxError(QStringLiteral("Expected By clause"));
    if (!p.BreakByClause(clause))
        p.ReportSyntaxError(QStringLiteral("Expected By clause"));
    auto op = call(name);
    op->Arguments()->AddFast(ex);
    op->Arguments()->AddFast(clause);
    result = op;
    return true;
}

bool formForm(OP_Parse& p, OP_ExpressionPtr& result)
{
    OP_Parse::NestingGuard guard(p);
    if (!p.NextItem(QStringLiteral("(")))
        p.ReportSyntaxError(QStringLiteral("expected parameters - form name and entity"));
    QString formName;
    if (!p.NextStrItem(formName))
        p.ReportSyntaxError(QStringLiteral("expected form name not found"));
    auto op = call(QStringLiteral("Form"));
    op->Arguments()->AddFast(modOPLib::OP_FormConstant(formName, 10));
    if (p.NextItem(QStringLiteral(","))) {
        OP_ExpressionPtr entity;
        if (!p.Variable(entity))
            p.ReportSyntaxError(QStringLiteral("expected entity name "));
        op->Arguments()->AddFast(entity);
    }
    if (!p.NextItem(QStringLiteral(")")))
        p.ReportSyntaxError(QStringLiteral("expected )"));
    result = op;
    return true;
}
}  // namespace

bool ParseFunctionCall(OP_Parse& p, OP_ExpressionPtr& result)
{
    const int start = p.pos();
    QString token;
    const bool hasToken = p.NextStrItem(token);
    if (hasToken && is(token, "Aggr"))
        return byForm(p, QStringLiteral("Aggr"), result);
    if (hasToken && (is(token, "Share") || is(token, "Sum")))
        return byForm(p, token, result);
    if (hasToken && is(token, "Form"))
        return formForm(p, result);

    // A variable followed by "@" and a fixed clause (not where the "@" begins an enquiry's own fixed
    // clause), or by "Details". The variable is read once for both forms.
    p.setPos(start);
    OP_ExpressionPtr var;
    if (p.Variable(var)) {
        const int afterVariable = p.pos();
        OP_ExpressionPtr fixed;
        const char16_t next = p.peekChar();
        if (p.valueAtCallsAllowed() && OP_Parse::mayBegin(next, u'@') && p.NextItem(QStringLiteral("@"))
            && p.FixedClause(fixed)) {
            auto op = call(QStringLiteral("@"));
            op->Arguments()->AddFast(var);
            op->Arguments()->AddFast(fixed);
            result = op;
            return true;
        }
        p.setPos(afterVariable);
        if (OP_Parse::mayBegin(next, u'd') && p.NextItem(QStringLiteral("Details"))) {
            auto op = call(QStringLiteral("Details"));
            op->Arguments()->AddFast(var);
            if (p.NextItem(QStringLiteral("("))) {
                OP_Parse::NestingGuard guard(p);
                OP_Parse::ValueAtScope scope(p, false);
                if (!p.NextItem(QStringLiteral(")"))) {
                    OP_ExpressionPtr items;
                    p.ListOfDescExpr(items);
                    if (items)
                        op->Arguments()->Append(items->Arguments(), false);
                    if (!p.NextItem(QStringLiteral(")")))
                        p.ReportSyntaxError(QStringLiteral("expected )"));
                }
            }
            result = op;
            return true;
        }
        // Not a call: the primary takes the variable as read.
        p.keepVariable(start, afterVariable, var);
    } else {
        p.keepVariable(start, start, nullptr);
    }

    // a registered function
    p.setPos(start);
    auto functions = QX_LibGlobals::OP_FunctionList();
    if (functions && p.NextStrItem(token) && functions->Exists(token)) {
        auto op = call(token);
        if (p.NextItem(QStringLiteral("("))) {
            OP_Parse::NestingGuard guard(p);
            OP_Parse::ValueAtScope scope(p, false);
            OP_ExpressionPtr list;
            p.ListOfExpr(list);
            if (list)
                op->Arguments()->Append(list->Arguments(), false);
            if (!p.NextItem(QStringLiteral(")")))
                p.ReportSyntaxError(QStringLiteral("expected \")\""));
        }
        result = op;
        return true;
    }
    p.setPos(start);
    return false;
}

QString FunctionCallToString(const OP_Operation& operation)
{
    if (operation.Operator() != OP_Function)
        return QString();
    const auto args = operation.Arguments();
    const QString name = OP_Expression::textOf(args->item(1));
    auto joinFrom = [&](int first) {
        QString out;
        for (int i = first; i <= args->Count(); ++i) {
            if (i > first)
                out += QStringLiteral(", ");
            out += OP_Expression::textOf(args->item(i));
        }
        return out;
    };
    if (is(name, "Aggr") || is(name, "Share") || is(name, "Sum"))
        return name + QLatin1Char(' ') + OP_Expression::textOf(args->item(2)) + QStringLiteral(" by ")
               + OP_Expression::textOf(args->item(3));
    if (name == QLatin1String("@"))
        return OP_Expression::textOf(args->item(2)) + QStringLiteral(" @") + OP_Expression::textOf(args->item(3));
    if (is(name, "Details"))
        return OP_Expression::textOf(args->item(2)) + QStringLiteral(" Details (") + joinFrom(3) + QLatin1Char(')');
    // The first "(" inside the call's brackets opens the argument list when it is read back, so
    // arguments whose text begins with a bracket get a bracket of their own around the whole list.
    const QString arguments = joinFrom(2);
    if (arguments.startsWith(QLatin1Char('(')))
        return name + QStringLiteral("((") + arguments + QStringLiteral("))");
    return name + QLatin1Char('(') + arguments + QLatin1Char(')');
}

}  // namespace modFunctions
