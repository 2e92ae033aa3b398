/*
 * Writes an expression tree as SQL text in the dialect of one database. A call to toString first
 * takes the dialect and the international flag from the connection, then render picks the writer
 * by node type: variable, operation or constant. Sub-expressions go back through nested, which
 * hands them to the installed renderer when that is another object. An equality becomes a set of
 * alternatives, where long runs of plain values shrink to IN conditions over a work table or over
 * listed literals. The dialect and the flag are the state these steps share, so they must be
 * current before rendering starts.
 */
#include "framework/db/DB_SQLRenderer.h"

#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/clsTracer.h"
#include "framework/db/DB_Dialect.h"
#include "framework/db/DB_IConnectionState.h"
#include "framework/db/DB_KeyTables.h"
#include "platform/runtime/RuntimeError.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const QString kSource = QStringLiteral("clsDatabase::OP_IToString_toString");

bool isBlank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::Framework); }

// The value a constant stands for: a marker pair gives its own value.
rt::Variant plainValue(const rt::Variant& v)
{
    // Objects other than pairs, and Nothing, come back unchanged.
    if (v.isObject() && !v.isNothing())
        if (auto pair = v.as<OP_Pair>())
            return pair->Value();
    return v;
}

bool isMarker(const OP_Constant& c) { return c.Value().isObject() && c.Value().as<OP_Pair>() != nullptr; }

// The blank marker, or a constant whose value is blank.
bool isValueBlank(const OP_Constant& c) { return isBlank(c.Value()); }

// The non-blank marker: a pair whose value reads "Nonblank".
bool isValueNonBlank(const OP_Constant& c)
{
    // The marker test comes first, so a plain text constant that happens to read "Nonblank" is
    // still compared as text.
    return isMarker(c) && plainValue(c.Value()).toString().compare(QLatin1String("Nonblank"), Qt::CaseInsensitive) == 0;
}

// A constant's value, or the value of a one-item list's constant; Null for anything else.
rt::Variant valueOf(const OP_ExpressionPtr& ex)
{
    if (auto c = std::dynamic_pointer_cast<OP_Constant>(ex))
        return c->Value();
    // Only a list of exactly one item counts. An empty or longer list falls through to Null.
    if (auto l = std::dynamic_pointer_cast<OP_List>(ex)) {
        auto items = l->Arguments();
        if (items && items->Count() == 1) {
            auto c = std::dynamic_pointer_cast<OP_Constant>(items->item(1));
            if (!c)
                rt::raise(rt::errTypeMismatch, kSource);
            return c->Value();
        }
    }
    return rt::Variant::null();
}

OP_OperationPtr asOperation(const OP_ExpressionPtr& ex) { return std::dynamic_pointer_cast<OP_Operation>(ex); }

// A value's text for an error message, whatever it holds.
QString valueText(const rt::Variant& v)
{
    // Reading the text can raise an error of its own. The type name then stands in, so that
    // building a message or a fallback literal does not fail on the value it is about.
    try {
        return plainValue(v).toString();
    } catch (const rt::RuntimeError&) {
        return v.typeName();
    }
}

// Shortest digits that read back to the same number, written as mantissa "E" sign exponent, with a
// point after the first digit even when no decimals follow (1.E+2).
template <class T>
QString scientific(T value)
{
    // Infinity and NaN have no numeric literal in SQL.
    if (!std::isfinite(value))
        return QStringLiteral("NULL");
    // This holds for negative zero too, which would otherwise keep its sign.
    if (value == 0)
        return QStringLiteral("0.E+0");
    char buf[64];
    // The digits depend on T: a single holding 0.1 gives "1e-01" and ends as 1.E-1, while the same
    // number widened to a double first would show the digits of its rounding error.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = text.left(e);
    if (!mantissa.contains(QLatin1Char('.')))
        mantissa += QLatin1Char('.');
    // Reading the exponent as a number drops its plus sign and leading zeros. 1234.5 arrives as
    // "1.2345e+03" and leaves as 1.2345E+3.
    const int exponent = text.mid(e + 1).toInt();
    return mantissa + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + QString::number(std::abs(exponent));
}

