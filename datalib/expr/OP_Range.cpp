#include "datalib/expr/OP_Range.h"
#include <QStringBuilder>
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
    return create(low ? low->Copy() : nullptr, high ? high->Copy() : nullptr);
}

bool OP_Range::Equals(const OP_ExpressionPtr& ex) const { return ex && args_->Equals(ex->Arguments()); }

namespace {
// A bound's text: the constant's when its value is not blank, else empty (an open end).
QString boundText(const OP_ExpressionPtr& bound)
{
    auto c = std::dynamic_pointer_cast<OP_Constant>(bound);
    if (!c || OP_Values::isBlank(c->Value()))
        return QString();
    return c->toString();
}
}  // namespace

QString OP_Range::toString() const
{
    const QString low = boundText(Low());
    const QString high = boundText(High());
    if (low.isEmpty())
        return QLatin1String("<=") % high;
    if (high.isEmpty())
        return QLatin1String(">=") % low;
    return low % QLatin1Char('-') % high;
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
