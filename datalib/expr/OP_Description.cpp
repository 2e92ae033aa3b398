/*
 * Keeps the four clauses of an enquiry as entries 1 to 4 of one argument collection and turns them
 * into enquiry or caption text. The clause readers and writers share read and write, which put
 * empty lists into missing positions, while position and printing take the entries as they stand.
 * Descriptions have to come from create, because the plain constructor leaves the collection null
 * and the methods use it unchecked.
 */
#include "datalib/expr/OP_Description.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

OP_DescriptionPtr OP_Description::create()
{
    auto d = std::make_shared<OP_Description>();
    d->args_ = OP_Expressions::create();
    // The four empty entries must exist beforehand: Replace appends when the index is past the
    // end, so on an empty collection Replace(4, sort) would land at position 1.
    for (int i = 0; i < 4; ++i)
        d->args_->AddFast(nullptr);
    return d;
}

OP_DescriptionPtr OP_Description::create(const OP_ExpressionPtr& data, const OP_ExpressionPtr& fixed,
                                         const OP_ExpressionPtr& breakBy, const OP_ExpressionPtr& sort)
{
    auto d = std::make_shared<OP_Description>();
    d->args_ = OP_Expressions::create();
    d->args_->AddFast(data);
    d->args_->AddFast(fixed);
    d->args_->AddFast(breakBy);
    d->args_->AddFast(sort);
    return d;
}

OP_ExpressionPtr OP_Description::position(int pos) const { return args_->item(pos); }

// Other positions are ignored; without the test, Replace would append a fifth entry for position
// 5.
void OP_Description::setPosition(int pos, const OP_ExpressionPtr& clause)
{
    if (pos >= 1 && pos <= 4)
        args_->Replace(pos, clause);
}

// Reading can change the description. An empty position gets a stored list so that additions by
// the caller are kept, and from then on the description no longer equals one where that position
// is still nothing.
OP_ExpressionsPtr OP_Description::read(int pos)
{
    auto node = args_->item(pos);
    if (!node) {
        auto list = OP_List::create();
        args_->Replace(pos, list);
        return list->Arguments();
    }
    if (std::dynamic_pointer_cast<OP_List>(node))
        return node->Arguments();
    // Items added to this collection do not reach the description; they have to be written back
    // with a setter such as setData.
    auto single = OP_Expressions::create();
    single->AddFast(node);
    return single;
}

void OP_Description::write(int pos, const OP_ExpressionsPtr& items)
{
    // With only the data set, writing position 4 puts empty lists at 2 and 3 and leaves 1 alone.
    // Existing clauses are never overwritten here.
    for (int i = DataPos; i < pos; ++i)
        if (!args_->item(i))
            args_->Replace(i, OP_List::create());
    // A null collection is stored as an empty list, so a written position is not nothing
    // afterwards.
    args_->Replace(pos, OP_List::create(items ? items : OP_Expressions::create()));
}

OP_ExpressionsPtr OP_Description::Data() { return read(DataPos); }
OP_ExpressionsPtr OP_Description::Fixed() { return read(FixedPos); }
OP_ExpressionsPtr OP_Description::BreakBy() { return read(BreakByPos); }
OP_ExpressionsPtr OP_Description::Sort() { return read(SortPos); }

void OP_Description::setData(const OP_ExpressionsPtr& items)
{
    // The first position has no earlier ones to fill, so write is not needed.
    args_->Replace(DataPos, OP_List::create(items ? items : OP_Expressions::create()));
}
void OP_Description::setFixed(const OP_ExpressionsPtr& items) { write(FixedPos, items); }
void OP_Description::setBreakBy(const OP_ExpressionsPtr& items) { write(BreakByPos, items); }
void OP_Description::setSort(const OP_ExpressionsPtr& items) { write(SortPos, items); }

// Both clauses are gathered into the same collection. Variables used only in the data or sort
// clause are not looked for.
OP_ExpressionsPtr OP_Description::Constraints() const
{
    auto vars = OP_Expressions::create();
    modOPLib::OP_GetListOfVariables(args_->item(FixedPos), vars, false, false);
    modOPLib::OP_GetListOfVariables(args_->item(BreakByPos), vars, false, false);
    return vars;
}

OP_ExpressionPtr OP_Description::Copy() const
{
    // Starting from four empty entries lets each Replace hit its own position, and a missing
    // clause stays missing in the copy.
    auto d = create();
    for (int i = 1; i <= 4; ++i) {
        auto node = args_->item(i);
        d->args_->Replace(i, node ? node->Copy() : nullptr);
    }
    return d;
}

// The comparison is by position, and a missing clause differs from an empty list. A node without
// children gives a null collection, which compares as unequal.
bool OP_Description::Equals(const OP_ExpressionPtr& ex) const { return ex && args_->Equals(ex->Arguments()); }

