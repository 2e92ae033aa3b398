/*
 * Moves fields between a list of available ones and a list of selected ones, and keeps the order
 * of the selection. exprList_ holds the selection; setExprList rebuilds the rows of both grids
 * from it and FullList rather than changing single rows. Double clicks and the Return and Space
 * keys end in Execute, which passes the command to run, while a name typed into a cell goes
 * straight to setExprList. Row r of the selected list, counted from 0, is item r + 1 of exprList_
 * and bookmark r + 1 of the grid. SetControls has to come before Initialise, which sets up the
 * grids found there.
 */
#include "framework/views/KGUI_SelectFields.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/KGUI_MenuHandler.h"
#include "framework/views/KGUI_FieldList.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSGridCore.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <QSet>

namespace {

const QString kInclude = QStringLiteral("cmd_Include");
const QString kExclude = QStringLiteral("cmd_Exclude");
const QString kUp = QStringLiteral("cmd_Up");
const QString kDown = QStringLiteral("cmd_Down");
const QString kList = QStringLiteral("lst");
const QString kSelected = QStringLiteral("lst_Selected");

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString textOf(const OP_ExpressionPtr& ex) { return ex ? ex->toString() : QString(); }

QString rowText(const OP_ExpressionPtr& ex) { return KGUI_FieldList::RowText(ex); }

void reportError()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportError(); });
}

}  // namespace

KGUI_SelectFields::KGUI_SelectFields() : exprList_(OP_Expressions::create()) {}

// The grids are shared with the host and may outlive the chooser, so their events are unhooked
// here.
KGUI_SelectFields::~KGUI_SelectFields()
{
    for (auto& c : connections_)
        c.disconnect();
}

void KGUI_SelectFields::SetControls(const rt::CollectionPtr& controls, const std::shared_ptr<KGUI_Notification>& Notification)
{
    // A second call must start from nothing, otherwise each event would be handled twice and each
    // button listed twice.
    Disconnect();
    notification_ = Notification;
    if (!controls)
        return;
    auto grid = [&](const QString& name) -> std::shared_ptr<SSDBGrid> {
        if (!controls->Exists(name))
            return nullptr;
        const rt::Variant v = controls->Item(rt::Variant(name));
        return v.isObject() ? std::dynamic_pointer_cast<SSDBGrid>(v.toObject()) : nullptr;
    };
    lstFields_ = grid(kList);
    lstFields_Selected_ = grid(kSelected);
    // shared_from_this needs the object to be owned by a shared_ptr already, which create()
    // provides.
    const auto self = std::dynamic_pointer_cast<QX_ICommandHandler>(shared_from_this());
    for (int i = 1; i <= controls->Count(); ++i)
        if (const QString name = controls->KeyAt(i); name.startsWith(QLatin1String("cmd"), Qt::CaseInsensitive))
            menuHandlers_.emplace_back(name, std::make_shared<KGUI_MenuHandler>(name, self));

    // The lists' events; the handlers hold the chooser weakly.
    std::weak_ptr<KGUI_SelectFields> weak = std::static_pointer_cast<KGUI_SelectFields>(shared_from_this());
    if (lstFields_) {
        connections_.push_back(lstFields_->DblClick.connect([weak] {
            if (auto s = weak.lock())
                s->Execute(kInclude, QString());
        }));
        connections_.push_back(lstFields_->KeyPress.connect([weak](int& key) {
            if (auto s = weak.lock())
                rt::tryRun([&] { s->listKey(*s->lstFields_, key, kInclude); });
        }));
        connections_.push_back(lstFields_->RowColChange.connect([weak](const rt::Variant&, int) {
            if (auto s = weak.lock())
                rt::tryRun([&] { s->rowChanged(*s->lstFields_, s->lstTip_); });
        }));
    }
    if (lstFields_Selected_) {
        connections_.push_back(lstFields_Selected_->DblClick.connect([weak] {
            if (auto s = weak.lock())
                s->Execute(kExclude, QString());
        }));
        connections_.push_back(lstFields_Selected_->KeyPress.connect([weak](int& key) {
            if (auto s = weak.lock())
                rt::tryRun([&] { s->listKey(*s->lstFields_Selected_, key, kExclude); });
        }));
        connections_.push_back(lstFields_Selected_->RowColChange.connect([weak](const rt::Variant&, int) {
            if (auto s = weak.lock())
                rt::tryRun([&] { s->rowChanged(*s->lstFields_Selected_, s->selectedTip_); });
        }));
        connections_.push_back(lstFields_Selected_->BeforeColUpdate.connect([weak](int col, const rt::Variant&, bool& cancel) {
            if (auto s = weak.lock())
                s->selectedCellEdit(col, cancel);
        }));
    }
}