// Two to four decimals with a point: 12.50, 12.3456.
QString currencyText(rt::Currency c)
{
    const bool negative = c.scaled < 0;
    // The scaled value counts ten-thousandths. Negating it in unsigned arithmetic stays defined
    // even for the lowest value, whose positive counterpart does not fit the signed type.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(c.scaled)
                                                  : static_cast<unsigned long long>(c.scaled);
    // The padding keeps the place of small fractions: 120005 leaves a remainder of 5, which must
    // read 0005 to give 12.0005. For 125000 the remainder 5000 is cut to 50, giving 12.50.
    QString fraction = QString::number(magnitude % 10000).rightJustified(4, QLatin1Char('0'));
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10000) + QLatin1Char('.') + fraction;
}

// A date form with its parts filled in.
QString fillDate(const QString& form, int y, int m, int d, int h, int n, int s)
{
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };
    QString out;
    out.reserve(form.size() + 8);
    // Text outside braces is copied as it stands, and a key not listed here writes nothing. Long
    // keys pad with zeros, short ones do not: for March {mm} gives 03 and {m} gives 3. A form must
    // close each brace it opens, because the scan resumes at the closing one.
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (form[i] == QLatin1Char('{')) {
            const qsizetype close = form.indexOf(QLatin1Char('}'), i);
            const QString key = form.mid(i + 1, close - i - 1);
            i = close;
            if (key == QLatin1String("y")) out += QString::number(y);
            else if (key == QLatin1String("m")) out += QString::number(m);
            else if (key == QLatin1String("d")) out += QString::number(d);
            else if (key == QLatin1String("h")) out += QString::number(h);
            else if (key == QLatin1String("n")) out += QString::number(n);
            else if (key == QLatin1String("s")) out += QString::number(s);
            else if (key == QLatin1String("yyyy")) out += pad(y, 4);
            else if (key == QLatin1String("mm")) out += pad(m, 2);
            else if (key == QLatin1String("dd")) out += pad(d, 2);
            else if (key == QLatin1String("hh")) out += pad(h, 2);
            else if (key == QLatin1String("nn")) out += pad(n, 2);
            else if (key == QLatin1String("ss")) out += pad(s, 2);
            continue;
        }
        out += form[i];
    }
    return out;
}

}  // namespace

// Fixes the dialect for good: with no connection to follow, later calls leave both settings alone,
// and long value lists are written out instead of going to a work table. Only the address of the
// dialect is kept, so it must outlive the renderer.
DB_SQLRenderer::DB_SQLRenderer(const DB_Dialect& dialect, bool isInternational)
    : dialect_(&dialect), international_(isInternational)
{
}

// The Access dialect is only the starting value, used until a rendering finds the connection
// alive. The weak reference does not prolong the connection's life.
DB_SQLRenderer::DB_SQLRenderer(std::weak_ptr<DB_IConnectionState> connection)
    : dialect_(&DB_Dialect::access()), international_(false), connection_(std::move(connection))
{
}

void DB_SQLRenderer::follow()
{
    // Once the connection is gone, the settings last read from it stay in force.
    if (auto c = connection_.lock()) {
        dialect_ = &DB_Dialect::forType(c->databaseType());
        international_ = c->isInternational();
    }
}

QString DB_SQLRenderer::strOperator(int op)
{
    // The words need spaces around them, the symbols do not. An operator not listed gives an empty
    // text, so its operands would be joined with nothing between them.
    switch (op) {
    case OP_Or: return QStringLiteral(" or ");
    case OP_And: return QStringLiteral(" and ");
    case OP_Plus: return QStringLiteral("+");
    case OP_Minus: return QStringLiteral("-");
    case OP_Multiply: return QStringLiteral("*");
    case OP_Divide: return QStringLiteral("/");
    case OP_Function: return QStringLiteral(" ");
    case OP_Equals: return QStringLiteral("=");
    case OP_GreaterEquals: return QStringLiteral(">=");
    case OP_LessEquals: return QStringLiteral("<=");
    default: return QString();
    }
}

