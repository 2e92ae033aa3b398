/*
 * Gives the clause presenters their common ground: the notification object, the conversion between
 * expressions and variants, and the member table. A value written by name passes through
 * expressionOf to the virtual setter of the concrete control, and a read comes back through
 * variantOf.
 */
#include "framework/clauses/Edit_ClausePresenter.h"
#include "datalib/expr/OP_Expression.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Notification.h"

Edit_ClausePresenter::Edit_ClausePresenter() : notification_(KGUI_Notification::create()) {}

Edit_ClausePresenter::~Edit_ClausePresenter() = default;

SSFontSpec Edit_ClausePresenter::parentFont() const
{
    SSFontSpec font;
    // A reader that fails leaves the default font, as the assignment is then not reached.
    if (parentFont_)
        rt::tryRun([&] { font = parentFont_(); });
    return font;
}

OP_ExpressionPtr Edit_ClausePresenter::expressionOf(const rt::Variant& value)
{
    return value.isObject() ? std::dynamic_pointer_cast<OP_Expression>(value.toObject()) : nullptr;
}

rt::Variant Edit_ClausePresenter::variantOf(const OP_ExpressionPtr& value)
{
    return value ? rt::Variant(std::static_pointer_cast<rt::Object>(value)) : rt::Variant::nothing();
}

void Edit_ClausePresenter::notifyChanged()
{
    // The local copy keeps the notification object alive until the call returns, even if a
    // listener releases this presenter.
    if (const auto n = notification_)
        rt::tryRun([&] { n->NotifyDataChanged(); });
}

const rt::MemberTable* Edit_ClausePresenter::contractTable()
{
    // Built once, on the first call; the entries take the instance as an argument, so one table
    // serves every presenter.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using P = Edit_ClausePresenter;
        t.property<P>(QStringLiteral("Notification"),
                      [](P& p) { return rt::Variant(std::static_pointer_cast<rt::Object>(p.Notification())); });
        t.property<P>(QStringLiteral("DataSelected"), [](P& p) { return variantOf(p.DataSelected()); },
                      [](P& p, const rt::Variant& v) { p.setDataSelected(expressionOf(v)); });
        t.property<P>(QStringLiteral("DataDisplayed"), [](P& p) { return variantOf(p.DataDisplayed()); },
                      [](P& p, const rt::Variant& v) { p.setDataDisplayed(expressionOf(v)); });
        return t;
    }();
    return &table;
}