void KGUI_SelectFields::Initialise()
{
    for (const auto& grid : {lstFields_, lstFields_Selected_}) {
        if (!grid)
            continue;
        grid->setDataMode(ssDataModeAddItem);
        // Has to come before the code below, which locks columns by their index. The range
        // selection set next lets one command move several rows, since run reads all highlighted
        // rows.
        KGUI_FieldList::SetColumns(*grid);
        grid->setSelectTypeRow(ssSelectionTypeMultiSelectRange);
    }
    if (lstFields_) {
        lstFields_->setAllowUpdate(false);
        lstFields_->Columns().Item(0).setLocked(true);
        lstFields_->Columns().Item(KGUI_FieldList::kCaptionColumn).setLocked(true);
    }
    if (lstFields_Selected_)
        lstFields_Selected_->setAllowUpdate(true);
}

OP_ExpressionsPtr KGUI_SelectFields::ExprList() const { return exprList_->Copy(); }

int KGUI_SelectFields::currentRow() const
{
    if (!lstFields_Selected_)
        return -1;
    // Bookmarks count rows from 1, so bookmark 3 is row 2. An empty or null bookmark means that no
    // row is current.
    const rt::Variant bookmark = lstFields_Selected_->Bookmark();
    if (bookmark.isEmpty() || bookmark.isNull())
        return -1;
    return int(bookmark.toLong()) - 1;
}

void KGUI_SelectFields::setCurrentRow(int row)
{
    if (lstFields_Selected_ && row >= 0 && row < lstFields_Selected_->Rows())
        lstFields_Selected_->setBookmark(rt::Variant(row + 1));
}

void KGUI_SelectFields::setExprList(const OP_ExpressionsPtr& data)
{
    const OP_ExpressionsPtr items = data ? data->Copy() : OP_Expressions::create();
    // Read before RemoveAll, which takes away the rows the bookmark refers to.
    const int remembered = currentRow();
    for (const auto& grid : {lstFields_, lstFields_Selected_})
        if (grid) {
            grid->setRedraw(false);
            grid->RemoveAll();
        }
    // Lower-case texts of the selection, so that a field already chosen is left out of the
    // available list whatever its case. With Name and Code chosen out of Name, Code and Date, only
    // Date is offered.
    QSet<QString> chosen;
    for (const OP_ExpressionPtr& ex : items->items())
        chosen.insert(textOf(ex).toLower());
    if (FullList && lstFields_)
        for (const OP_ExpressionPtr& ex : FullList->items())
            if (!chosen.contains(textOf(ex).toLower()))
                lstFields_->AddItem(rowText(ex));
    if (lstFields_Selected_)
        for (const OP_ExpressionPtr& ex : items->items())
            lstFields_Selected_->AddItem(rowText(ex));
    exprList_ = items;
    for (const auto& grid : {lstFields_, lstFields_Selected_})
        if (grid)
            grid->setRedraw(true);
    // The row number is kept, not the item: if row 2 was current and two rows remain, clamp gives
    // row 1, and no current row (-1) gives row 0. The Rows() test also keeps the upper bound from
    // being -1, which std::clamp does not allow.
    if (lstFields_Selected_ && lstFields_Selected_->Rows() > 0)
        setCurrentRow(std::clamp(remembered, 0, lstFields_Selected_->Rows() - 1));
    // Highlights are bookmarks of the rows before the rebuild and could point at other fields now.
    if (lstFields_)
        lstFields_->SelBookmarks().RemoveAll();
}

