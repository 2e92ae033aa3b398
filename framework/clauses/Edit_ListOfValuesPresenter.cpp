/*
 * Lists either the rows of a value-list enquiry, shown through a KGUI_ListEdit controller, or a
 * fixed list of field variables in one grid, and marks the rows that equal the selected values.
 * setDataDisplayed only stores what is to be listed; setDataSelected stores the values, then fills
 * the grid and marks it, so the source has to be written before the selection. DataSelected goes
 * the other way, from the marked rows to an expression. If both sources are held, the enquiry
 * wins.
 */
#include "framework/clauses/Edit_ListOfValuesPresenter.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/clauses/Edit_EmptyExpression.h"
#include "framework/views/KGUI_BlockScreen.h"
#include "framework/views/KGUI_FieldList.h"
#include "framework/views/KGUI_ListEdit.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <QMultiHash>
#include <algorithm>

namespace {

// Marking lets events through every so many rows: often enough for the stop button, rarely enough
// that a long list is marked at the speed of reading it.
constexpr int kLovEventRows = 256;

bool lovSame(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A hash of a text that ignores case, made without copying it; false for a text with surrogate pairs,
// whose case folding goes by code point.
bool lovFoldedHash(const QString& text, size_t& hash)
{
    // Two texts that fold alike get the same hash, but equal hashes do not prove equal texts, so
    // the caller compares the texts after a match.
    size_t h = 1469598103934665603ull;
    for (const QChar c : text) {
        // Leaves before the result is written, so the caller's hash keeps its value and the text
        // must go through the slower list test.
        if (c.isSurrogate())
            return false;
        // "AB" and "ab" both feed in 97 and then 98, hence one hash for both.
        const char16_t u = c.unicode();
        // Plain letters fold here; the rest through the character tables.
        const char16_t folded = u < 128 ? (u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u) : char16_t(QChar::toCaseFolded(u));
        h = (h ^ folded) * 1099511628211ull;
    }
    hash = h;
    return true;
}

void lovStatus(const QString& text, bool canStop)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(text, canStop); });
}

}  // namespace

Edit_ListOfValuesPresenter::Edit_ListOfValuesPresenter(std::shared_ptr<SSDBGrid> grid)
    : grid_(std::move(grid)), selected_(OP_Expressions::create())
{
    if (!grid_)
        return;
    // The handlers hold the notification object weakly: the grid's connections do not keep it
    // alive, and once it is gone a double click does nothing.
    std::weak_ptr<KGUI_Notification> weak = notification_;
    connections_.push_back(grid_->DblClick.connect([weak] {
        if (const auto n = weak.lock())
            rt::tryRun([&] { n->NotifyDblClick(); });
    }));
    // Return chooses, as a double click does; a letter jumps in a list of fields (a list of values
    // has its controller's own type-ahead).
    connections_.push_back(grid_->KeyPress.connect([this, weak](int& key) {
        // The key comes by reference: one that is used here goes back as 0, the others go back
        // unchanged.
        if (key == 13) {
            key = 0;
            if (const auto n = weak.lock())
                rt::tryRun([&] { n->NotifyDblClick(); });
        } else if (!controller_ && grid_ && KGUI_FieldList::JumpToLetter(*grid_, key)) {
            key = 0;
        }
    }));
}

Edit_ListOfValuesPresenter::~Edit_ListOfValuesPresenter()
{
    // The KeyPress handler captures this, so the connections are cut before the members it reads
    // are destroyed.
    for (auto& c : connections_)
        c.disconnect();
    if (controller_)
        rt::tryRun([&] { controller_->Disconnect(); });
}

// Keeps controller_, so the destructor calls Disconnect on it again; the connections are cleared
// and are not cut twice.
void Edit_ListOfValuesPresenter::Release()
{
    if (controller_)
        rt::tryRun([&] { controller_->Disconnect(); });
    for (auto& c : connections_)
        c.disconnect();
    connections_.clear();
    notification_.reset();
}

