/*
 * Keeps a list of filter conditions and the numbered rows that show them in step. items_ holds
 * operations that pair a variable with a value, and a row record remembers the variable name
 * through which its item is found again. Writing the selection, adding a field or deleting one
 * rebuilds the rows from items_. Typing only marks a row as changed; leaving the box, or
 * ReadTyped, parses the text into the item, while the picker button stores its choice directly.
 * Flags and defaults from setParamSpec are kept by row number and reach the display at the next
 * BuildFilterRows.
 */
#include "framework/clauses/Edit_FixedClausePresenter.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/clauses/Edit_IFixedClauseView.h"
#include "framework/core/KGUI_IParamPrompting.h"
#include "framework/core/KGUI_ISelections.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/views/KGUI_MenuRows.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/views/modHelp.h"
#include "platform/runtime/RuntimeError.h"

namespace {

// Case is ignored, so "fileref" matches "FileRef" and "BLANK" is taken as the word Blank.
bool fixedSame(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Gives null when the global field dictionary is not there, so callers must test the result.
QX_FieldPtr fixedDictionaryField(const QString& name)
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields ? fields->item(name) : nullptr;
}

// The field a variable stands for: its own, else the dictionary's of its name.
QX_FieldPtr fixedFieldOf(const OP_VariablePtr& var)
{
    if (!var)
        return nullptr;
    QX_FieldPtr field;
    // The variable's own field is tried first; if that leaves the pointer null, the name is looked
    // up in the dictionary. The result can still be null.
    rt::tryRun([&] { field = var->Field(); });
    return field ? field : fixedDictionaryField(var->Name());
}

// An item's arguments are counted from 1: the variable is argument 1 and the value argument 2.
// Null comes back for a null item, for no arguments, and for a first argument that is not a
// variable.
OP_VariablePtr fixedVariableOf(const OP_OperationPtr& item)
{
    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
    return args && args->Count() >= 1 ? std::dynamic_pointer_cast<OP_Variable>(args->item(1)) : nullptr;
}

// Null means that the item has no second argument yet, which differs from an OP_Parameter standing
// there as a value not chosen so far.
OP_ExpressionPtr fixedValueOf(const OP_OperationPtr& item)
{
    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
    return args && args->Count() >= 2 ? args->item(2) : nullptr;
}

void fixedSetValue(const OP_OperationPtr& item, const OP_ExpressionPtr& value)
{
    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
    if (!args)
        return;
    // The value must end up as argument 2. An item that has only its variable gets the value added
    // behind it; otherwise the old value is replaced, so repeated calls do not lengthen the
    // argument list.
    if (args->Count() >= 2)
        args->Replace(2, value);
    else
        args->Add(value);
}

// An attribute that exists but is blank counts as absent.
bool fixedHasAttribute(const QX_FieldPtr& field, const QString& name)
{
    const rt::CollectionPtr& attrs = field ? field->attributes() : nullptr;
    return attrs && attrs->Exists(name) && !Proc::IsBlank(attrs->Item(rt::Variant(name)));
}

bool fixedIsFileRef(const QX_FieldPtr& f) { return f && f->dataType() == 10 && fixedSame(f->subType(), "FileRef"); }

}  // namespace

// Both lists start empty but not null, so code such as items_->Count() works before a host has
// written any data. A null view is accepted too, which is why the methods test view_ before
// drawing.
Edit_FixedClausePresenter::Edit_FixedClausePresenter(Edit_IFixedClauseView* view)
    : view_(view), items_(OP_Expressions::create()), available_(OP_Expressions::create()),
      suggest_([](const QString& name, OP_ExpressionsPtr& params, OP_ExpressionsPtr& fixed, int index) {
          return KGUI_ParamPrompting::SuggestValues(name, params, fixed, index);
      })
{
}

Edit_FixedClausePresenter::~Edit_FixedClausePresenter() = default;

// Rows are numbered from 1 while the storage starts at 0, so row 3 lives at index 2. Asking for a
// row beyond the end creates the records up to it, which lets setParamSpec describe rows that are
// not loaded yet.
Edit_FixedClausePresenter::Row& Edit_FixedClausePresenter::row(int n)
{
    if (n < 1)
        rt::raise(9, QStringLiteral("Edit_FixedClause"), QStringLiteral("Subscript out of range"));
    if (int(rows_.size()) < n)
        rows_.resize(size_t(n));
    return rows_[size_t(n - 1)];
}

// The const form cannot grow the storage. An unknown number gives one shared empty record, so
// const methods such as ItemOfRow need no range check of their own.
const Edit_FixedClausePresenter::Row& Edit_FixedClausePresenter::row(int n) const
{
    static const Row none;
    return n >= 1 && n <= int(rows_.size()) ? rows_[size_t(n - 1)] : none;
}