// run compares the text of column 0 with the text of an expression, so the two must stay equal,
// apart from case, for Exclude to find the item.
QString KGUI_SelectFields::nameAt(SSDBGrid& grid, const rt::Variant& bookmark) const
{
    return grid.Columns().Count() > 0 ? grid.Columns().Item(0).CellText(bookmark) : QString();
}

QStringList KGUI_SelectFields::highlightedNames(SSDBGrid& grid) const
{
    QStringList names;
    for (const rt::Variant& bookmark : grid.SelBookmarks().items())
        names << nameAt(grid, bookmark);
    return names;
}

// Every command counts as available; run tests the limits itself and returns false when, say, the
// top row is to move up.
int KGUI_SelectFields::Assess(const QString&, const QString&) { return cmdAvailable; }

bool KGUI_SelectFields::Execute(const QString& command, const QString&)
{
    bool done = false;
    try {
        done = run(command);
    } catch (...) {
        reportError();
    }
    // setExprList switches redraw off, and an error in the middle of it would leave the grids
    // frozen. The notification below is sent whatever the outcome, even when run returned false.
    for (const auto& grid : {lstFields_, lstFields_Selected_})
        if (grid)
            rt::tryRun([&] { grid->setRedraw(true); });
    if (notification_)
        rt::tryRun([&] { notification_->NotifyDataChanged(); });
    return done;
}

bool KGUI_SelectFields::run(const QString& command)
{
    const int r = currentRow();
    const int n = exprList_->Count();
    // Copies a stretch of the present selection, counted from 1 and with both ends included. The
    // bounds are cut to 1 and n, so a stretch such as 1 to 0 adds nothing and the cases below need
    // no extra tests.
    auto items = [&](int from, int to, const OP_ExpressionsPtr& into) {
        for (int i = std::max(1, from); i <= std::min(n, to); ++i)
            into->Add(exprList_->item(i));
    };
    if (same(command, kInclude)) {
        if (!lstFields_)
            return false;
        auto result = OP_Expressions::create();
        // New fields go in below the current row. With A, B, C selected, B current (r = 1) and X
        // highlighted, the result is A, B, X, C, and b = 3 makes X, the last one added, the
        // current row. With no current row (r = -1) the new fields come first.
        items(1, r + 1, result);
        for (const QString& name : highlightedNames(*lstFields_))
            result->Add(OP_Lib::OP_FormVariable(name));
        const int b = result->Count();
        items(r + 2, n, result);
        setExprList(result);
        if (b > 0 && lstFields_Selected_ && lstFields_Selected_->Rows() >= b)
            setCurrentRow(b - 1);
        return true;
    }
    if (same(command, kExclude)) {
        if (!lstFields_Selected_)
            return false;
        // Goes by name and not by position, so each item with a highlighted name leaves the
        // selection. With nothing highlighted the list is rebuilt as it was.
        const QStringList names = highlightedNames(*lstFields_Selected_);
        auto result = OP_Expressions::create();
        for (const OP_ExpressionPtr& ex : exprList_->items())
            if (!names.contains(textOf(ex), Qt::CaseInsensitive))
                result->Add(ex);
        setExprList(result);
        return true;
    }
    // Swaps the current item with the one above. With A, B, C, D and r = 2, item 1, then 3, then
    // 2, then the rest give A, C, B, D, and the current row follows C to row 1.
    if (same(command, kUp) && r > 0 && r < n) {
        auto result = OP_Expressions::create();
        items(1, r - 1, result);
        result->Add(exprList_->item(r + 1));
        result->Add(exprList_->item(r));
        items(r + 2, n, result);
        setExprList(result);
        setCurrentRow(r - 1);
        return true;
    }
    // The mirror of Up: r = 1 in A, B, C, D also gives A, C, B, D, with B current in row 2. The
    // last row cannot move, and r + 2 <= n keeps item(r + 2) inside the selection.
    if (same(command, kDown) && r >= 0 && lstFields_Selected_ && r < lstFields_Selected_->Rows() - 1 && r + 2 <= n) {
        auto result = OP_Expressions::create();
        items(1, r, result);
        result->Add(exprList_->item(r + 2));
        result->Add(exprList_->item(r + 1));
        items(r + 3, n, result);
        setExprList(result);
        setCurrentRow(r + 1);
        return true;
    }
    return false;
}