void Edit_ListOfValuesPresenter::setSelectType(const QString& type)
{
    // Stored before the grid is looked at, so SelectType reads back what was written even without
    // a grid. A type not known below leaves the grid's selection mode as it was.
    selectType_ = type;
    if (!grid_)
        return;
    if (lovSame(type, QStringLiteral("Constant")))
        grid_->setSelectTypeRow(ssSelectionTypeSingleSelect);
    else if (type.isEmpty() || lovSame(type, QStringLiteral("Range")) || lovSame(type, QStringLiteral("List")))
        grid_->setSelectTypeRow(ssSelectionTypeMultiSelectRange);
}

OP_ExpressionPtr Edit_ListOfValuesPresenter::DataDisplayed()
{
    if (valueList_)
        return valueList_;
    // With neither source written the answer is an empty list, not a null pointer.
    return OP_Lib::OP_FormList(fixedList_ ? fixedList_ : OP_Expressions::create());
}

// The grid's rows are not filled here; a new source shows at the next setDataSelected. Expressions
// of other types are ignored.
void Edit_ListOfValuesPresenter::setDataDisplayed(const OP_ExpressionPtr& value)
{
    if (const auto desc = std::dynamic_pointer_cast<OP_Description>(value)) {
        valueList_ = desc;
    } else if (const auto list = std::dynamic_pointer_cast<OP_List>(value)) {
        fixedList_ = list->Arguments() ? list->Arguments()->Copy() : OP_Expressions::create();
    } else if (!value && controller_) {
        controller_->Disconnect();
    }
}

OP_ExpressionsPtr Edit_ListOfValuesPresenter::selectedValues() const { return selected_->Copy(); }

// Takes a list or a single value, which becomes a list of one. Null and Edit_EmptyExpression both
// give no values: the list is still filled, but nothing is marked.
void Edit_ListOfValuesPresenter::setDataSelected(const OP_ExpressionPtr& value)
{
    auto values = OP_Expressions::create();
    if (const auto list = std::dynamic_pointer_cast<OP_List>(value)) {
        if (list->Arguments())
            values = list->Arguments()->Copy();
    } else if (value && !std::dynamic_pointer_cast<Edit_EmptyExpression>(value)) {
        const OP_ExpressionPtr copy = value->Copy();
        // The value's text is also its key, and ShowSelected matches a fixed list's rows by that
        // key.
        values->Add(copy, copy->toString());
    }
    // A parameter marks nothing.
    for (int i = values->Count(); i >= 1; --i)
        if (std::dynamic_pointer_cast<OP_Parameter>(values->item(i)))
            values->Remove(i);
    // The order matters: ShowSelected reads selected_ and marks by row number, so the values must
    // be stored and the rows filled first.
    selected_ = values;
    FillList();
    ShowSelected();
}

OP_ExpressionPtr Edit_ListOfValuesPresenter::DataSelected()
{
    // With no row marked, the row that carries the row marker is the one the user means.
    if (grid_)
        rt::tryRun([&] { grid_->SelectMarkedRow(); });
    // Without a controller the rows are fields: the first column of each marked row is a name, and
    // each name becomes a variable in the returned list.
    if (!controller_) {
        auto chosen = OP_Expressions::create();
        if (grid_ && grid_->Columns().Count() > 0)
            for (const rt::Variant& bookmark : grid_->SelBookmarks().items()) {
                const QString name = grid_->Columns().Item(0).CellText(bookmark);
                chosen->Add(OP_Lib::OP_FormVariable(name), name);
            }
        return OP_Lib::OP_FormList(chosen);
    }
    // The controller gives its selection as conditions. The first one whose argument 1 is the
    // listed field, compared without regard to case, supplies its argument 2 as the result.
    const OP_ExpressionsPtr fixed = OP_Lib::OP_NormaliseFixed(controller_->selected());
    if (fixed && listedField_)
        for (const OP_ExpressionPtr& item : *fixed) {
            const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
            if (!args || args->Count() < 2)
                continue;
            const OP_VariablePtr var = OP_Lib::OP_GetVariable(args->item(1));
            if (var && lovSame(var->Name(), listedField_->Name()))
                return args->item(2);
        }
    // Reached when no condition fits or no listed field was found; setDataSelected reads this
    // expression back as no values.
    return Edit_EmptyExpression::create();
}

