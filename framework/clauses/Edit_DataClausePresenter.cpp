/*
 * Translates between the data clause and what the user sees: a record type box and a list of
 * chosen fields. With the record type "None" the clause is the plain list of fields; with any
 * other it is a list holding one "Details" operation that wraps the record type and the fields.
 * Writing the clause takes this apart, reading it puts it together again, and typed expressions go
 * through both. The box shows captions while the clause holds names, so two maps filled with the
 * box translate between them, and entity_ remembers the last accepted record type to tell a real
 * change from a repeated event.
 */
#include "framework/clauses/Edit_DataClausePresenter.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/views/KGUI_SelectFields.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBCombo.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Notification.h"

namespace {

const QString kNoEntity = QStringLiteral("None");
constexpr int kFunctionOperator = 7;

bool dataSame(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The function name is empty for anything but a function operation, so plain variables and other
// operations are never taken for Details.
bool dataIsDetails(const OP_ExpressionPtr& ex) { return ex && dataSame(OP_Lib::OP_FunctionName(ex), QStringLiteral("Details")); }

// The arguments of an operation from the third on: every field of a Details item.
OP_ExpressionsPtr detailsFields(const OP_ExpressionPtr& details)
{
    // Arguments 1 and 2 are the function name and the record type. With four arguments the fields
    // are items 3 and 4; with fewer than three the list is empty.
    auto fields = OP_Expressions::create();
    const OP_ExpressionsPtr args = details ? details->Arguments() : nullptr;
    if (args)
        for (int i = 3; i <= args->Count(); ++i)
            fields->Add(args->item(i));
    return fields;
}

OP_ExpressionPtr detailsOf(const OP_ExpressionPtr& entity, const OP_ExpressionsPtr& fields)
{
    // The order must match what detailsFields and setDataSelected read back: function name, record
    // type, then the fields.
    auto args = OP_Expressions::create();
    args->Add(OP_Lib::OP_FormVariable(QStringLiteral("Details")));
    args->Add(entity);
    for (const OP_ExpressionPtr& f : *fields)
        args->Add(f);
    return OP_Operation::create(kFunctionOperator, args);
}

}  // namespace

Edit_DataClausePresenter::Edit_DataClausePresenter(const rt::CollectionPtr& controls, std::shared_ptr<SSDBCombo> cmbEntities)
    : Edit_FieldsClausePresenter(controls), cmbEntities_(std::move(cmbEntities))
{
    // Without a box there is nothing to connect, and DataSelected treats the record type as
    // "None".
    if (!cmbEntities_)
        return;
    cmbEntities_->setDataMode(ssDataModeAddItem);
    cmbEntities_->setFieldSeparator(QStringLiteral("\t"));
    SSColumns& columns = cmbEntities_->Columns();
    columns.RemoveAll();
    // The column order must match the rows Fill_Entities adds, name, tab, caption.
    columns.Add().setName(QStringLiteral("Name"));
    columns.Add().setName(QStringLiteral("Caption"));
    cmbEntities_->setToolTipText(QStringLiteral("Selects the type of records to list"));
    // Errors in the box's events are ignored.
    // The connections go with the control (its destructor cuts them).
    auto* raw = this;
    connections_.push_back(cmbEntities_->CloseUp.connect([raw] { rt::tryRun([&] { raw->entityConfirmed(); }); }));
    connections_.push_back(cmbEntities_->KeyDown.connect([raw](int& key, int) {
        if (key == 13 || key == 9)
            rt::tryRun([&] { raw->entityConfirmed(); });
    }));
    connections_.push_back(cmbEntities_->LostFocus.connect([raw] { rt::tryRun([&] { raw->entityLeft(); }); }));
}

Edit_DataClausePresenter::~Edit_DataClausePresenter()
{
    for (auto& c : connections_)
        c.disconnect();
}

void Edit_DataClausePresenter::showEntity(const QString& text)
{
    // Comes before the caption lookup, because filling rebuilds the maps and empties the box's
    // rows. A name without a caption entry is shown as it stands.
    Fill_Entities();
    if (cmbEntities_)
        cmbEntities_->setText(entityCaptions_.value(text.toLower(), text));
    // Recording the name here keeps a later closing or leaving of the box from counting as a
    // change and clearing the fields just set.
    entity_ = text;
}

// The box shows captions: the record type its text names, or the text as typed.
QString Edit_DataClausePresenter::entityInBox() const
{
    if (!cmbEntities_)
        return QString();
    const QString text = cmbEntities_->Text().trimmed();
    return entityNames_.value(text.toLower(), text);
}

void Edit_DataClausePresenter::setDataSelected(const OP_ExpressionPtr& value)
{
    // Nothing resets only the record type; the chosen fields stay.
    if (!value) {
        showEntity(kNoEntity);
        return;
    }
    const OP_ExpressionsPtr items = value->Arguments();
    // Only the first item decides whether the clause is a Details clause; any items after it are
    // then not read.
    const OP_ExpressionPtr first = items && items->Count() > 0 ? items->item(1) : nullptr;
    if (dataIsDetails(first)) {
        if (chooser_)
            chooser_->setExprList(detailsFields(first));
        const OP_ExpressionsPtr args = first->Arguments();
        showEntity(args && args->Count() >= 2 ? OP_Expression::textOf(args->item(2)) : kNoEntity);
        return;
    }
    if (chooser_)
        chooser_->setExprList(items ? items : OP_Expressions::create());
    showEntity(kNoEntity);
}

OP_ExpressionPtr Edit_DataClausePresenter::DataSelected()
{
    const OP_ExpressionsPtr chosen = chooser_ ? chooser_->ExprList() : OP_Expressions::create();
    const QString entity = cmbEntities_ ? entityInBox() : kNoEntity;
    // "None" is a marker of the box and never enters the clause.
    if (dataSame(entity, kNoEntity))
        return OP_Lib::OP_FormList(chosen);
    return OP_Lib::OP_FormList(OP_Lib::OP_FormExpressions(detailsOf(OP_Lib::OP_FormVariable(entity), chosen)));
}

void Edit_DataClausePresenter::Fill_Entities()
{
    if (!cmbEntities_)
        return;
    cmbEntities_->RemoveAll();
    entityNames_.clear();
    entityCaptions_.clear();
    auto add = [&](const QString& name, QString caption) {
        caption = caption.trimmed().isEmpty() ? name : caption.trimmed();
        cmbEntities_->AddItem(name + QLatin1Char('\t') + caption);
        // The first record type with a caption keeps it. "None" is added first, so typing it
        // always means no record type.
        if (!entityNames_.contains(caption.toLower()))
            entityNames_.insert(caption.toLower(), name);
        entityCaptions_.insert(name.toLower(), caption);
    };
    // Columns count from 0 here, so this shows the caption, not the name.
    cmbEntities_->setDataFieldToDisplay(QStringLiteral("Column 1"));
    add(kNoEntity, kNoEntity);
    if (const QX_FieldsPtr fields = KGUI_Interface::instance().EnquirableFields())
        for (const QX_FieldPtr& f : *fields)
            if (f && f->IsEntity())
                add(f->Name(), f->Caption());
    // The flag is applied only here, so a new value of AllowChangeEntity shows at the next fill.
    cmbEntities_->setEnabled(AllowChangeEntity);
}

void Edit_DataClausePresenter::entityConfirmed()
{
    const QString now = entityInBox();
    // Closing the list and then leaving the box both arrive here; the second finds the same name
    // and so does not clear fields chosen for it.
    if (dataSame(now, entity_))
        return;
    // Set before the fields are cleared and hosts are notified, so that an event raised by either
    // finds no further change.
    entity_ = now;
    if (chooser_)
        chooser_->setExprList(OP_Expressions::create());
    notifyChanged();
}

void Edit_DataClausePresenter::entityLeft()
{
    entityConfirmed();
    const QString now = entityInBox();
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    // Only "None" or a name found in the dictionary lets the focus move on to the chosen fields;
    // otherwise, also without a dictionary, it beeps and returns the focus to the box.
    if (dataSame(now, kNoEntity) || (dictionary && dictionary->item(now))) {
        if (lstSelected_)
            lstSelected_->SetFocus();
        return;
    }
    if (beeper_)
        beeper_();
    cmbEntities_->SetFocus();
}

int Edit_DataClausePresenter::currentSelectedRow() const
{
    if (!lstSelected_)
        return -1;
    const rt::Variant bookmark = lstSelected_->Bookmark();
    if (bookmark.isEmpty() || bookmark.isNull())
        return -1;
    // Bookmarks count rows from 1, the result from 0: bookmark 3 gives row 2, and -1 means no
    // current row.
    return int(bookmark.toLong()) - 1;
}

void Edit_DataClausePresenter::EditExpression(bool insert)
{
    auto tracer = QX_Lib::EnterTracer(QStringLiteral("frmEditQuery"), QStringLiteral("EditExpression"),
                                      insert ? QStringLiteral("Insert") : QStringLiteral("Edit"));
    QString text;
    // Taken once, before the dialog opens, so that repeated attempts aim at the same row.
    const int row = currentSelectedRow();
    if (!insert && row >= 0 && lstSelected_ && lstSelected_->Columns().Count() > 0)
        text = lstSelected_->Columns().Item(0).CellText(rt::Variant(row + 1));
    int faultAt = -1;
    // Each failure is reported and the dialog opens again with the text as typed; the loop ends
    // with Cancel or with an accepted expression.
    for (;;) {
        if (!dialog_ || !dialog_(text, faultAt))
            return;
        // Cleared before each reading, so that a failure elsewhere does not point at the place of
        // an earlier one.
        faultAt = -1;
        try {
            // All of the text: a word left over is refused, never dropped.
            const OP_ExpressionPtr typed = modOPLib::OP_ReadWholeExpression(text, &faultAt);
            if (const auto app = QX_LibGlobals::QX_Application())
                app->CheckEvents();
            // The working list: the clause's items, or the fields of its one Details item.
            const OP_ExpressionPtr current = DataSelected();
            OP_ExpressionsPtr working = current && current->Arguments() ? current->Arguments()->Copy() : OP_Expressions::create();
            OP_ExpressionPtr entity;
            // A Details clause is unwrapped, so that the row number counts its fields and not the
            // single item around them; the record type is kept for wrapping them again.
            if (working->Count() == 1 && dataIsDetails(working->item(1))) {
                const OP_ExpressionsPtr args = working->item(1)->Arguments();
                entity = args->Count() >= 2 ? args->item(2) : nullptr;
                working = detailsFields(working->item(1));
            }
            // No current row (-1) becomes 0, and a row past the end is held to the number of
            // items.
            const int at = std::clamp(row, 0, std::max(0, working->Count()));
            if (working->Count() == 0) {
                working->Add(typed);
            } else if (insert) {
                // The typed item goes in front of the current row: with items a, b, c and row 1,
                // at is 1 and the result is a, typed, b, c. Without a current row it comes first.
                auto rebuilt = OP_Expressions::create();
                for (int i = 1; i <= at; ++i)
                    rebuilt->Add(working->item(i));
                rebuilt->Add(typed);
                for (int i = at + 1; i <= working->Count(); ++i)
                    rebuilt->Add(working->item(i));
                working = rebuilt;
            } else {
                // Items count from 1, so row 1 replaces item 2; the minimum keeps the position on
                // the last item at most.
                working->Replace(std::min(at + 1, working->Count()), typed);
            }
            if (entity)
                setDataSelected(OP_Lib::OP_FormList(OP_Lib::OP_FormExpressions(detailsOf(entity, working))));
            else
                setDataSelected(OP_Lib::OP_FormList(working));
            return;
        } catch (...) {
            if (const auto app = QX_LibGlobals::QX_Application())
                rt::tryRun([&] { app->ReportError(); });
        }
    }
}

const rt::MemberTable* Edit_DataClausePresenter::memberTable() const
{
    static const rt::MemberTable table = [] {
        // Starts from a copy of the shared fields table, so the inherited members stay reachable
        // by name beside the ones added here.
        rt::MemberTable t(Edit_FieldsClausePresenter::fieldsTable());
        using P = Edit_DataClausePresenter;
        t.method<P>(QStringLiteral("Fill_Entities"), [](P& p, rt::Args&) {
            p.Fill_Entities();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("EditExpression"), [](P& p, rt::Args& a) {
            // A call without an argument edits; only a true first argument inserts.
            p.EditExpression(!a.isEmpty() && a.first().toBool());
            return rt::Variant();
        });
        t.property<P>(QStringLiteral("AllowChangeEntity"), [](P& p) { return rt::Variant(p.AllowChangeEntity); },
                      [](P& p, const rt::Variant& v) { p.AllowChangeEntity = v.toBool(); });
        t.property<P>(QStringLiteral("InsertNew"), [](P& p) { return rt::Variant(p.InsertNew); },
                      [](P& p, const rt::Variant& v) { p.InsertNew = v.toBool(); });
        return t;
    }();
    return &table;
}