// tip is the calling list's own text, while selField_ is shared, so it holds the field of
// whichever list's row changed last. With no dictionary it becomes null.
void KGUI_SelectFields::rowChanged(SSDBGrid& grid, QString& tip)
{
    const rt::Variant bookmark = grid.Bookmark();
    if (bookmark.isEmpty() || bookmark.isNull())
        return;
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    selField_ = dictionary ? dictionary->item(nameAt(grid, bookmark)) : nullptr;
    tip = KGUI_ViewHelpers::GetFieldDescription(selField_);
}

bool KGUI_SelectFields::editing(SSDBGrid& grid)
{
    const auto* core = dynamic_cast<const SSGridCore*>(&grid);
    return core && core->editorOpen();
}

void KGUI_SelectFields::listKey(SSDBGrid& grid, int& keyAscii, const QString& command)
{
    const bool moveKey = keyAscii == 13 || keyAscii == 32;
    if (editing(grid)) {
        // A cell the user opened keeps its keys; Return commits the name typed into it.
        if (keyAscii == 13)
            grid.Update();
        return;
    }
    if (!moveKey) {
        if (&grid == lstFields_.get())
            KGUI_FieldList::JumpToLetter(grid, keyAscii);
        return;
    }
    // Return or Space moves the rows the key stands on, as a double click does; the key goes no
    // further (a Space would otherwise open the cell and blank it).
    keyAscii = 0;
    // The key is already zeroed here, so an empty list swallows it too.
    if (grid.Rows() == 0)
        return;
    markKeyRows(grid);
    if (grid.SelBookmarks().Count() == 0)
        return;
    // Taken before Execute rebuilds the grid. Bookmark 10 of 10 rows becomes 9 when one row has
    // gone, while 4 stays 4 and then stands on the next field. The selected list needs nothing
    // here, as setExprList restores its row.
    const rt::Variant before = grid.Bookmark();
    Execute(command, QString());
    // The next row takes the place of the one moved, so that the key can be pressed again.
    if (&grid == lstFields_.get() && before.isNumeric() && grid.Rows() > 0)
        grid.setBookmark(rt::Variant(std::clamp(int(before.toLong()), 1, grid.Rows())));
}

void KGUI_SelectFields::markKeyRows(SSDBGrid& grid)
{
    // The highlighted rows when the row marker stands among them; else the marked row alone.
    const rt::Variant marked = grid.Bookmark();
    if (marked.isEmpty() || marked.isNull())
        return;
    if (grid.SelBookmarks().Contains(marked))
        return;
    grid.SelBookmarks().RemoveAll();
    grid.SelectMarkedRow();
}

// A caption typed for a field: the field offered (or in the dictionary) that bears it.
OP_ExpressionPtr KGUI_SelectFields::fieldCaptioned(const QString& text) const
{
    const QString caption = text.trimmed();
    if (caption.isEmpty())
        return nullptr;
    // Fields offered win over the dictionary when both have the caption. The copy keeps the
    // selection from sharing an expression with FullList.
    if (FullList)
        for (const OP_ExpressionPtr& ex : FullList->items())
            if (same(OP_Lib::OP_GetCaption(ex).trimmed(), caption))
                return ex->Copy();
    if (const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields())
        for (const QX_FieldPtr& f : *dictionary)
            if (f && f->Visible() && same(f->Caption().trimmed(), caption))
                return OP_Lib::OP_FormVariable(f->Name());
    return nullptr;
}