QString DB_SQLRenderer::toString(const OP_ExpressionPtr& ex)
{
    QString text;
    // This text serves only the trace, so an expression that cannot describe itself must not stop
    // the rendering.
    try {
        text = OP_Expression::textOf(ex);
    } catch (const rt::RuntimeError&) {
    }
    auto tracer = clsTracer::Enter(QStringLiteral("clsDatabase"), QStringLiteral("OP_IToString_toString"), text);
    // Has to run before render, whose writers read the dialect without checking the connection
    // again.
    follow();
    return render(ex);
}

QString DB_SQLRenderer::nested(const OP_ExpressionPtr& ex)
{
    // Handing sub-expressions to the installed renderer lets it decide about each inner level, not
    // just the outermost one. The comparison with this avoids a detour when the installed renderer
    // is the one already running.
    if (auto installed = QX_LibGlobals::QX_GetSQLObj(); installed && installed.get() != this)
        return installed->toString(ex);
    return toString(ex);
}

QString DB_SQLRenderer::render(const OP_ExpressionPtr& ex)
{
    if (!ex)
        rt::raise(rt::errObjectNotSet, kSource);
    if (auto var = std::dynamic_pointer_cast<OP_Variable>(ex))
        return variable(*var);
    if (auto op = asOperation(ex))
        return operation(*op);
    if (auto c = std::dynamic_pointer_cast<OP_Constant>(ex))
        return constant(*c);
    // Lists and ranges have an SQL form only as the right side of an equality, where listMatch
    // takes them apart. Reached from here, they give their own text.
    return ex->toString();
}

