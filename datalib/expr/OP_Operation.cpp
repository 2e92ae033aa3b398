/*
 * Builds, copies, compares and prints the operation nodes of an expression tree. A node is an
 * operator code with an argument collection counted from 1, where a function call keeps its name
 * in the first argument. Text is produced by printTo, which passes function calls to modFunctions,
 * writes the sign of a lone negation or inversion, or turns to captionText or printOperandsTo.
 * Nested operations print through the same methods into one shared output string, so each call has
 * to remember where its own part begins.
 */
#include "datalib/expr/OP_Operation.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modFunctions.h"
#include "platform/runtime/RuntimeError.h"

OP_OperationPtr OP_Operation::create(int op, const OP_ExpressionsPtr& args)
{
    // The collection passed in is kept, not copied: the caller and the node share it afterwards.
    // With none given an empty one is made, because the other methods use args_ without testing it
    // for null.
    auto o = std::make_shared<OP_Operation>();
    o->operator_ = op;
    o->args_ = args ? args : OP_Expressions::create();
    return o;
}

OP_OperationPtr OP_Operation::create(int op, std::initializer_list<OP_ExpressionPtr> args)
{
    auto o = create(op);
    for (const auto& a : args)
        o->args_->AddFast(a);
    return o;
}

QString OP_Operation::FunctionName() const
{
    if (operator_ != OP_Function || args_->Count() < 1)
        return QString();
    return OP_Expression::textOf(args_->item(1));
}

// A lower number binds more tightly, the same scale as the parser's levels. Functions fall to 0,
// which printOperandsTo takes to mean that no brackets are needed.
int OP_Operation::priorityOf(int op)
{
    switch (op) {
    case OP_Or: return 5;
    case OP_And: return 4;
    case OP_Plus:
    case OP_Minus: return 2;
    case OP_Multiply:
    case OP_Divide: return 1;
    case OP_Equals:
    case OP_GreaterEquals:
    case OP_LessEquals: return 3;
    default: return 0;
    }
}

QString OP_Operation::separatorOf(int op)
{
    switch (op) {
    case OP_Or: return QStringLiteral(" or ");
    case OP_And: return QStringLiteral(" and ");
    case OP_Plus: return QStringLiteral("+");
    case OP_Minus: return QStringLiteral("-");
    case OP_Multiply: return QStringLiteral("*");
    case OP_Divide: return QStringLiteral("/");
    case OP_Equals: return QStringLiteral("=");
    case OP_GreaterEquals: return QStringLiteral(">=");
    case OP_LessEquals: return QStringLiteral("<=");
    default: return QString();
    }
}

OP_ExpressionPtr OP_Operation::Copy() const
{
    auto o = create(operator_);
    // A null argument is copied as null rather than skipped, so the later arguments keep their
    // positions.
    for (const auto& a : *args_)
        o->args_->AddFast(a ? a->Copy() : nullptr);
    return o;
}

bool OP_Operation::Equals(const OP_ExpressionPtr& ex) const
{
    // a+b and a*b have the same arguments: the operator decides too.
    auto other = std::dynamic_pointer_cast<OP_Operation>(ex);
    return other && other->operator_ == operator_ && args_->Equals(other->args_);
}

void OP_Operation::printOperandsTo(QString& out) const
{
    const int prio = Priority();
    // The string may already hold the text of outer operations or a sign, so "first operand" is
    // judged from this mark and not from an empty string. For -a the sign is already there, and no
    // second "-" is put before the a.
    const qsizetype start = out.size();
    auto separate = [&] {
        if (out.size() > start)
            out += separatorOf(operator_);
    };
    for (const auto& arg : *args_) {
        auto op = arg && arg->nodeKind() == NodeKind::Operation ? static_cast<const OP_Operation*>(arg.get()) : nullptr;
        if (!op) {
            separate();
            OP_Expression::printTextOf(arg, out);
            continue;
        }
        const int argOp = op->Operator();
        // Division is stored as a product with an inversion: a/b is OP_Multiply(a, OP_Divide(b)).
        // The "/" takes the place of the "*", so neither separate() nor printTo is used here;
        // either would add a second sign.
        if (operator_ == OP_Multiply && argOp == OP_Divide) {
            out += QLatin1Char('/');
            op->printOperandsTo(out);
            continue;
        }
        // Subtraction works the same way: OP_Plus(a, OP_Minus(b)) prints as a-b, not as a+-b.
        if (operator_ == OP_Plus && argOp == OP_Minus) {
            out += QLatin1Char('-');
            op->printOperandsTo(out);
            continue;
        }
        // Brackets where the operator binds less tightly, after a lone negation or inversion, and
        // around a nested operation of the same kind, whose brackets came from the text.
        const int argPrio = op->Priority();
        // Three cases, by example: a sum (2) inside a product (1) gives a*(b+c); a sum under a
        // lone negation has equal priority but needs brackets, as -(b+c) would otherwise negate b
        // alone; a sum directly inside a sum gives a+(b+c).
        const bool bracket = argPrio > prio
                             || (argPrio == prio && argPrio != 0
                                 && (operator_ == OP_Minus || operator_ == OP_Divide || argOp == operator_));
        separate();
        if (bracket) {
            out += QLatin1Char('(');
            // The full printTo is used here, since the nested operation may be a function call or
            // carry its own sign.
            op->printTo(out);
            out += QLatin1Char(')');
        } else {
            op->printTo(out);
        }
    }
}