// ---- Contract members --------------------------------------------------------------------------------

OP_ExpressionPtr Edit_FixedClausePresenter::DataSelected() { return OP_Lib::OP_FormList(items_); }

// A null value keeps the present items and only redraws them, while a value without arguments
// empties the clause. Row records are not cleared here, so flags and defaults set earlier by
// number apply to the new items.
void Edit_FixedClausePresenter::setDataSelected(const OP_ExpressionPtr& value)
{
    if (value) {
        const OP_ExpressionsPtr args = value->Arguments();
        items_ = args ? args->Copy() : OP_Expressions::create();
    }
    BuildFilterRows();
}

OP_ExpressionPtr Edit_FixedClausePresenter::DataDisplayed() { return OP_Lib::OP_FormList(available_); }

void Edit_FixedClausePresenter::setDataDisplayed(const OP_ExpressionPtr& value)
{
    // Only an OP_List is taken as an offer; anything else, null included, empties it and so turns
    // the additional filter button off.
    if (value && fixedSame(value->className(), "OP_List") && value->Arguments())
        available_ = value->Arguments()->Copy();
    else
        available_ = OP_Expressions::create();
    RefreshAlsoButton();
}

void Edit_FixedClausePresenter::RefreshAlsoButton()
{
    // Worked out before the view is tested, because DeleteClick and the row tips depend on this
    // flag as well.
    alsoFilter_ = available_ && available_->Count() > 0;
    if (!view_)
        return;
    view_->setFilterMore(alsoFilter_, QX_Lib2::TranslateString(QStringLiteral("Also filter by ...")));
    // The help of an empty clause depends on the offer, which a host writes after the clause.
    if (items_->Count() == 0)
        rt::tryRun([&] { refreshHelp(); });
}

// Reads each declared item's properties into the row record of the same number. Nothing is redrawn
// here, so bold captions and defaults show only after the next BuildFilterRows. A null
// specification, or one without arguments, leaves the records as they are.
void Edit_FixedClausePresenter::setParamSpec(const OP_ExpressionPtr& spec)
{
    const OP_ExpressionsPtr declared = spec ? spec->Arguments() : nullptr;
    if (!declared)
        return;
    int n = 0;
    for (const OP_ExpressionPtr& ex : *declared) {
        const auto item = std::dynamic_pointer_cast<OP_Operation>(ex);
        if (!item)
            continue;
        // The count rises for every operation, even one without a parameter, but not for other
        // expressions. BuildFilterRows drops those others from items_ too, so the numbers agree:
        // operation, constant, operation gives rows 1 and 2.
        ++n;
        const OP_ExpressionsPtr args = item->Arguments();
        const auto param = args && args->Count() >= 2 ? std::dynamic_pointer_cast<OP_Parameter>(args->item(2)) : nullptr;
        if (!param)
            continue;
        const rt::Variant props(std::static_pointer_cast<rt::Object>(param->Properties()));
        Row& r = row(n);
        r.mandatory = Proc::ItemExists(props, rt::Variant(QStringLiteral("Mandatory")));
        r.single = Proc::ItemExists(props, rt::Variant(QStringLiteral("Single")));
        if (!Proc::ItemExists(props, rt::Variant(QStringLiteral("Default"))))
            continue;
        // The default is text and is parsed against the variable's field. It is stored only if the
        // parser accepts it as a list of values; otherwise the row keeps whatever default it had.
        rt::tryRun([&] {
            const QString text = param->Properties()->Item(rt::Variant(QStringLiteral("Default"))).toString();
            auto parser = OP_Parse::create();
            parser->Initialise(text);
            OP_ExpressionPtr value;
            if (parser->ListOfValues(fixedFieldOf(fixedVariableOf(item)), value))
                r.defaultValue = value;
        });
    }
}

// Tips are given for the row that has the focus; without a view, a focused row or a known field
// the text is empty. A single-valued row is described as a constant, the others as a list.
QString Edit_FixedClausePresenter::GetTips()
{
    const int n = view_ ? view_->FocusedRow() : 0;
    if (n < 1)
        return QString();
    const QX_FieldPtr field = fieldOf(n);
    if (!field)
        return QString();
    const QString kind = row(n).single ? QStringLiteral("OP_Constant") : QStringLiteral("OP_List");
    return modHelp::GetFieldTips(field, kind, false, view_->RowPickerVisible(n));
}