QString DB_SQLRenderer::variable(const OP_Variable& var)
{
    QString text;
    // A computing expression wins over the linked expression, and the plain name is the last
    // resort.
    if (isBlank(var.ComputeExpr()))
        text = var.expr() ? nested(var.expr()) : var.Name();
    else
        text = var.ComputeExpr();
    // operands adds parentheses only around operations, so a variable that stands for a sum must
    // bring its own: with "a+b" behind it, a product with c reads (a+b)*c and not a+b*c. This is a
    // plain search of the text, so a name containing a hyphen is wrapped as well.
    for (QChar ch : QStringLiteral("+-*/"))
        if (text.contains(ch))
            return QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

QString DB_SQLRenderer::operation(const OP_Operation& op)
{
    switch (op.Operator()) {
    case OP_NotEquals: {
        // The negation reuses the equality over the same arguments, so a list of 1 and 2 gives NOT
        // ((x=1 OR x=2)), and an empty list gives NOT (1=2), which is true for each row.
        auto eq = OP_Operation::create(OP_Equals, op.Arguments());
        return QStringLiteral(" NOT (") + nested(eq) + QLatin1Char(')');
    }
    case OP_Equals:
        return listMatch(op);
    case OP_Function: {
        // A sort direction follows its expression, which is the second argument. Other functions
        // have their arguments joined by spaces.
        const QString name = op.FunctionName();
        if (name.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
            return nested(op.Arguments()->item(2)) + QLatin1Char(' ') + name;
        return operands(op);
    }
    // A negation or inversion standing alone keeps its sign; inside a sum or product the enclosing
    // operation writes it.
    case OP_Minus:
        return QLatin1Char('-') + operands(op);
    case OP_Divide:
        // The 1.0 makes the division a real one where the database would divide whole numbers as
        // integers.
        return QStringLiteral("1.0/") + DB_Dialect::fill(dialect_->divisorGuard, operands(op));
    default:
        return operands(op);
    }
}

// Joins the arguments with the operator, folding signs into it: a plus a negated b gives a-b
// instead of a+-b, and a times an inverted b gives a division. Missing arguments give an empty
// text.
QString DB_SQLRenderer::operands(const OP_Operation& op)
{
    const int self = op.Operator();
    const int prio = op.Priority();
    QString text;
    bool forcedReal = false;
    const auto args = op.Arguments();
    for (int i = 1; args && i <= args->Count(); ++i) {
        const OP_ExpressionPtr arg = args->item(i);
        const auto argOp = asOperation(arg);
        // Zero stands for an argument that is not an operation.
        const int argCode = argOp ? argOp->Operator() : 0;
        // A negated term of a sum or an inverted factor of a product: written here with its sign.
        const bool signed_ = (self == OP_Plus && argCode == OP_Minus) || (self == OP_Multiply && argCode == OP_Divide);
        // A folded term is written without its own sign. The inner call still brackets a compound
        // operand of equal priority, so subtracting a sum of b and c gives a-(b+c).
        QString r = signed_ ? operands(*argOp) : nested(arg);
        QString opText = strOperator(self);
        if (argCode == OP_Divide) {
            // What stands before the first divisor is made real, so that whole numbers are not
            // divided as integers. One conversion is enough: a times inverted b and c becomes
            // (a*1.0)/b/c, with each divisor in the dialect's guard. A divisor in first place gets
            // its 1.0 further down.
            if (self == OP_Multiply && i > 1 && !forcedReal) {
                text = QLatin1Char('(') + text + QStringLiteral("*1.0)");
                forcedReal = true;
            }
            r = DB_Dialect::fill(dialect_->divisorGuard, r);
        }
        if (signed_)
            opText = strOperator(argCode);
        // A higher priority number binds more loosely and needs parentheses. Equal priority needs
        // them only under a division or negation, where regrouping would change the result.
        if (argOp && (argOp->Priority() > prio || (argOp->Priority() == prio && (self == OP_Divide || self == OP_Minus))))
            r = QLatin1Char('(') + r + QLatin1Char(')');
        // Wrapped after the parentheses and before the sign is attached, so the sign stays outside
        // the dialect's form.
        if (self == OP_Plus)
            r = DB_Dialect::fill(dialect_->sumOperand, r);
        // The first term has no operator before it. If it is folded, its sign or 1.0/ has to be
        // written here, since the inner call left it out.
        if (!isBlank(text))
            text += opText;
        else if (signed_)
            text = argCode == OP_Minus ? QStringLiteral("-") : QStringLiteral("1.0/");
        text += r;
    }
    return text;
}

QString DB_SQLRenderer::listMatch(const OP_Operation& op)
{
    const auto args = op.Arguments();
    auto var = std::dynamic_pointer_cast<OP_Variable>(args ? args->item(1) : nullptr);
    // The left side must be a variable, because the terms are built around a column text. Missing
    // arguments end here too, which makes the later access to the second one possible.
    if (!var)
        rt::raise(rt::errTypeMismatch, kSource);
    // The computing expression comes first, then the database name, then the plain name. No
    // parentheses are added, as comparisons bind more loosely than arithmetic.
    QString column = var->ComputeExpr();
    if (isBlank(column))
        column = isBlank(var->DBName()) ? var->Name() : var->DBName().toString();

    QVector<OP_ExpressionPtr> values;
    const OP_ExpressionPtr side = args->item(2);
    if (auto list = std::dynamic_pointer_cast<OP_List>(side)) {
        if (auto items = list->Arguments())
            values = items->items();
    } else if (side) {
        values.push_back(side);
    }
    // No values means no row can match, and an empty text would break the surrounding condition.
    if (values.isEmpty())
        return QStringLiteral("1=2");

    QStringList terms;
    // Must precede the loop: it removes the values it has covered, and the loop writes one term
    // for each that remains.
    if (values.size() >= DB_KeyTables::kLongList)
        terms = valueSetTerms(column, values);
    for (const OP_ExpressionPtr& value : values) {
        if (auto c = std::dynamic_pointer_cast<OP_Constant>(value))
            terms << constantTerm(column, c);
        else if (auto r = std::dynamic_pointer_cast<OP_Range>(value))
            terms << rangeTerm(column, *r);
        else
            terms << column + QLatin1Char('=') + nested(value);
    }
    return anyOf(terms);
}

// Returns IN conditions for the large groups of plain values and erases those values from the
// caller's list. Whatever stays in the list is still to be written by the caller.
QStringList DB_SQLRenderer::valueSetTerms(const QString& column, QVector<OP_ExpressionPtr>& values)
{
    // The plain values of each type, in their order: no marker, no pattern, no Boolean (whose terms
    // are tests of their own).
    QMap<int, QVector<OP_ConstantPtr>> byType;
    for (const OP_ExpressionPtr& value : values) {
        const auto c = std::dynamic_pointer_cast<OP_Constant>(value);
        // What is skipped here stays in the list and gets its own term, since blanks need IS NULL
        // and patterns need LIKE.
        if (!c || !c->fld() || isMarker(*c) || isValueBlank(*c))
            continue;
        const QX_FieldPtr& fld = c->fld();
        const int type = fld->dataType();
        if (type == 1 || (fld->WithLike() && valueText(c->Value()).contains(QLatin1Char('*'))))
            continue;
        byType[type] << c;
    }
    QStringList terms;
    QSet<const OP_Expression*> covered;
    DB_KeyTables* keys = nullptr;
    // Without a live connection there are no work tables, and the values are listed instead.
    if (const auto c = connection_.lock())
        keys = c->keyTables();
    for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
        const QVector<OP_ConstantPtr>& group = it.value();
        // The whole list was long enough, but each type must reach the limit by itself. A smaller
        // group stays behind for single comparisons.
        if (group.size() < DB_KeyTables::kLongList)
            continue;
        QString table;
        if (keys) {
            QVector<rt::Variant> plain;
            plain.reserve(group.size());
            int width = 0;
            for (const OP_ConstantPtr& c : group) {
                plain << c->Value();
                // The table's column has to hold the widest field of the group.
                width = std::max(width, int(c->fld()->width()));
            }
            // A table that cannot be made (a server refusing it) leaves the values listed below.
            rt::tryRun([&] { table = keys->tableFor(it.key(), width, plain); });
        }
        // The name is empty when there are no work tables or when making one failed.
        if (!table.isEmpty()) {
            terms << column + QStringLiteral(" IN (SELECT ") + DB_KeyTables::column() + QStringLiteral(" FROM ") + table +
                         QLatin1Char(')');
        } else {
            // Without a table the values are listed, a thousand at most to a list (Oracle's limit).
            for (qsizetype from = 0; from < group.size(); from += kValuesPerList) {
                QStringList literals;
                for (qsizetype i = from; i < std::min<qsizetype>(group.size(), from + kValuesPerList); ++i)
                    literals << nested(group[i]);
                terms << column + QStringLiteral(" IN (") + literals.join(QLatin1Char(',')) + QLatin1Char(')');
            }
        }
        for (const OP_ConstantPtr& c : group)
            covered.insert(c.get());
    }
    // Values are recognised by object, not by content, so only constants that went into a group
    // disappear.
    if (!covered.isEmpty())
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [&](const OP_ExpressionPtr& v) { return covered.contains(v.get()); }),
                     values.end());
    return terms;
}