namespace {

// The caption of a range as a filter value: "<= high" or ">= low" for an open end, "low - high"
// for both; empty when it is not a range or has no bound.
QString rangeCaption(const OP_ExpressionPtr& value)
{
    const auto range = value && value->nodeKind() == OP_Expression::NodeKind::Range ? std::static_pointer_cast<OP_Range>(value) : nullptr;
    if (!range)
        return QString();
    // A bound is a constant whose value is not blank; anything else is an open end.
    auto bound = [](const OP_ExpressionPtr& b, QString& text) {
        const auto c = b && b->nodeKind() == OP_Expression::NodeKind::Constant ? static_cast<const OP_Constant*>(b.get()) : nullptr;
        if (!c || OP_Values::isBlank(c->Value()))
            return false;
        c->printTo(text);
        return true;
    };
    QString low, high;
    const bool hasLow = bound(range->Low(), low);
    const bool hasHigh = bound(range->High(), high);
    if (hasLow && hasHigh)
        return low + QStringLiteral(" - ") + high;
    if (hasLow)
        return QStringLiteral(">= ") + low;
    if (hasHigh)
        return QStringLiteral("<= ") + high;
    return QString();
}

}  // namespace

QString OP_Operation::captionText() const
{
    // A filter item: left out when its field is hidden; the variable is dropped unless the field
    // asks for its caption in texts. A range reads with its own operator ("Customer <= Starling
    // Court"), never after the equals sign.
    if (operator_ == OP_Equals) {
        auto var = std::dynamic_pointer_cast<OP_Variable>(args_->item(1));
        if (var) {
            auto f = var->Field();
            if (!f)
                rt::raise(rt::errObjectNotSet, QStringLiteral("OP_Operation::toString"));
            // A hidden field yields one blank instead of an empty text, as do the other branches
            // that have nothing to show.
            if (!f->Visible())
                return QStringLiteral(" ");
            QString values;
            bool openRange = false;
            // The values start at the second argument; the first is the variable.
            for (int i = 2; i <= args_->Count(); ++i) {
                if (!values.isEmpty())
                    values += separatorOf(operator_);
                const OP_ExpressionPtr value = args_->item(i);
                const QString range = rangeCaption(value);
                // The sign of an open range replaces the equals sign when it is the sole value:
                // Customer with the range up to 5 reads "Customer <= 5". With two or more values
                // the equals sign stays, because it also separates the values.
                if (args_->Count() == 2 && (range.startsWith(QLatin1String("<= ")) || range.startsWith(QLatin1String(">= "))))
                    openRange = true;
                values += range.isEmpty() ? OP_Expression::textOf(value) : range;
            }
            if (!f->InsCaption())
                return values.isEmpty() ? QStringLiteral(" ") : values;
            QString out;
            var->printTo(out);
            out += openRange ? QStringLiteral(" ") : separatorOf(operator_);
            out += values;
            return out;
        }
    }
    QString out;
    printOperandsTo(out);
    return out.isEmpty() ? QStringLiteral(" ") : out;
}

QString OP_Operation::toString() const
{
    QString out;
    printTo(out);
    return out;
}

void OP_Operation::printTo(QString& out) const
{
    // The order of the tests matters: functions, negations and inversions are dealt with before
    // the caption mode is looked at, so captionText sees the remaining operators alone.
    if (operator_ == OP_Function) {
        modFunctions::printFunctionCall(*this, out);
        return;
    }
    // A negation or inversion standing alone carries its own sign.
    if (operator_ == OP_Minus) {
        out += QLatin1Char('-');
        printOperandsTo(out);
        return;
    }
    if (operator_ == OP_Divide) {
        out += QLatin1Char('/');
        printOperandsTo(out);
        return;
    }
    if (OP_PrintModes::captionMode()) {
        out += captionText();
        return;
    }
    printOperandsTo(out);
}

const rt::MemberTable* OP_Operation::memberTable() const
{
    // The table is built at the first call and shared by all operations. It starts from the
    // members of the base contract; FunctionName and Priority get no setter, so by name they can
    // be read but not assigned.
    static const rt::MemberTable table = [] {
        rt::MemberTable t(OP_Expression::contractTable());
        using O = OP_Operation;
        t.property<O>("operator", [](O& s) { return rt::Variant(s.Operator()); },
                      [](O& s, const rt::Variant& v) { s.setOperator(int(v.toLong())); });
        t.property<O>("FunctionName", [](O& s) { return rt::Variant(s.FunctionName()); });
        t.property<O>("Priority", [](O& s) { return rt::Variant(s.Priority()); });
        return t;
    }();
    return &table;
}
