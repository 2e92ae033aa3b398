/*
 * Gives the clause controls one field chooser working on their two lists, and passes its full list
 * in and out as an OP_List. The chooser is made and initialised in the constructor and lives until
 * Disconnect; after that the readers give an empty list or empty text, and a written list is
 * dropped.
 */
#include "framework/clauses/Edit_FieldsClausePresenter.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "framework/views/KGUI_SelectFields.h"
#include "framework/views/modHelp.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/zant_gui/KGUI_Notification.h"

namespace {

// Gives null when there is no collection, the name is not in it or the item is no grid, so users
// of lst_ and lstSelected_ check for null.
std::shared_ptr<SSDBGrid> fieldsGridOf(const rt::CollectionPtr& controls, const QString& name)
{
    if (!controls || !controls->Exists(name))
        return nullptr;
    const rt::Variant v = controls->Item(rt::Variant(name));
    return v.isObject() ? std::dynamic_pointer_cast<SSDBGrid>(v.toObject()) : nullptr;
}

}  // namespace

Edit_FieldsClausePresenter::Edit_FieldsClausePresenter(const rt::CollectionPtr& controls)
    : chooser_(KGUI_SelectFields::create()),
      lst_(fieldsGridOf(controls, QStringLiteral("lst"))),
      lstSelected_(fieldsGridOf(controls, QStringLiteral("lst_Selected")))
{
    chooser_->SetControls(controls, notification_);
    chooser_->Initialise();
}

Edit_FieldsClausePresenter::~Edit_FieldsClausePresenter() { Disconnect(); }

OP_ExpressionPtr Edit_FieldsClausePresenter::DataDisplayed()
{
    const OP_ExpressionsPtr full = chooser_ ? chooser_->FullList : nullptr;
    return OP_Lib::OP_FormList(full ? full : OP_Expressions::create());
}

void Edit_FieldsClausePresenter::setDataDisplayed(const OP_ExpressionPtr& value)
{
    const SSFontSpec font = parentFont();
    // Each grid has its own tryRun, so an error on the first does not keep the font from the
    // second.
    if (!font.isEmpty())
        for (const auto& grid : {lst_, lstSelected_})
            if (grid)
                rt::tryRun([&] { grid->setFont(font); });
    const auto list = std::dynamic_pointer_cast<OP_List>(value);
    if (!list || !chooser_)
        return;
    // The chooser gets its own copy of the arguments, not the caller's collection; an OP_List
    // without arguments empties the full list.
    chooser_->FullList = list->Arguments() ? list->Arguments()->Copy() : OP_Expressions::create();
    // The chosen expressions are written back unchanged because this is what draws both lists
    // again from the new FullList.
    chooser_->setExprList(chooser_->ExprList());
}

QString Edit_FieldsClausePresenter::GetTips() const
{
    return chooser_ ? modHelp::GetFieldTips(chooser_->selField(), QString(), false, false) : QString();
}

void Edit_FieldsClausePresenter::Disconnect()
{
    // May run twice, as the destructor calls it again after an explicit call: the resets leave the
    // second run nothing to release.
    if (chooser_)
        rt::tryRun([&] { chooser_->Disconnect(); });
    chooser_.reset();
    notification_.reset();
}

const rt::MemberTable* Edit_FieldsClausePresenter::fieldsTable()
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(Edit_ClausePresenter::contractTable());
        using P = Edit_FieldsClausePresenter;
        t.property<P>(QStringLiteral("GetTips"), [](P& p) { return rt::Variant(p.GetTips()); });
        t.method<P>(QStringLiteral("Disconnect"), [](P& p, rt::Args&) {
            p.Disconnect();
            return rt::Variant();
        });
        t.property<P>(QStringLiteral("ParamText"), [](P& p) { return rt::Variant(p.ParamText); },
                      [](P& p, const rt::Variant& v) { p.ParamText = v.toString(); });
        return t;
    }();
    return &table;
}