void KGUI_SelectFields::selectedCellEdit(int col, bool& cancel)
{
    if ((col != 0 && col != KGUI_FieldList::kCaptionColumn) || !lstFields_Selected_)
        return;
    const QString text = lstFields_Selected_->Columns().Item(col).Text();
    auto tracer = QX_Lib::EnterTracer(QStringLiteral("KGUI_SelectedFields"), QStringLiteral("lstFields_Selected_BeforeColUpdate"), text);
    try {
        auto parser = OP_Parse::create();
        // The caption a row shows stands for its field; anything else is read as an expression.
        OP_ExpressionPtr parsed = col == KGUI_FieldList::kCaptionColumn ? fieldCaptioned(text) : nullptr;
        bool ok = bool(parsed);
        try {
            // Two readings are tried, Description and then Expression, each from a fresh
            // Initialise because the first may have used up part of the text.
            if (!ok) {
                parser->Initialise(text);
                ok = parser->Description(parsed) && parser->NextItem(QString());
            }
            if (!ok) {
                parser->Initialise(text);
                ok = parser->Expression(parsed) && parser->NextItem(QString());
            }
        } catch (const rt::RuntimeError& e) {
            // Error 12000 counts as text that did not parse and leads to the syntax error below.
            // Other errors go on to the outer catch.
            if (e.number() != 12000)
                throw;
            ok = false;
        }
        if (!ok || !parsed) {
            parser->Initialise(text);
            parser->ReportSyntaxError(QStringLiteral("Invalid field"));
        }
        const int r = currentRow();
        // An edit with no matching item in the selection is left to the grid, as cancel stays
        // unchanged.
        if (r < 0 || r >= exprList_->Count())
            return;
        auto changed = exprList_->Copy();
        changed->Replace(r + 1, parsed);
        // The rebuilt lists show the new item; the grid's own edit is dropped.
        cancel = true;
        setExprList(changed);
    } catch (...) {
        // A rejected text must not stay in the cell, where it would no longer match exprList_.
        cancel = true;
        reportError();
    }
}

std::shared_ptr<KGUI_MenuHandler> KGUI_SelectFields::ButtonHandler(const QString& name) const
{
    for (const auto& [n, handler] : menuHandlers_)
        if (same(n, name))
            return handler;
    return nullptr;
}

QString KGUI_SelectFields::ToolTipText(const QString& listName) const
{
    return same(listName, kSelected) ? selectedTip_ : same(listName, kList) ? lstTip_ : QString();
}

// Leaves exprList_, FullList and notification_ in place. With both grids gone, run returns false
// for the four commands until SetControls is called again.
void KGUI_SelectFields::Disconnect()
{
    for (auto& c : connections_)
        c.disconnect();
    connections_.clear();
    lstFields_.reset();
    lstFields_Selected_.reset();
    menuHandlers_.clear();
}

const rt::MemberTable* KGUI_SelectFields::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using S = KGUI_SelectFields;
        t.property<S>(QStringLiteral("ExprList"), [](S& s) { return rt::Variant(std::static_pointer_cast<rt::Object>(s.ExprList())); },
                      [](S& s, const rt::Variant& v) {
                          s.setExprList(v.isObject() ? std::dynamic_pointer_cast<OP_Expressions>(v.toObject()) : nullptr);
                      });
        t.property<S>(QStringLiteral("FullList"), [](S& s) { return rt::Variant(std::static_pointer_cast<rt::Object>(s.FullList)); },
                      [](S& s, const rt::Variant& v) {
                          // Only stores the list; the available grid follows at the next
                          // setExprList. A host therefore sets FullList before ExprList.
                          s.FullList = v.isObject() ? std::dynamic_pointer_cast<OP_Expressions>(v.toObject()) : nullptr;
                      });
        t.method<S>(QStringLiteral("Initialise"), [](S& s, rt::Args&) {
            s.Initialise();
            return rt::Variant();
        });
        t.method<S>(QStringLiteral("Disconnect"), [](S& s, rt::Args&) {
            s.Disconnect();
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