void Edit_ListOfValuesPresenter::FillList()
{
    if (!grid_)
        return;
    const SSFontSpec font = parentFont();
    if (!font.isEmpty())
        rt::runIgnoringErrors({[&] { grid_->setFont(font); }, [&] { grid_->setHeadFont(font); }});
    if (!valueList_ && !fixedList_)
        return;

    if (!valueList_) {
        if (layout_)
            rt::tryRun(layout_);
        // Redrawing stays off while the rows are replaced, so the grid is not painted once per
        // added row.
        grid_->setRedraw(false);
        grid_->setDataMode(ssDataModeAddItem);
        grid_->RemoveAll();
        KGUI_FieldList::SetColumns(*grid_);
        // Items that are not variables, or whose field is missing or not visible, get no row. Row
        // numbers can therefore differ from positions in fixedList_, which is why rows are matched
        // by text.
        for (const OP_ExpressionPtr& item : *fixedList_) {
            const auto var = std::dynamic_pointer_cast<OP_Variable>(item);
            const QX_FieldPtr field = var ? var->Field() : nullptr;
            if (field && field->Visible())
                grid_->AddItem(KGUI_FieldList::RowText(var));
        }
        grid_->setRedraw(true);
        return;
    }

    // The listed field: the enquiry's first data item, or the record type of a Details item.
    listedField_.reset();
    const OP_ExpressionsPtr data = valueList_->Data();
    // Collections count from 1. A Details item with fewer than two arguments is kept as it is.
    OP_ExpressionPtr first = data && data->Count() > 0 ? data->item(1) : nullptr;
    if (first && lovSame(OP_Lib::OP_FunctionName(first), QStringLiteral("Details")) && first->Arguments() &&
        first->Arguments()->Count() >= 2)
        first = first->Arguments()->item(2);
    // When no variable is found, listedField_ stays empty after the reset above, and DataSelected
    // then has no field to look for.
    if (const OP_VariablePtr var = OP_Lib::OP_GetVariable(first))
        listedField_ = var->Field();
    // Made at the first enquiry and reused by later fills, so these settings are made once.
    if (!controller_) {
        controller_ = KGUI_ListEdit::create();
        controller_->Initialise(grid_);
        controller_->ErrorIfEmpty = true;
        controller_->NoClicks = true;
    }
    {
        KGUI_BlockScreen hourglass;
        controller_->Show(valueList_);
    }
    lovStatus(QString(), false);
}

// The keys must already be in lower case, as ShowSelected makes them, because only the cell's text
// is folded here.
bool Edit_ListOfValuesPresenter::rowMatchesFixed(int bookmark, const QSet<QString>& keys) const
{
    return grid_->Columns().Count() > 0 && keys.contains(grid_->Columns().Item(0).CellText(rt::Variant(bookmark)).toLower());
}

