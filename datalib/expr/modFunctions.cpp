/*
 * Reads the call forms of the enquiry language into OP_Function operations and prints such
 * operations back to text. Argument 1 of a call is a variable holding the function's name and the
 * operands follow it, so reader and printer have to agree on the positions. ParseFunctionCall()
 * tries the keyword forms, then the forms that begin with a variable, then the registered
 * functions, going back to the start between attempts. A keyword form that has begun is not given
 * up: its missing parts are reported as syntax errors.
 */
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
bool is(QStringView token, const char* word) { return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

// is() for the call keywords, with the usual plain-ASCII token decided without the general
// case-insensitive comparison (which also folds some characters beyond ASCII to ASCII letters).
template <std::size_t N>
bool isKeyword(QStringView token, const char (&word)[N])
{
    // The array length counts the closing zero: "Aggr" has N = 5 and n = 4.
    constexpr qsizetype n = qsizetype(N - 1);
    const QChar* t = token.data();
    // This test comes before the length test, so a token with a character beyond ASCII is judged
    // wholly by is().
    for (qsizetype i = 0; i < token.size(); ++i)
        if (t[i].unicode() >= 0x80)
            return is(token, word);
    if (token.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = t[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        char16_t w = char16_t(word[i]);
        if (w >= u'A' && w <= u'Z')
            w += u'a' - u'A';
        if (c != w)
            return false;
    }
    return true;
}

OP_OperationPtr call(const QString& name)
{
    // Callers append the operands from argument 2 on.
    auto op = OP_Operation::create(OP_Function);
    op->Arguments()->AddFast(modOPLib::OP_FormVariable(name));
    return op;
}

// Aggr / Share / Sum: an expression, "by" and a break-by clause.
bool byForm(OP_Parse& p, const QString& name, OP_ExpressionPtr& result)
{
    // The scope lasts until the return, so it covers the expression and the break-by clause alike.
    OP_Parse::ValueAtScope scope(p, false);
    OP_ExpressionPtr ex;
    OP_ExpressionPtr clause;
    if (!p.Expression(ex))
        p.ReportSyntaxError(QStringLiteral("Expression expected"));
    if (!p.NextItem(QStringLiteral("By")))
        p.ReportSyntaxError(QStringLiteral("Expected By clause"));
    if (!p.BreakByClause(clause))
        p.ReportSyntaxError(QStringLiteral("Expected By clause"));
    // "Sum x by y" becomes the arguments Sum, x and the clause for y, in the order
    // printFunctionCall() expects them.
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
    // The form name is kept as a text constant. With the optional entity, Form(a, b) has three
    // arguments; Form(a) has two.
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
    // Kept so that each later attempt, and a false answer, can return to the same place.
    const int start = p.pos();
    QStringView token;
    const bool hasToken = p.NextStrView(token);
    if (hasToken && isKeyword(token, "Aggr"))
        return byForm(p, QStringLiteral("Aggr"), result);
    // Share and Sum keep the spelling typed, so "SUM x by y" is named SUM; the printer compares
    // these names in any letter case.
    if (hasToken && (isKeyword(token, "Share") || isKeyword(token, "Sum")))
        return byForm(p, token.toString(), result);
    if (hasToken && isKeyword(token, "Form"))
        return formForm(p, result);

    // A variable followed by "@" and a fixed clause (not where the "@" begins an enquiry's own fixed
    // clause), or by "Details". The variable is read once for both forms.
    p.setPos(start);
    OP_ExpressionPtr var;
    if (p.Variable(var)) {
        const int afterVariable = p.pos();
        OP_ExpressionPtr fixed;
        // The peeked character is a cheap first test for both "@" and "Details"; it still holds
        // below because the position is set back to just after the variable.
        const char16_t next = p.peekChar();
        if (p.valueAtCallsAllowed() && OP_Parse::mayBegin(next, u'@') && p.NextItem(QStringLiteral("@"))
            && p.FixedClause(fixed)) {
            auto op = call(QStringLiteral("@"));
            op->Arguments()->AddFast(var);
            op->Arguments()->AddFast(fixed);
            result = op;
            return true;
        }
        // An "@" may have been read without a fixed clause after it; this gives it back before
        // "Details" is tried.
        p.setPos(afterVariable);
        if (OP_Parse::mayBegin(next, u'd') && p.NextItem(QStringLiteral("Details"))) {
            auto op = call(QStringLiteral("Details"));
            op->Arguments()->AddFast(var);
            if (p.NextItem(QStringLiteral("("))) {
                OP_Parse::NestingGuard guard(p);
                OP_Parse::ValueAtScope scope(p, false);
                // "v Details ()" and "v Details" both give a call of two arguments, the name and
                // v; listed items follow from argument 3.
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
        // A failed reading is recorded as well: no node, with the end equal to the start.
        p.keepVariable(start, start, nullptr);
    }

    // a registered function
    p.setPos(start);
    auto functions = QX_LibGlobals::OP_FunctionList();
    // The QString made here borrows the token's characters without copying them, so it must not
    // outlive this test.
    if (functions && p.NextStrView(token) && functions->Exists(QString::fromRawData(token.data(), token.size()))) {
        auto op = call(token.toString());
        // The brackets are optional for a registered function, but once opened they must be
        // closed.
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
    QString out;
    printFunctionCall(operation, out);
    return out;
}

void printFunctionCall(const OP_Operation& operation, QString& out)
{
    if (operation.Operator() != OP_Function)
        return;
    const auto& args = operation.Arguments()->items();
    const int count = int(args.size());
    const OP_ExpressionPtr none;
    // Arguments count from 1 while the items count from 0. A missing argument gives the null node,
    // so a short call does not read past the end.
    auto arg = [&](int i) -> const OP_ExpressionPtr& { return i >= 1 && i <= count ? args[i - 1] : none; };
    auto printFrom = [&](int first) {
        for (int i = first; i <= count; ++i) {
            if (i > first)
                out += QLatin1String(", ");
            OP_Expression::printTextOf(args[i - 1], out);
        }
    };
    const qsizetype nameStart = out.size();
    OP_Expression::printTextOf(arg(1), out);
    // This view looks into out itself, so it must not be used after out has been changed; each
    // branch below tests it before appending.
    const QStringView name = QStringView(out).mid(nameStart);
    if (is(name, "Aggr") || is(name, "Share") || is(name, "Sum")) {
        out += QLatin1Char(' ');
        OP_Expression::printTextOf(arg(2), out);
        out += QLatin1String(" by ");
        OP_Expression::printTextOf(arg(3), out);
        return;
    }
    if (name == QLatin1String("@")) {
        // The value-at call prints its variable first: the name written above gives way to it.
        out.truncate(nameStart);
        OP_Expression::printTextOf(arg(2), out);
        out += QLatin1String(" @");
        OP_Expression::printTextOf(arg(3), out);
        return;
    }
    if (is(name, "Details")) {
        // The arguments Details, v, a and b print as "v Details (a, b)"; the name already written
        // is cut off first.
        out.truncate(nameStart);
        OP_Expression::printTextOf(arg(2), out);
        out += QLatin1String(" Details (");
        printFrom(3);
        out += QLatin1Char(')');
        return;
    }
    // The first "(" inside the call's brackets opens the argument list when it is read back, so
    // arguments whose text begins with a bracket get a bracket of their own around the whole list.
    out += QLatin1Char('(');
    const qsizetype argsStart = out.size();
    printFrom(2);
    // For f with the argument text (a+b)*c the result is "f(((a+b)*c))", while a plain argument a
    // gives "f(a)". The size test covers a call without arguments, which prints "f()".
    if (out.size() > argsStart && out.at(argsStart) == QLatin1Char('(')) {
        out.insert(argsStart, QLatin1Char('('));
        out += QLatin1String("))");
    } else {
        out += QLatin1Char(')');
    }
}

}  // namespace modFunctions