// Joins alternatives into one condition, bracketed when there are several so that an AND or NOT
// around it applies to the whole. The list must not be empty.
QString DB_SQLRenderer::anyOf(const QStringList& terms)
{
    if (terms.size() == 1)
        return terms.first();
    if (terms.size() <= kTermsPerOr)
        return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // Many terms (ranges of a marking): groups of alternatives within alternatives, so that the
    // depth of the condition grows with the logarithm of their number, not with the number.
    QStringList groups;
    // Each round divides the number of terms by kTermsPerOr, rounded up, until one group can hold
    // them. The recursion ends only if that constant is at least two.
    for (qsizetype from = 0; from < terms.size(); from += kTermsPerOr)
        groups << anyOf(terms.mid(from, kTermsPerOr));
    return anyOf(groups);
}

QString DB_SQLRenderer::constantTerm(const QString& column, const OP_ConstantPtr& c)
{
    // A blank value, marker or not, asks for a blank field: "=NULL" would never be true.
    if (isValueBlank(*c))
        return column + QStringLiteral(" IS NULL");
    if (isValueNonBlank(*c))
        return column + QStringLiteral(" IS NOT NULL");
    const QString r = nested(c);
    const QX_FieldPtr& fld = c->fld();
    // The test and the pattern use the finished literal, so its quotes and any national prefix are
    // carried into the LIKE term.
    if (fld && fld->WithLike() && r.contains(QLatin1Char('*')))
        return likeTerm(column, r);
    // Databases store true as 1 or as -1, and a test against zero matches both.
    if (fld && fld->dataType() == 1)
        return column + (rt::valuesEqual(plainValue(c->Value()), rt::Variant(0)) ? QStringLiteral("=0") : QStringLiteral("<>0"));
    return column + QLatin1Char('=') + r;
}

