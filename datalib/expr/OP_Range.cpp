/*
 * Keeps both bounds of a range as a two-item argument list, low first, and reads, copies, compares
 * and prints them from there. Nodes must come from create, because the constructor alone leaves
 * the list null and the other methods use it untested. Printing picks one of three forms according
 * to which bounds yield text.
 */
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Values.h"

OP_RangePtr OP_Range::create(const OP_ExpressionPtr& low, const OP_ExpressionPtr& high)
{
    auto r = std::make_shared<OP_Range>();
    r->args_ = OP_Expressions::create();
    r->args_->AddFast(low);
    r->args_->AddFast(high);
    return r;
}

OP_ExpressionPtr OP_Range::Low() const { return args_->item(1); }
OP_ExpressionPtr OP_Range::High() const { return args_->item(2); }

OP_ExpressionPtr OP_Range::Copy() const
{
    auto low = Low();
    auto high = High();
    // A null bound stays null, so the copy keeps two places in its list.
    return create(low ? low->Copy() : nullptr, high ? high->Copy() : nullptr);
}

bool OP_Range::Equals(const OP_ExpressionPtr& ex) const { return ex && args_->Equals(ex->Arguments()); }

namespace {
// Appends a bound's text: the constant's when its value is not blank, else nothing (an open end).
void printRangeBound(const OP_ExpressionPtr& bound, QString& out)
{
    // The node kind stands in for a dynamic cast, which relies on only OP_Constant nodes carrying
    // the Constant kind.
    auto c = bound && bound->nodeKind() == OP_Expression::NodeKind::Constant
                 ? static_cast<const OP_Constant*>(bound.get())
                 : nullptr;
    if (c && !OP_Values::isBlank(c->Value()))
        c->printTo(out);
}
}  // namespace

QString OP_Range::toString() const
{
    QString out;
    printTo(out);
    return out;
}

void OP_Range::printTo(QString& out) const
{
    const auto& args = args_->items();
    const OP_ExpressionPtr none;
    const OP_ExpressionPtr& low = args.size() >= 1 ? args[0] : none;
    const OP_ExpressionPtr& high = args.size() >= 2 ? args[1] : none;
    // out may already hold the caller's text, so a bound counts as open when out has not grown,
    // not when it is empty.
    const qsizetype start = out.size();
    printRangeBound(low, out);
    // With both ends open, "<=" alone is written.
    if (out.size() == start) {
        out += QLatin1String("<=");
        printRangeBound(high, out);
        return;
    }
    out += QLatin1Char('-');
    const qsizetype dash = out.size();
    printRangeBound(high, out);
    if (out.size() == dash) {
        // No upper bound: ">=" and the lower one.
        out.chop(1);
        // For low 5 and an open high, out gains "5-", loses the dash and becomes ">=5".
        out.insert(start, QLatin1String(">="));
    }
}

const rt::MemberTable* OP_Range::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(OP_Expression::contractTable());
        t.property<OP_Range>("Low", [](OP_Range& s) { auto l = s.Low(); return l ? rt::Variant(l) : rt::Variant::nothing(); });
        t.property<OP_Range>("High", [](OP_Range& s) { auto h = s.High(); return h ? rt::Variant(h) : rt::Variant::nothing(); });
        return t;
    }();
    return &table;
}