// Joins the fixed items for caption mode, each expected to be an operation with a variable first
// and its value second. For values printing as North and 2020, where only the first field,
// captioned Region, has InsCaption set, the result is "Region: North, 2020".
QString OP_Description::captionFixedText() const
{
    auto fixed = args_->item(FixedPos);
    auto items = fixed ? fixed->Arguments() : nullptr;
    QStringList parts;
    if (items) {
        for (const auto& item : *items) {
            auto op = std::dynamic_pointer_cast<OP_Operation>(item);
            // A failed cast or missing variable at any step leaves field null and ends in the
            // raise below, which is why op is used without a test after it.
            auto var = op ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1)) : nullptr;
            auto field = var ? var->Field() : nullptr;
            // A parameter or an item whose variable is not in the dictionary has no caption.
            if (!field)
                rt::raise(rt::errObjectNotSet, QStringLiteral("OP_Description::toString"));
            QString text;
            if (field->InsCaption())
                text = field->Caption() + QStringLiteral(": ");
            text += OP_Expression::textOf(op->Arguments()->item(2));
            parts << text;
        }
    }
    return parts.join(QStringLiteral(", "));
}

QString OP_Description::toString() const
{
    QString out;
    // The count is tested first because the collection can be shortened through Arguments(), and
    // at() needs a valid index.
    if (args_->Count() >= DataPos && args_->items().at(DataPos - 1))
        out.reserve(256);  // one allocation for a typical enquiry
    printTo(out);
    return out;
}

// Appends the clauses in a fixed order. If the caption text of the fixed clause raises, the data
// text is already in out, so a caller sharing the buffer may be left with a partial text.
void OP_Description::printTo(QString& out) const
{
    const auto& args = args_->items();
    const OP_ExpressionPtr none;
    auto at = [&](int pos) -> const OP_ExpressionPtr& { return pos <= args.size() ? args[pos - 1] : none; };
    const OP_ExpressionPtr& data = at(DataPos);
    // Without data nothing is printed, even when other clauses are set.
    if (!data)
        return;
    const bool caption = OP_PrintModes::captionMode();
    if (!caption && data->nodeKind() == NodeKind::List)
        out += QLatin1String("get ");
    data->printTo(out);

    // This clause is printed whenever its node exists, even with no items, unlike break-by and
    // sort below.
    if (const OP_ExpressionPtr& fixed = at(FixedPos)) {
        if (caption) {
            out += QLatin1String(" - ");
            out += captionFixedText();
        } else {
            out += QLatin1String(" @");
            fixed->printTo(out);
        }
    }
    const OP_ExpressionPtr& breakBy = at(BreakByPos);
    // Empty lists put in by read or write are skipped here, so filling this position does not
    // alter the text.
    if (auto items = breakBy ? breakBy->Arguments() : nullptr; items && items->Count() > 0) {
        out += QLatin1String(" by ");
        breakBy->printTo(out);
    }
    const OP_ExpressionPtr& sort = at(SortPos);
    if (auto items = sort ? sort->Arguments() : nullptr; items && items->Count() > 0) {
        out += QLatin1String(" Sort by (");
        bool first = true;
        for (const auto& item : *items) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            // The kind tag replaces a dynamic cast; the static cast holds only while nodes tagged
            // Operation are OP_Operation objects.
            auto op = item && item->nodeKind() == NodeKind::Operation ? static_cast<const OP_Operation*>(item.get())
                                                                      : nullptr;
            // For a function the second argument comes before the name: an argument printing as
            // Sales with the function name Desc gives "Sales Desc".
            if (op && op->Operator() == OP_Function) {
                OP_Expression::printTextOf(op->Arguments()->item(2), out);
                out += QLatin1Char(' ');
                out += op->FunctionName();
            } else {
                OP_Expression::printTextOf(item, out);
            }
        }
        out += QLatin1Char(')');
    }
}

const rt::MemberTable* OP_Description::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(OP_Expression::contractTable());
        using D = OP_Description;
        // Reading a clause by name runs the same filling reader as in C++, so it too can store an
        // empty list.
        t.property<D>("Data", [](D& s) { return rt::Variant(s.Data()); },
                      [](D& s, const rt::Variant& v) { s.setData(v.as<OP_Expressions>()); });
        t.property<D>("BreakBy", [](D& s) { return rt::Variant(s.BreakBy()); },
                      [](D& s, const rt::Variant& v) { s.setBreakBy(v.as<OP_Expressions>()); });
        t.property<D>("Fixed", [](D& s) { return rt::Variant(s.Fixed()); },
                      [](D& s, const rt::Variant& v) { s.setFixed(v.as<OP_Expressions>()); });
        t.property<D>("Sort", [](D& s) { return rt::Variant(s.Sort()); },
                      [](D& s, const rt::Variant& v) { s.setSort(v.as<OP_Expressions>()); });
        // No setter is given, since the collection is worked out afresh at each reading.
        t.property<D>("Constraints", [](D& s) { return rt::Variant(s.Constraints()); });
        return t;
    }();
    return &table;
}