QString DB_SQLRenderer::rangeTerm(const QString& column, const OP_Range& r)
{
    const OP_ExpressionPtr low = r.Low();
    const OP_ExpressionPtr high = r.High();
    QString lowTerm, highTerm;
    // A missing or blank bound leaves its side open, because a comparison with NULL would let no
    // row through. Both bounds are inclusive.
    if (low && !isBlank(valueOf(low)))
        lowTerm = column + QStringLiteral(">=") + nested(low);
    if (high && !isBlank(valueOf(high)))
        highTerm = column + QStringLiteral("<=") + nested(high);
    // Bounds of 5 and 10 give (x>=5 AND x<=10), and the brackets hold the pair together among OR
    // terms.
    if (!lowTerm.isEmpty() && !highTerm.isEmpty())
        return QLatin1Char('(') + lowTerm + QStringLiteral(" AND ") + highTerm + QLatin1Char(')');
    if (!lowTerm.isEmpty())
        return lowTerm;
    if (!highTerm.isEmpty())
        return highTerm;
    // Open at both ends: any value passes. A condition that is always true keeps the text sound
    // wherever it is joined with others.
    return QStringLiteral("1=1");
}

QString DB_SQLRenderer::likeTerm(const QString& column, const QString& rendering) const
{
    // The enquiry's "*" is the wildcard; every other character LIKE would read specially matches itself.
    const bool clause = dialect_->likeEscape == DB_Dialect::LikeEscape::EscapeClause;
    bool escaped = false;
    // Whether anything needs escaping must be known before the pattern is built, since backslashes
    // are doubled only when an ESCAPE clause will follow.
    for (QChar ch : rendering)
        if (dialect_->likeSpecials.contains(ch))
            escaped = true;
    QString pattern;
    pattern.reserve(rendering.size() + 8);
    for (QChar ch : rendering) {
        // The wildcard is tested first, so "*" is translated even in a dialect that counts it
        // among its special characters.
        if (ch == QLatin1Char('*'))
            pattern += dialect_->likeWildcard;
        else if (dialect_->likeSpecials.contains(ch))
            pattern += clause ? QStringLiteral("\\") + ch : QStringLiteral("[") + ch + QLatin1Char(']');
        else if (clause && escaped && ch == QLatin1Char('\\'))
            pattern += QStringLiteral("\\\\");
        else
            pattern += ch;
    }
    QString term = column + QStringLiteral(" LIKE ") + pattern;
    if (clause && escaped)
        term += QStringLiteral(" ESCAPE '\\'");
    return term;
}