void Edit_ListOfValuesPresenter::ShowSelected()
{
    if (!grid_)
        return;
    const OP_ListPtr selection = OP_Lib::OP_FormList(selected_);
    std::shared_ptr<QX_IRecordset> rows = controller_ ? controller_->DataRs : nullptr;
    if (rows) {
        // Every row is read before the last one is found.
        controller_->CompleteFill();
        rows = controller_->DataRs;
        rows->MoveLast();
        // The position of the last row is the number of rows: at row 2000 the grid is told 2000.
        // This comes before the test for an empty selection, so an unmarked list gets its full
        // length too.
        grid_->setRows(int(rows->AbsolutePosition()));
    }
    if (selected_->Count() == 0)
        return;
    const int count = grid_->Rows();
    // 1500 rows show no status text, 1501 do.
    if (count > kMarkingStatusRows)
        lovStatus(QStringLiteral("Marking selections"), true);

    // For a fixed list both the key and the text of each selected item count as a match.
    QSet<QString> keys;
    if (!rows)
        for (int i = 1; i <= selected_->Count(); ++i) {
            keys.insert(selected_->KeyAt(i).toLower());
            keys.insert(OP_Expression::textOf(selected_->item(i)).toLower());
        }
    // Text values compare without regard to case: those of the selection are looked up by a hash
    // that ignores case and then compared; the other items (ranges, values of other types, texts
    // with surrogate pairs) are tested one by one, as the list test does.
    QMultiHash<size_t, QString> texts;
    auto others = OP_Expressions::create();
    if (rows)
        for (const OP_ExpressionPtr& item : *selected_) {
            const auto c = std::dynamic_pointer_cast<OP_Constant>(item);
            size_t hash = 0;
            if (c && c->Value().isString() && lovFoldedHash(c->Value().toString(), hash))
                texts.insert(hash, c->Value().toString());
            else
                others->AddFast(item);
        }
    const OP_ListPtr otherSelection = OP_Lib::OP_FormList(others);
    auto inSelection = [&](const rt::Variant& value) {
        size_t hash = 0;
        if (!value.isString())
            return OP_Lib::OP_IsConstantInList(OP_Lib::OP_FormConstant(value, -1), selection);
        const QString text = value.toString();
        if (!lovFoldedHash(text, hash))
            return OP_Lib::OP_IsConstantInList(OP_Lib::OP_FormConstant(value, -1), selection);
        // Entries with an equal key lie next to each other, so the walk ends at the first other
        // key; the comparison rejects texts that merely share the hash.
        for (auto it = texts.constFind(hash); it != texts.cend() && it.key() == hash; ++it)
            if (it.value().compare(text, Qt::CaseInsensitive) == 0)
                return true;
        // A text not found by hash may still fall within a range, so the remaining items are
        // tested when there are some.
        return others->Count() > 0 && OP_Lib::OP_IsConstantInList(OP_Lib::OP_FormConstant(value, -1), otherSelection);
    };
    const auto memory = std::dynamic_pointer_cast<QX_RSEdit>(rows);
    const auto app = QX_LibGlobals::QX_Application();
    bool firstMarked = true;
    try {
        for (int row = 1; row <= count; ++row) {
            // Rows 1, 257, 513 and so on let events through.
            if (app && (row % kLovEventRows) == 1)
                app->CheckEvents();
            bool mark = false;
            if (!rows) {
                mark = rowMatchesFixed(row, keys);
            } else if (memory) {
                // The controller's rows are in memory: read the first field of the row directly.
                mark = inSelection(memory->valueAt(row, 1));
            } else {
                // Other recordsets are read through their current row, so this moves the recordset
                // along with the loop.
                rows->setAbsolutePosition(row);
                const auto members = rows->Fields();
                const auto member = members && members->Count() > 0 ? members->item(1) : nullptr;
                if (member)
                    mark = inSelection(member->Value());
            }
            if (!mark)
                continue;
            grid_->SelBookmarks().Add(rt::Variant(row));
            if (firstMarked) {
                firstMarked = false;
                // Leaves about a quarter of the visible rows above the first mark: row 100 with 20
                // visible gives first row 95, while row 3 gives -2, raised to 1.
                grid_->setFirstRow(rt::Variant(std::max(1, row - grid_->VisibleRows() / 4)));
            }
        }
    } catch (...) {
        // The status text is cleared before the exception goes on to the caller; rows marked so
        // far are not unmarked here.
        lovStatus(QString(), false);
        throw;
    }
    lovStatus(QString(), false);
}

const rt::MemberTable* Edit_ListOfValuesPresenter::memberTable() const
{
    // Built at the first call and shared by all presenters, so each entry is handed its presenter
    // as an argument.
    static const rt::MemberTable table = [] {
        rt::MemberTable t(Edit_ClausePresenter::contractTable());
        using P = Edit_ListOfValuesPresenter;
        t.property<P>(QStringLiteral("SelectType"), [](P& p) { return rt::Variant(p.SelectType()); },
                      [](P& p, const rt::Variant& v) { p.setSelectType(v.toString()); });
        t.method<P>(QStringLiteral("ShowSelected"), [](P& p, rt::Args&) {
            p.ShowSelected();
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