// Returns the position counted from 1, or 0 when no item has that variable. The first match wins
// if a name occurs twice.
int Edit_FixedClausePresenter::ItemIndexByName(const QString& name) const
{
    for (int i = 1; i <= items_->Count(); ++i) {
        const OP_VariablePtr var = fixedVariableOf(std::dynamic_pointer_cast<OP_Operation>(items_->item(i)));
        if (var && fixedSame(var->toString(), name))
            return i;
    }
    return 0;
}

// Row and item are tied by variable name, not by number, so the answer stays right while items_
// has changed and the rows have not been rebuilt yet.
int Edit_FixedClausePresenter::ItemOfRow(int n) const { return ItemIndexByName(row(n).variableName); }

OP_OperationPtr Edit_FixedClausePresenter::itemOf(int n) const
{
    const int i = ItemOfRow(n);
    return i > 0 ? std::dynamic_pointer_cast<OP_Operation>(items_->item(i)) : nullptr;
}

QX_FieldPtr Edit_FixedClausePresenter::fieldOf(int n) const { return fixedFieldOf(fixedVariableOf(itemOf(n))); }

void Edit_FixedClausePresenter::report()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportError();
}

void Edit_FixedClausePresenter::clearStatus()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(QString(), false); });
}

OP_ExpressionPtr Edit_FixedClausePresenter::suggestion(const QString& name, int index)
{
    if (!suggest_)
        return nullptr;
    // Both arguments refer to the current items. They are passed through local pointers because
    // the function takes them by reference: pointing them at another collection would leave items_
    // itself in place.
    OP_ExpressionsPtr params = items_;
    OP_ExpressionsPtr fixed = items_;
    return suggest_(name, params, fixed, index);
}

OP_DescriptionPtr Edit_FixedClausePresenter::filledValueList(int n) const
{
    const OP_DescriptionPtr list = row(n).valueList;
    if (!list)
        return nullptr;
    // Work on a copy so that the row's stored list stays as the menu gave it and can be combined
    // afresh with the values in items_ at the next call. The three flags are required by the call
    // but not used.
    auto copy = std::dynamic_pointer_cast<OP_Description>(list->Copy());
    bool inData = false, inFixed = false, inBreakBy = false;
    OP_Lib::OP_HasParameters(copy, nullptr, items_, inData, inFixed, inBreakBy);
    return copy;
}

// ---- Rows ----------------------------------------------------------------------------------------------

void Edit_FixedClausePresenter::BuildFilterRows()
{
    if (!view_)
        return;
    Edit_IFixedClauseView& view = *view_;
    int focused = 0;
    // The focused row has to be asked for before the rows are unloaded, since afterwards there is
    // nothing left to ask about. It is given the focus again at the end if that number still
    // exists.
    rt::runIgnoringErrors({
        [&] { view.CopyParentFont(); },
        [&] { focused = view.FocusedRow(); },
        [&] {
            // Unloaded from the highest number down, so the rows still loaded remain numbered from
            // 1 without a gap.
            for (int n = view.LoadedRows(); n >= 1; --n)
                view.UnloadRow(n);
        },
        [&] {
            // Counting down keeps the positions still to be visited valid: removing item 3 does
            // not move items 2 and 1. After this step item n and row n belong together.
            for (int i = items_->Count(); i >= 1; --i)
                if (!std::dynamic_pointer_cast<OP_Operation>(items_->item(i)))
                    items_->Remove(i);
        },
    });

    for (int n = 1; n <= items_->Count(); ++n) {
        // Each row is built in its own guarded step.
        rt::tryRun([&] {
            const auto item = std::dynamic_pointer_cast<OP_Operation>(items_->item(n));
            const OP_VariablePtr var = fixedVariableOf(item);
            const QX_FieldPtr field = fixedFieldOf(var);
            Row& r = row(n);
            Edit_IFixedClauseView::RowLook look;
            // The ampersand before the number marks the shortcut key, so row 2 starts with "&2 ".
            look.caption = QStringLiteral("&%1 ").arg(n) + (var ? OP_Lib::OP_GetCaption(var) : QString());
            look.bold = r.mandatory;
            // The default replaces only a value that is still a parameter, so a value chosen by
            // the user survives a rebuild. It is copied to keep later changes of the item away
            // from the stored default. DeleteClick relies on this: it puts a parameter back and
            // the rebuild turns it into the default.
            if (r.defaultValue && std::dynamic_pointer_cast<OP_Parameter>(fixedValueOf(item)))
                fixedSetValue(item, r.defaultValue->Copy());
            const OP_ExpressionPtr value = fixedValueOf(item);
            rt::tryRun([&] { look.text = OP_Lib::OP_GetCaption(value); });
            // This name is the link back to the item that ItemOfRow follows, so it must be set
            // before applyMenuRows or an event handler looks for the row's item.
            r.variableName = var ? var->toString() : QString();
            if (fixedHasAttribute(field, QStringLiteral("Description")))
                rt::tryRun([&] { look.textTip = KGUI_ViewHelpers::GetFieldDescription(field); });
            look.pickerVisible =
                field && field->Visible() && (field->dataType() == 1 || fixedIsFileRef(field) || field->Selectable());
            // The condition must stay the same as in DeleteClick, or the tip would announce a
            // removal where the button only resets the value.
            look.deleteTip = alsoFilter_ && !r.mandatory ? QStringLiteral("Removes the field from criteria")
                                                         : QStringLiteral("Clears or resets value to default");
            // A value set on an invisible field is not shown: the box is locked and reads
            // "Selected " with the variable's caption. While the value is still a parameter, the
            // row stays open for typing.
            if (field && !field->Visible() && !std::dynamic_pointer_cast<OP_Parameter>(value)) {
                look.text = QStringLiteral("Selected ") + (var ? OP_Lib::OP_GetCaption(var) : QString());
                look.locked = true;
            }
            view.LoadRow(n, look);
            // Reset after loading, because putting text into the new box may itself be reported as
            // a change.
            r.changed = false;
        });
    }

    rt::tryRun([&] { view.setFilterMore(alsoFilter_, QX_Lib2::TranslateString(QStringLiteral("Also filter by ..."))); });
    rt::tryRun([&] { refreshHelp(); });
    if (focused >= 1 && focused <= items_->Count())
        rt::tryRun([&] { view.FocusRow(focused); });
    // Comes after the loop because value lists are matched to rows through the variable names
    // stored there.
    rt::tryRun([&] { applyMenuRows(); });
}