QString DB_SQLRenderer::constant(const OP_Constant& c) const
{
    // Comes before the field check, so a blank constant needs no field.
    if (isBlank(c.Value()))
        return QStringLiteral("NULL");
    // The field supplies the data type. Without it there is no way to choose a literal form, so
    // the value is reported instead of guessed at.
    if (!c.fld())
        rt::raise(9899, QString(), QStringLiteral("constant is not linked to a field, value=") + valueText(c.Value()));
    return literal(c.fld()->dataType(), c.Value());
}

QString DB_SQLRenderer::textLiteral(const QString& text) const
{
    const QString quoted = Proc::Quote(text, QStringLiteral("'"));
    // The N prefix marks a national character literal, which keeps characters outside the server's
    // code page. It needs both the international setting and a dialect that knows the prefix.
    return international_ && dialect_->nationalText ? QLatin1Char('N') + quoted : quoted;
}

QString DB_SQLRenderer::dateLiteral(const QString& form, const rt::Variant& value) const
{
    int y, m, d, h, n, s;
    rt::DateParts(value.toDate(), y, m, d, h, n, s);
    return fillDate(form, y, m, d, h, n, s);
}

QString DB_SQLRenderer::literal(int dataType, const rt::Variant& raw) const
{
    if (isBlank(raw))
        return QStringLiteral("NULL");
    const rt::Variant v = plainValue(raw);
    // A value that cannot be read as its type goes in as a quoted text, never as raw SQL.
    try {
        // A case that breaks out, like an error caught below, ends at the quoted text after the
        // switch.
        switch (dataType) {
        case 1:
            return v.toBool() ? dialect_->trueLiteral : QStringLiteral("0");
        case 3:
        case 4: {
            // Whole numbers skip the route through a double, which the other numeric values take.
            if (v.type() == rt::VarType::Integer || v.type() == rt::VarType::Long || v.type() == rt::VarType::Byte)
                return QString::number(v.toLong());
            if (!rt::IsNumeric(v))
                break;
            // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The fixed format
            // keeps large values free of an exponent.
            return QString::number(std::round(v.toDouble()), 'f', 0);
        }
        case 5:
            if (!rt::IsNumeric(v))
                break;
            // A value that is already currency keeps its exact ten-thousandths by not passing
            // through a double.
            return currencyText(v.type() == rt::VarType::Currency ? v.toCurrency() : rt::Currency::fromDouble(v.toDouble()));
        case 6:
            if (!rt::IsNumeric(v))
                break;
            // Read as a single, so that the shortest digits are those of a single.
            return scientific(v.toSingle());
        case 7:
            if (!rt::IsNumeric(v))
                break;
            return scientific(v.toDouble());
        case 8: {
            // Seconds count as a time of day too, so that 00:00:30 is not cut to midnight.
            int y, m, d, h, n, s;
            rt::DateParts(v.toDate(), y, m, d, h, n, s);
            // The time is written only when it is not exactly midnight.
            return fillDate(h || n || s ? dialect_->dateTimeForm : dialect_->dateForm, y, m, d, h, n, s);
        }
        case 25:
            // Unlike type 8, this one keeps the time form even at midnight.
            return dateLiteral(dialect_->dateTimeForm, v);
        case 22:
            return dateLiteral(dialect_->timeForm, v);
        case 10:
        case 12:
            return textLiteral(v.toString());
        default:
            // Numbers and Booleans of the remaining types need no quotes. The invariant text keeps
            // regional settings, such as a decimal comma, out of the statement.
            if (v.isNumber() || v.isBool())
                return v.isBool() ? (v.toBool() ? dialect_->trueLiteral : QStringLiteral("0")) : v.toInvariantString();
            break;
        }
    } catch (const rt::RuntimeError&) {
    }
    // Runs outside the try block, so it uses valueText, which answers with the type name where
    // reading the text raises a runtime error.
    return textLiteral(valueText(v));
}