void Edit_FixedClausePresenter::refreshHelp()
{
    if (!view_)
        return;
    QString help;
    if (items_->Count() == 0)
        help = alsoFilter_ ? QStringLiteral("Press Also Filter by button to select a filter") + QLatin1Char('\n')
                           : QStringLiteral("There are no filters for this operation or report");
    bool anyMandatory = false, anyOptional = false;
    // Each row sets one of the two flags. One mandatory row and one optional row give the hint
    // about bold captions, mandatory rows alone give the message that all are mandatory, and
    // optional rows alone leave the help empty.
    for (int n = 1; n <= items_->Count(); ++n)
        (row(n).mandatory ? anyMandatory : anyOptional) = true;
    if (anyMandatory)
        help += anyOptional ? QStringLiteral("Mandatory parameters are shown in bold")
                            : QStringLiteral("All parameters are mandatory");
    view_->setHelp(QX_Lib2::FormatString(help));
}

void Edit_FixedClausePresenter::applyMenuRows()
{
    if (!QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MenuRecordSet")))
        return;
    for (const rt::CollectionPtr& menuRow : KGUI_MenuRows::RowsOf(QStringLiteral("Sub_") + menuName_)) {
        // A return inside this function ends only the current menu row; the loop goes on with the
        // next.
        rt::tryRun([&] {
            const QString command = KGUI_MenuRows::Text(menuRow, QStringLiteral("Command"));
            const QString params = KGUI_MenuRows::Text(menuRow, QStringLiteral("params"));
            if (fixedSame(command, "FootNote")) {
                view_->setFootNote(params);
                view_->LayOut();
                return;
            }
            if (!fixedSame(command, "ListOfValues"))
                return;
            const OP_ExpressionsPtr parsed = OP_Lib::OP_GetParameters(command, params);
            if (!parsed || parsed->Count() < 2)
                return;
            // The first parameter names a variable and the second is its value list. The name is
            // turned into an item position, and the list goes to the row showing that item; a name
            // without an item is passed over.
            const int index = ItemIndexByName(OP_Expression::textOf(parsed->item(1)));
            for (int n = 1; n <= items_->Count(); ++n)
                if (index > 0 && ItemOfRow(n) == index)
                    row(n).valueList = std::dynamic_pointer_cast<OP_Description>(parsed->item(2));
        });
    }
}

// ---- Typing ------------------------------------------------------------------------------------------

void Edit_FixedClausePresenter::TextChanged(int n)
{
    if (n >= 1)
        row(n).changed = true;
}

bool Edit_FixedClausePresenter::KeyPress(int n, QChar key, int caret)
{
    // Tells KeyUp that a character was really typed here. A key release without such a press, for
    // instance of a key pressed in another box, is ignored there.
    keyTyped_ = true;
    if (!view_ || caret != 0 || (key != QLatin1Char('>') && key != QLatin1Char('<')))
        return false;
    // Typing > or < at the very start replaces the whole text with ">=" or "<=" and puts the caret
    // behind it, at position 2. Returning true tells the caller that the key has been dealt with.
    view_->setRowText(n, QString(key) + QLatin1Char('='));
    view_->setRowSelection(n, 2, 0);
    return true;
}

void Edit_FixedClausePresenter::FocusIn(int n)
{
    // The mark left by a picker press ends here, so an asterisk typed later is parsed in the
    // normal way.
    pickerPressed_ = false;
    if (!view_ || refocusing_)
        return;
    // A box that gets the focus back while it holds typing not read yet (its window activated again,
    // a press on another row's "..." giving the window back its focus) keeps what was typed: it is
    // read as the box is left, not replaced by the value stored before.
    if (row(n).changed)
        return;
    // The question mark stands for a value not chosen yet; readTypedValue writes the same sign for
    // an empty box.
    QString text = QStringLiteral("?");
    rt::tryRun([&] {
        const OP_ExpressionPtr value = fixedValueOf(itemOf(n));
        if (!value || std::dynamic_pointer_cast<OP_Parameter>(value))
            return;
        text = value->toString();
        // Codes are edited by their names, as the box shows them: the names of a coded text field,
        // the name of one record of a coded number field.
        const QX_FieldPtr field = fieldOf(n);
        if (field && !Proc::IsBlank(field->codeTable()) &&
            (field->dataType() == 10 || std::dynamic_pointer_cast<OP_Constant>(value)))
            if (const QString names = OP_Lib::OP_GetCaption(value).trimmed(); !names.isEmpty())
                text = names;
    });
    // Outer parentheses are dropped for editing, so (1, 2) is shown as 1, 2. readTypedValue puts
    // them round the text again before parsing.
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')) && text.size() >= 2)
        text = text.mid(1, text.size() - 2);
    view_->setRowText(n, text);
    // Showing the value is no typing.
    row(n).changed = false;
    view_->setRowSelection(n, 0, -1);
}

void Edit_FixedClausePresenter::KeyUp(int n, int keyCode, bool ctrlOrAlt)
{
    if (!keyTyped_)
        return;
    keyTyped_ = false;
    // Completion is tried only for key codes from that of the digit 0 upwards, and not together
    // with Ctrl or Alt.
    if (!view_ || keyCode < int('0') || ctrlOrAlt)
        return;
    const QString typed = view_->RowText(n);
    if (typed.isEmpty())
        return;
    const auto selections = KGUI_ISelections::Current();
    const QX_FieldPtr field = fieldOf(n);
    if (!selections || !field)
        return;
    rt::tryRun([&] {
        if (!selections->AutoCompleteMode(field, typed))
            return;
        // The list given by the menu has priority; a suggestion is fetched only when there is none
        // and the field is selectable.
        OP_DescriptionPtr list = filledValueList(n);
        if (!list && field->Selectable())
            list = std::dynamic_pointer_cast<OP_Description>(suggestion(row(n).variableName, ItemOfRow(n)));
        const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(
            selections->AutoCompleteList(field, typed + QLatin1Char('*'), list, nullptr));
        if (!rs || rs->Eof())
            return;
        const auto members = rs->Fields();
        // With a code table the text is taken from column 2, otherwise from column 1, so the
        // result must have at least that many columns.
        const int column = Proc::IsBlank(field->codeTable()) ? 1 : 2;
        if (!members || members->Count() < column)
            return;
        const rt::Variant v = members->item(column)->Value();
        const QString completion = v.isNull() || v.isEmpty() ? QString() : v.toString();
        // A completion only ever finishes what was typed: a list that answers with other names (a
        // code table matched on its codes) leaves the typing as it is.
        if (Proc::IsBlank(rt::Variant(completion)) || !completion.startsWith(typed, Qt::CaseInsensitive))
            return;
        view_->setRowText(n, completion);
        row(n).changed = true;
        // The selection begins behind the typed part, so the next key overwrites the proposal.
        // Typing "Smi" with the completion "Smith" starts the selection at 3, at "th".
        view_->setRowSelection(n, int(typed.size()), -1);
    });
}

// Reads what is still pending although no box has been left, so a host can call it before using
// the selection. A row whose text was refused is still marked as changed and is therefore tried
// and reported again.
void Edit_FixedClausePresenter::ReadTyped()
{
    for (int n = 1; n <= int(rows_.size()); ++n)
        if (row(n).changed)
            FocusOut(n);
}

void Edit_FixedClausePresenter::FocusOut(int n)
{
    // Unchanged rows are not parsed again. The reading_ flag stops a nested call, which can arise
    // when a listener to notifyChanged calls ReadTyped while this row is still marked as changed.
    if (n < 1 || !row(n).changed || reading_)
        return;
    reading_ = true;
    try {
        readTypedValue(n);
        row(n).changed = false;
    } catch (...) {
        // Cleared before the report: the report takes the focus, and leaving the box must not read
        // the same text again while the message is up.
        row(n).changed = false;
        report();
        if (view_) {
            // While the focus goes back to the refused box, FocusIn must not replace the typed
            // text with the stored value. Events are processed inside this stretch so that a
            // delayed focus event still finds the flag set.
            refocusing_ = true;
            rt::runIgnoringErrors({[&] { view_->FocusRow(n); }, [&] { view_->ProcessEvents(); }});
            refocusing_ = false;
        }
        // Marked again so that the refused text is read once more the next time the box is left.
        row(n).changed = true;
    }
    reading_ = false;
}

// A coded field shows names: the name the user typed, or the one completion gave, stands for its
// code. For a coded number field (a customer, a product) numbers, lists, ranges, "?" and the blank
// words are read by the parser as typed, and a text that names no record is refused with the
// converter's message. A coded text field (a staff member, a field) takes a list of names, each
// standing for its code, or a code itself; the result is quoted for the parser.
QString Edit_FixedClausePresenter::codeOfName(const QX_FieldPtr& field, const QString& text)
{
    const QString name = text.trimmed();
    if (!field || Proc::IsBlank(field->codeTable()) || name.isEmpty() || fixedSame(name, "?") || fixedSame(name, "Blank") ||
        fixedSame(name, "Nonblank"))
        return text;
    const auto convert = QX_LibGlobals::QX_Convert();
    if (!convert)
        return text;
    if (field->dataType() == 10) {
        QStringList codes;
        for (QString element : name.split(QLatin1Char(','))) {
            element = element.trimmed();
            // Surrounding quotes are taken off and doubled quotes inside become single ones, so a
            // name is looked up in its plain form whether or not it was typed in quotes.
            if (element.size() >= 2 && element.startsWith(QLatin1Char('"')) && element.endsWith(QLatin1Char('"')))
                element = element.mid(1, element.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            const rt::Variant code = convert->fromString(field, element);
            // An element that converts to nothing is kept as typed. If Smith has the code S1 and
            // X9 converts to nothing, then Smith, X9 becomes "S1", "X9".
            codes << Proc::Quote(code.isNull() || code.isEmpty() ? element : code.toString(), QStringLiteral("\""));
        }
        return codes.join(QStringLiteral(", "));
    }
    if (field->dataType() < 3 || field->dataType() > 7 || rt::IsNumeric(rt::Variant(name)))
        return text;
    try {
        const rt::Variant code = convert->fromString(field, name);
        return code.isNull() || code.isEmpty() ? text : code.toInvariantString();
    } catch (const rt::RuntimeError&) {
        // Several values or a range of codes: the parser reads them.
        if (name.contains(QLatin1Char(',')) || name.startsWith(QLatin1Char('>')) || name.startsWith(QLatin1Char('<')) ||
            name.contains(QLatin1String(" to "), Qt::CaseInsensitive))
            return text;
        // Rethrown so that FocusOut reports the converter's message and returns the focus to the
        // box.
        throw;
    }
}

// Turns the text of the box into the item's value. Errors are thrown to FocusOut, and the value is
// stored only after parsing has succeeded, so a refused text leaves the previous value in place.
void Edit_FixedClausePresenter::readTypedValue(int n)
{
    const OP_OperationPtr item = itemOf(n);
    if (!item || !view_)
        rt::raise(91, QStringLiteral("Edit_FixedClause"), QStringLiteral("Object variable or With block variable not set"));
    const QX_FieldPtr field = fixedFieldOf(fixedVariableOf(item));
    QString text = view_->RowText(n);
    if (field && field->IsCapital())
        text = text.toUpper();

    // If the picker button was pressed while the box held a pattern, the pattern is stored
    // unparsed as one constant, from which PickerClick then starts. A pair of quotes is removed
    // first, so "Sm*" in quotes becomes plain Sm*. The box is not rewritten and no change is
    // announced yet.
    if (text.contains(QLatin1Char('*')) && pickerPressed_) {
        if (text.size() > 1 && text.startsWith(QLatin1Char('"')))
            text.remove(0, 1);
        if (text.size() > 1 && text.endsWith(QLatin1Char('"')))
            text.chop(1);
        fixedSetValue(item, OP_Lib::OP_FormConstantNew(field, rt::Variant(text)));
        return;
    }
    if (Proc::IsBlank(rt::Variant(text)))
        text = QStringLiteral("?");
    text = codeOfName(field, text);
    // Free text is quoted so that the parser sees one value instead of separate words. Text that
    // already starts with a quote, as codes from codeOfName do, is not quoted twice, and the
    // special words must stay bare to keep their meaning.
    if (field && field->FreeForm() && !text.trimmed().startsWith(QLatin1Char('"')) &&
        !fixedSame(text, "?") && !fixedSame(text, "Blank") && !fixedSame(text, "Nonblank"))
        text = Proc::Quote(text, QStringLiteral("\""));
    auto parser = OP_Parse::create();
    parser->Initialise(QLatin1Char('(') + text + QLatin1Char(')'));
    OP_ExpressionPtr value;
    if (!parser->ListOfValues(field, value))
        parser->ReportSyntaxError(QStringLiteral("List of values expected"));
    // A valid list at the start is not enough: the text must end there too.
    if (!parser->NextItem(QString()))
        parser->ReportSyntaxError(QStringLiteral("End of expression expected"));
    fixedSetValue(item, value);
    QString caption;
    rt::tryRun([&] { caption = OP_Lib::OP_GetCaption(value); });
    // The box goes back from the typed form to the caption of the stored value. FocusOut clears
    // the changed mark after this, so the rewrite does not count as typing.
    view_->setRowText(n, caption);
    notifyChanged();
}

// ---- Buttons -----------------------------------------------------------------------------------------

void Edit_FixedClausePresenter::PickerMouseDown(int) { pickerPressed_ = true; }

// Picks a value by the first source that applies: the row's value list, suggestions for a
// selectable field, a file dialog, or a yes/no question. The item is written only after the choice
// is complete, so an error or a cancelled question leaves its value alone.
void Edit_FixedClausePresenter::PickerClick(int n)
{
    try {
        const OP_OperationPtr item = itemOf(n);
        const OP_VariablePtr var = fixedVariableOf(item);
        if (!item || !var)
            rt::raise(91, QStringLiteral("Edit_FixedClause"), QStringLiteral("Object variable or With block variable not set"));
        const OP_ExpressionPtr current = fixedValueOf(item);
        // The dialog gets a copy, so edits made there do not touch the item before the choice is
        // accepted.
        OP_ExpressionPtr choice = current ? current->Copy() : nullptr;
        const QX_FieldPtr field = fixedFieldOf(var);
        const QString selectType = row(n).single ? QStringLiteral("Constant") : QString();

        auto select = [&](const OP_ExpressionPtr& list) {
            const auto picker = KGUI_IParamPrompting::Current();
            if (!picker)
                rt::raise(91, QStringLiteral("Edit_FixedClause"), QStringLiteral("Object variable or With block variable not set"));
            // The variant carries the present choice into the dialog and the new one out of it.
            rt::Variant values = choice ? rt::Variant(std::static_pointer_cast<rt::Object>(choice)) : rt::Variant::nothing();
            picker->SelectValues(QStringLiteral("ListOfValues"), list, values, selectType);
            choice = values.isObject() ? std::dynamic_pointer_cast<OP_Expression>(values.toObject()) : nullptr;
        };
        if (const OP_DescriptionPtr list = filledValueList(n)) {
            select(list);
        } else if (field && field->Selectable()) {
            select(suggestion(var->toString(), ItemOfRow(n)));
        } else if (fixedIsFileRef(field)) {
            OP_ExpressionPtr spec = OP_FileSpec::create();
            KGUI_ViewHelpers::BrowseReference(field, spec, !row(n).single);
            auto files = OP_Expressions::create();
            if (spec && spec->Arguments())
                files = spec->Arguments()->Copy();
            choice = OP_Lib::OP_FormList(files);
        } else if (field && field->dataType() == 1) {
            bool yes = false;
            // The present value sets the first answer of the question; if it cannot be read as one
            // value, the answer starts as no.
            rt::tryRun([&] { yes = OP_Lib::OP_GetSoleValue(current).toBool(); });
            if (!view_ || !view_->AskBoolean(yes))
                rt::raise(rt::errCancelled, QStringLiteral("Edit_FixedClause"), QStringLiteral("Request cancelled"));
            choice = OP_Lib::OP_FormConstantNew(field, rt::Variant(yes));
        }
        fixedSetValue(item, choice);
        QString caption;
        rt::tryRun([&] { caption = OP_Lib::OP_GetCaption(choice); });
        if (view_)
            view_->setRowText(n, Proc::IsBlank(rt::Variant(caption)) ? QStringLiteral("?") : caption);
        // The choice replaces typing that was not read yet, and writing the caption must not count
        // as typing, so the mark is cleared after the box is set.
        row(n).changed = false;
        notifyChanged();
    } catch (...) {
        report();
    }
    clearStatus();
}

void Edit_FixedClausePresenter::DeleteClick(int n)
{
    // Looked up first, because moving the records below changes the variable name stored under
    // number n.
    const int i = ItemOfRow(n);
    if (alsoFilter_ && !row(n).mandatory) {
        if (i > 0)
            items_->Remove(i);
        const int last = std::max(view_ ? view_->LoadedRows() : 0, int(rows_.size()));
        // Records belong to row numbers, so those behind the deleted row move up by one. With rows
        // A, B and C, deleting row 2 copies C's record to row 2, which matches the items A and C.
        for (int k = n; k < last; ++k) {
            Row& to = row(k);
            const Row& from = row(k + 1);
            to.mandatory = from.mandatory;
            to.single = from.single;
            to.variableName = from.variableName;
            to.valueList = from.valueList;
            to.defaultValue = from.defaultValue;
        }
        if (last >= 1) {
            // The last record has already been copied up; without clearing these two, a field
            // added later at this number would take over the list and default of another field.
            row(last).valueList.reset();
            row(last).defaultValue.reset();
        }
    } else if (i > 0) {
        // A row that may not be removed gets a parameter as its value. The rebuild below then
        // fills in the row's default, if it has one.
        fixedSetValue(std::dynamic_pointer_cast<OP_Operation>(items_->item(i)), OP_Parameter::create());
    }
    notifyChanged();
    BuildFilterRows();
}

void Edit_FixedClausePresenter::FilterMoreClick()
{
    try {
        auto candidates = OP_Expressions::create();
        for (int i = 1; i <= available_->Count(); ++i) {
            const OP_ExpressionPtr var = available_->item(i);
            const QString key = OP_Expression::textOf(var);
            // Offers only variables that have no row yet, and lists each name once even if the
            // offer repeats it.
            if (ItemIndexByName(key) == 0 && !candidates->ContainsKey(key))
                candidates->Add(var, key);
        }
        const auto picker = KGUI_IParamPrompting::Current();
        if (!picker)
            rt::raise(91, QStringLiteral("Edit_FixedClause"), QStringLiteral("Object variable or With block variable not set"));
        rt::Variant values(std::static_pointer_cast<rt::Object>(OP_Lib::OP_FormList(OP_Expressions::create())));
        picker->SelectValues(QStringLiteral("ListOfValues"), OP_Lib::OP_FormList(candidates), values, QString());
        const auto chosen = values.isObject() ? std::dynamic_pointer_cast<OP_Expression>(values.toObject()) : nullptr;
        if (chosen && chosen->Arguments())
            for (const OP_ExpressionPtr& ex : *chosen->Arguments()) {
                const auto var = std::dynamic_pointer_cast<OP_Variable>(ex);
                // Checked again for each choice because items_ grows inside this loop: a variable
                // that was chosen twice is found the second time and skipped.
                if (!var || ItemIndexByName(var->toString()) > 0)
                    continue;
                // The new item starts with a parameter, that is, without a value, and goes to the
                // end, so existing rows keep their numbers.
                items_->Add(OP_Lib::OP_FormFixedItem(var, OP_Parameter::create()), var->toString());
            }
        BuildFilterRows();
        notifyChanged();
    } catch (...) {
        report();
    }
    clearStatus();
}

const rt::MemberTable* Edit_FixedClausePresenter::memberTable() const
{
    // Built at the first call and then shared by all instances, which is why the entries take the
    // presenter as an argument instead of capturing this. It starts from the base contract's table
    // and adds this clause's own members.
    static const rt::MemberTable table = [] {
        rt::MemberTable t(Edit_ClausePresenter::contractTable());
        using P = Edit_FixedClausePresenter;
        // ParamSpec is there to be written: reading it gives nothing, because the specification is
        // spread over the row records and not kept.
        t.property<P>(QStringLiteral("ParamSpec"), [](P&) { return rt::Variant::nothing(); },
                      [](P& p, const rt::Variant& v) { p.setParamSpec(expressionOf(v)); });
        t.property<P>(QStringLiteral("MenuName"), [](P& p) { return rt::Variant(p.MenuName()); },
                      [](P& p, const rt::Variant& v) { p.setMenuName(v.toString()); });
        t.property<P>(QStringLiteral("GetTips"), [](P& p) { return rt::Variant(p.GetTips()); });
        t.method<P>(QStringLiteral("ReadTyped"), [](P& p, rt::Args&) {
            p.ReadTyped();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("RefreshAlsoButton"), [](P& p, rt::Args&) {
            p.RefreshAlsoButton();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("BuildFilterRows"), [](P& p, rt::Args&) {
            p.BuildFilterRows();
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
