/*
 * Carries out the named commands of an editable list grid and answers its mouse clicks, working
 * directly on the state of the KGUI_ListEdit passed in. Execute first gathers the selected
 * columns, writes a pending row edit for the commands that call for it, and then runs one branch
 * chosen by the command name. Branches that change layout, sort or visibility only alter the
 * list's fields; a shared last step then shows the current description again so the change takes
 * effect. MouseDown prepares and opens the header menu whose items have names that Execute
 * handles, and DblClick opens the entity's row menu. Errors raised inside a branch are reported
 * there and do not reach the caller.
 */
#include "framework/views/KGUI_ListCommands.h"
#include "common/Proc.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListEditMenus.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSGridCore.h"
#include <QSet>
#include <cmath>

namespace {

const QString kSource = QStringLiteral("KGUI_ListEdit::QX_ICommandHandler_Execute");
const QString kRefreshing = QStringLiteral("Refreshing screen ...");

// Compares the whole name without regard to case, so "CMDREFRESH" runs the same branch as
// "cmdRefresh".
bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Membership decides whether a pending row edit is written before the command runs. A new command
// that reloads or re-sorts the rows belongs here. cmdAdd, cmdDelete and the clipboard commands are
// not in the set, so they start with the edit still pending.
const QSet<QString>& listCommands()
{
    // Built once, on first use, with lower-cased names; a lookup has to lower-case its argument
    // too, as IsListCommand does.
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char* n : {"cmdRequery", "cmdRefresh", "cmdShow", "cmdGoto", "cmdSelect", "cmdEditLockFields",
                              "cmdEditCommands", "cmdEditMandatoryFields", "cmdEditMNFields", "cmdSave",
                              "Menu_Save_Layout", "Menu_Restore_Layout", "Menu_Hide_Field", "Menu_Show_All_Fields",
                              "Menu_Sort_Remove", "Menu_Sort_Asc", "Menu_Sort_Desc", "Menu_Show_Codes"})
            s.insert(QString::fromLatin1(n).toLower());
        return s;
    }();
    return names;
}

void status(const QString& text, bool canCancel = false)
{
    if (auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(text, canCancel); });
}

// Unlike status, this has no tryRun around the call, so an error raised by CheckEvents leaves the
// calling loop and ends the command in Execute's catch block.
void checkEvents()
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
}

OP_ParsePtr parserOf(const QString& text)
{
    auto parser = OP_Parse::create();
    parser->Initialise(text);
    return parser;
}

// A list of expressions read from the tag, each keyed by its text.
OP_ExpressionsPtr keyedList(const QString& tag)
{
    auto result = OP_Expressions::create();
    OP_ExpressionPtr list;
    // When no list can be read, the result is an empty collection and not null, so the caller
    // replaces its old list with an empty one.
    if (parserOf(tag)->ListOfExpr(list) && list && list->Arguments())
        for (const auto& item : *list->Arguments())
            if (item)
                rt::tryRun([&] { result->Add(item, item->toString()); });
    return result;
}

// Decides whether two sets of values meet. Null means no overlap, a list counts only when it has
// items, and an expression of another kind is itself the common value.
bool nonEmpty(const OP_ExpressionPtr& overlap)
{
    if (!overlap)
        return false;
    if (std::dynamic_pointer_cast<OP_List>(overlap))
        return overlap->Arguments() && overlap->Arguments()->Count() > 0;
    return true;
}

}  // namespace

bool KGUI_ListCommands::IsListCommand(const QString& name) { return listCommands().contains(name.toLower()); }

// Height of the header in twips, the unit MouseDown compares y with. Each header line counts as
// twice the font size in pixels: two lines at size 8.25 give 2 * 2 * 8.25 = 33 pixels, times
// ssTwipsPerPixel. A font without a size counts as 8.25; without a grid the height is 0.
double KGUI_ListCommands::HeaderHeight(const KGUI_ListEdit& list)
{
    const auto grid = list.grid();
    if (!grid)
        return 0;
    return grid->HeadLines() * 2 * grid->HeadFont().Size.value_or(8.25) * ssTwipsPerPixel;
}

// False means that the command is unknown or barred, that the pending row could not be written,
// that cmdAdd had no row to add, or that a forwarded RightClick command gave false. A command that
// fails with an error still gives true, because it was recognised and its error reported.
bool KGUI_ListCommands::Execute(KGUI_ListEdit& l, const QString& cmd, const QString& tag)
{
    // Tested before the commit step, so a barred requery leaves the row being edited untouched.
    if (is(cmd, "cmdRequery") && l.NoRequery)
        return false;
    auto tracer = QX_Lib::EnterTracer(QStringLiteral("KGUI_ListEdit"), QStringLiteral("QX_ICommandHandler_Execute"), cmd);
    const auto grid = l.grid_;

    // The data columns chosen by header clicks, left to right as shown.
    QVector<int> selectedCols;
    if (grid) {
        // The stored order may lack some columns; those are appended by number. With four data
        // columns and a stored order of 3, 1 the walk is 3, 1, 2, 4.
        QVector<int> order = l.columnOrder_;
        for (int c = 1; c <= l.dataCols_; ++c)
            if (!order.contains(c))
                order << c;
        // The range test drops stored numbers that no longer fit the present columns. The list
        // stays empty without a grid, which is why the branches looping over it use grid without a
        // test.
        for (int c : order)
            if (c >= 1 && c <= l.dataCols_ && c < grid->Columns().Count() && grid->Columns().Item(c).Selected())
                selectedCols << c;
    }

    // The row being edited is written before a list command or a row pop-up item.
    const bool commits = IsListCommand(cmd) || cmd.startsWith(QLatin1String("RightClick"), Qt::CaseInsensitive);
    if (commits && grid && (l.modified_ || grid->DataChanged())) {
        bool written = false;
        rt::tryRun([&] { written = grid->Update(); });
        // Both signs are needed: Update must report success and the grid must hold no changed
        // data. Otherwise the command is dropped here, before a reload could discard what the user
        // typed.
        if (!written || grid->DataChanged())
            return false;
        l.SetLine();
    }

    // How a branch finishes: Done clears the status text and gives true, ShowAgain first rebuilds
    // the list from its current description, and Return leaves at once with answer, skipping both.
    enum class End { Done, ShowAgain, Return };
    End end = End::Done;
    bool answer = true;
    try {
        if (is(cmd, "cmdRequery")) {
            end = End::ShowAgain;
        } else if (is(cmd, "cmdRefresh")) {
            status(kRefreshing, false);
            // The listed fields of the current row are read again from the database.
            auto variables = OP_Expressions::create();
            // A tag such as "A, B" names the fields to read again; a blank tag means the whole
            // Data list of the current description.
            if (!Proc::IsBlank(rt::Variant(tag))) {
                auto parser = parserOf(tag);
                do {
                    OP_ExpressionPtr var;
                    if (!parser->Variable(var) || !var)
                        parser->ReportSyntaxError(QStringLiteral("Variable expected"));
                    variables->Add(var);
                } while (parser->NextItem(QStringLiteral(",")));
            } else if (l.curDesc_ && l.curDesc_->Data()) {
                // Copies go into the new collection, so the description keeps its own expressions.
                for (const auto& item : *l.curDesc_->Data())
                    variables->Add(item->Copy());
            }
            l.RefreshRowFields(variables);
            if (grid)
                grid->Refresh();
        } else if (is(cmd, "cmdShow")) {
            end = End::Return;
            // A blank tag hides the grid and loads nothing; otherwise the grid is made visible
            // before the description in the tag is shown.
            const bool shown = !Proc::IsBlank(rt::Variant(tag));
            if (grid)
                grid->setVisible(shown);
            if (shown)
                l.Show(std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(tag)));
        } else if (is(cmd, "cmdGoto") || is(cmd, "cmdSelect")) {
            end = End::Return;
            // The two commands share one search: cmdGoto stops at the first matching record and
            // moves there, while cmdSelect adds each match to the selection.
            const bool all = is(cmd, "cmdSelect");
            OP_ExpressionPtr clause;
            if (!parserOf(tag)->FixedClause(clause) || !clause)
                rt::raise(9766, kSource, QStringLiteral("Fixed clause expected for cmdGoTo"));
            if (grid)
                grid->setCol(0);
            const OP_ExpressionsPtr fixed = OP_Lib::OP_NormaliseFixed(clause->Arguments());
            const auto rs = l.DataRs;
            if (!rs)
                rt::raise(18500, kSource, QStringLiteral("No records found"));
            const auto members = rs->Fields();
            // Each item whose variable names a column of the rows, with that column's member.
            struct Test {
                std::shared_ptr<QX_DataMember> member;
                QX_FieldPtr field;
                OP_ExpressionPtr values;
            };
            QVector<Test> tests;
            for (const auto& item : *fixed) {
                const auto args = item ? item->Arguments() : nullptr;
                const OP_VariablePtr var = args && args->Count() >= 2 ? OP_Lib::OP_GetVariable(args->item(1)) : nullptr;
                // An item that is not a variable with values, or that names no column, adds no
                // test and so does not restrict the search. If no tests remain, each record
                // matches.
                if (!var || !members)
                    continue;
                // The member name is tried first, then the field names without regard to case; the
                // loop ends at the first hit.
                std::shared_ptr<QX_DataMember> m = members->item(var->Name());
                for (int i = 1; !m && i <= members->Count(); ++i)
                    if (const auto c = members->item(i); c && c->Field() && c->Field()->Name().compare(var->Name(), Qt::CaseInsensitive) == 0)
                        m = c;
                if (m)
                    tests << Test{m, m->Field() ? m->Field() : var->Field(), args->item(2)};
            }
            const long count = l.RecordCount();
            const int limit = grid ? grid->MaxSelectedRows() : 0;
            long found = 0;
            rs->MoveFirst();
            for (long p = 1; p <= count; ++p) {
                // Members read their value from the record the recordset stands on, so the
                // position must be set before the tests. The same number p, counted from 1, later
                // serves as the grid's bookmark.
                rs->setAbsolutePosition(p);
                bool match = true;
                for (const Test& t : tests) {
                    // The record's value is turned into a constant and overlapped with the wanted
                    // values; a value of 5 meets a list of 3 and 5. One test without overlap
                    // rejects the record.
                    const auto constant = OP_Lib::OP_FormConstantNew(t.field, t.member->Value());
                    if (!nonEmpty(OP_Lib::OP_OverlapValues(constant, t.values))) {
                        match = false;
                        break;
                    }
                }
                if (match) {
                    if (!all) {
                        found = p;
                        break;
                    }
                    if (grid) {
                        grid->SelBookmarks().Add(rt::Variant(int(p)));
                        // A limit of 0 means no limit. With a limit of 2 the search ends as soon
                        // as the second bookmark is in the selection, counting rows selected
                        // before.
                        if (limit > 0 && grid->SelBookmarks().Count() >= limit)
                            break;
                    }
                }
                checkEvents();
            }
            // Finding nothing is an error for cmdGoto only; cmdSelect then simply adds no rows.
            if (!all) {
                if (!found)
                    rt::raise(18500, kSource, QStringLiteral("No records found"));
                if (grid) {
                    grid->setBookmark(rt::Variant(int(found)));
                    // Keeps the division below from dividing by zero when the grid reports no row
                    // height.
                    const double rowHeight = grid->RowHeight() > 0 ? grid->RowHeight() : 1;
                    // Rows that fit in the grid, less three. A height of 3000 and rows of 250 give
                    // 12 - 3 = 9. With the first row at 1 and the record found at 20, the distance
                    // 19 exceeds 9, so a visible grid scrolls by 9 / 2 = 4.
                    const long fit = std::lround(grid->Height() / rowHeight - 3);
                    if (!grid->Visible()) {
                        grid->Scroll(0, -int(fit / 2));
                    } else {
                        const rt::Variant first = grid->FirstRow();
                        // A grid that cannot name its first row is taken to start at row 1.
                        const long top = first.isEmpty() || first.isNull() ? 1 : first.toLong();
                        if (found - top > fit)
                            grid->Scroll(0, int(fit / 2));
                    }
                }
            }
        } else if (is(cmd, "cmdEditLockFields")) {
            l.lockList_ = keyedList(tag);
            if (grid)
                grid->Refresh();
        } else if (is(cmd, "cmdEditMandatoryFields") || is(cmd, "cmdEditMNFields")) {
            l.mandatoryList_ = keyedList(tag);
            if (grid)
                grid->Refresh();
        } else if (is(cmd, "cmdEditCommands")) {
            auto commands = rt::Collection::create(rt::Collection::Policy::Lenient);
            auto parser = parserOf(tag);
            do {
                OP_ExpressionPtr text;
                // The first item that is not a text ends the list without an error, so a blank tag
                // can leave no commands at all.
                if (!parser->text(text) || !text)
                    break;
                const QString name = OP_Lib::OP_GetValue(text).toString();
                commands->Add(rt::Variant(name), name);
            } while (parser->NextItem(QStringLiteral(",")));
            l.commandsList_ = commands;
            // The list of commands is kept in any case, but the grid's rights are set here only
            // once the list has its Fields.
            if (l.Fields && grid) {
                grid->setAllowAddNew(l.holdsCommand(QStringLiteral("AddNew")));
                grid->setAllowUpdate(l.holdsCommand(QStringLiteral("Edit")));
                grid->setAllowDelete(l.holdsCommand(QStringLiteral("Delete")));
                grid->Refresh();
            }
        } else if (is(cmd, "SetStandardEditor")) {
            const OP_ExpressionsPtr params = OP_Lib::OP_GetParameters(cmd, tag);
            auto editor = ObjGeneral::create();
            // Both parameters are optional; one that is absent leaves the new editor's own value
            // in place.
            if (params && params->Count() >= 1)
                editor->tableName = OP_Lib::OP_GetValue(params->item(1)).toString();
            if (params && params->Count() >= 2)
                editor->entName = OP_Lib::OP_GetValue(params->item(2)).toString();
            l.SetObjectToEdit(editor);
        } else if (is(cmd, "SetCustomEditor")) {
            const auto app = QX_LibGlobals::QX_Application();
            l.SetObjectToEdit(app ? app->CreateObject(tag, nullptr) : nullptr);
        } else if (is(cmd, "ListOfValues")) {
            // The tag holds a variable, a comma and a description. All three are checked before
            // the collection is touched, so a syntax error leaves the earlier entries as they
            // were.
            auto parser = parserOf(tag);
            OP_ExpressionPtr var, desc;
            if (!parser->Variable(var) || !var)
                parser->ReportSyntaxError(QStringLiteral("Variable expected in ListOfValues command"));
            if (!parser->NextItem(QStringLiteral(",")))
                parser->ReportSyntaxError(QStringLiteral("Expected comma in ListOfValues command"));
            if (!parser->Description(desc) || !desc)
                parser->ReportSyntaxError(QStringLiteral("Expected OP_Description in ListOfValues command"));
            if (!l.listOfValues_)
                l.listOfValues_ = rt::Collection::create(rt::Collection::Policy::Lenient);
            const QString name = OP_Lib::OP_GetVariable(var)->Name();
            // The old entry goes first, so a second command for the same variable replaces its
            // description.
            if (l.listOfValues_->Exists(name))
                l.listOfValues_->Remove(rt::Variant(name));
            l.listOfValues_->Add(rt::Variant(desc), name);
        } else if (is(cmd, "cmdDelete")) {
            // With nothing selected, the current row becomes the selection before DeleteLines
            // runs. An empty bookmark adds nothing.
            if (grid && grid->SelBookmarks().Count() == 0 && !grid->Bookmark().isEmpty())
                grid->SelBookmarks().Add(grid->Bookmark());
            l.DeleteLines();
        } else if (is(cmd, "cmdEditInsTime")) {
            // Today, the time or both into the editor's member of the current column.
            if (const auto app = l.editor(); app && grid) {
                const auto members = app->Fields();
                const int col = grid->Col();
                // Grid column and member share one number counted from 1; column 0 and columns
                // beyond the members are left alone.
                if (members && col >= 1 && col <= members->Count())
                    KGUI_ViewHelpers::InsertDateTime(members->item(col));
            }
        } else if (is(cmd, "cmdAdd")) {
            end = End::Return;
            checkEvents();
            if (grid)
                grid->setCol(0);
            // A new row is refused while the grid already stands on its add row or on the row
            // inserted last, so repeating the command there does not start another one.
            if (grid && grid->IsAddRow() && grid->AllowAddNew())
                answer = false;
            else if (l.insertedRow_ > 0 && grid && grid->Bookmark().toLong() == l.insertedRow_)
                answer = false;
            else
                l.InsertLines();
        } else if (is(cmd, "cmdSave")) {
            // Nothing is left to do: cmdSave is a list command, so a pending edit was written by
            // the commit step above, and a failed write has already returned false.
            end = End::Return;
        } else if (is(cmd, "Menu_Save_Layout")) {
            end = End::ShowAgain;
            // Without a layout name nothing is stored, yet the list is still shown again.
            if (!Proc::IsBlank(rt::Variant(l.lastLayout_))) {
                l.SaveTemplateColumns(l.lastLayout_);
                l.SaveTemplateSettings(l.lastLayout_);
            }
        } else if (is(cmd, "Menu_Restore_Layout")) {
            end = End::ShowAgain;
            l.ApplyTemplateColumns(l.lastLayout_);
            l.LoadTemplateSettings(l.lastLayout_);
            // A height of 0 or less means there is none to apply, and the grid keeps the one it
            // has.
            if (grid && l.rowHeight_ > 0)
                grid->setRowHeight(l.rowHeight_);
        } else if (is(cmd, "Menu_Hide_Field")) {
            end = End::ShowAgain;
            for (int c : selectedCols) {
                grid->Columns().Item(c).setVisible(false);
                // The selection is cleared along with the visibility, so a hidden column does not
                // stay selected for the next column command.
                grid->Columns().Item(c).setSelected(false);
            }
        } else if (is(cmd, "Menu_Show_All_Fields")) {
            end = End::ShowAgain;
            if (grid)
                for (int c = 1; c <= l.dataCols_ && c < grid->Columns().Count(); ++c) {
                    const auto m = l.member(c);
                    // Columns whose field is marked not visible stay hidden. A column without a
                    // member or field has no such mark and is shown.
                    if (!m || !m->Field() || m->Field()->Visible())
                        grid->Columns().Item(c).setVisible(true);
                }
        } else if (is(cmd, "Menu_Sort_Remove")) {
            end = End::ShowAgain;
            l.sortFields_.clear();
        } else if (is(cmd, "Menu_Sort_Asc") || is(cmd, "Menu_Sort_Desc")) {
            end = End::ShowAgain;
            l.ascending_ = is(cmd, "Menu_Sort_Asc");
            // Names are gathered in the order the columns are shown and assigned only after each
            // has proved to be a plain variable, so an expression column leaves the earlier sort
            // fields in place. No selected column means no sort fields.
            QStringList names;
            for (int c : selectedCols) {
                const OP_ExpressionPtr out = l.columnList_ && c <= l.columnList_->Count() ? l.columnList_->item(c) : nullptr;
                if (!std::dynamic_pointer_cast<OP_Variable>(out))
                    rt::raise(19101, kSource, QStringLiteral("Sorry, we cannot sort by expressions yet"));
                names << out->toString();
            }
            l.sortFields_ = names;
        } else if (is(cmd, "Menu_Show_Codes")) {
            end = End::ShowAgain;
            // Switches between codes and names, for exactly one selected column; with none or
            // several selected nothing is switched.
            if (selectedCols.size() == 1)
                if (const auto m = l.member(selectedCols.first()))
                    l.setShowCodes(m->Name(), !l.ShowsCodes(m->Name()));
        } else if (is(cmd, "cmdEditCopy") || is(cmd, "cmdEditCopySpecial")) {
            l.ToClipboard(is(cmd, "cmdEditCopySpecial"));
        } else if (is(cmd, "cmdEditPaste")) {
            l.FromClipboard();
        } else if (is(cmd, "cmdToExcel")) {
            l.TableToExcel(l.TitleStr);
        } else if (cmd.startsWith(QLatin1String("RightClick"), Qt::CaseInsensitive)) {
            const auto handler = QX_LibGlobals::QX_CommandHandler();
            // "RightClick" has 10 letters, so mid(10) leaves the command behind the prefix:
            // "RightClickOpen" passes on "Open". The handler's answer is returned as it is, and
            // without a handler the answer is false.
            return handler && handler->Execute(QStringLiteral("ExecNoParam"), cmd.mid(10));
        } else {
            return false;
        }

        if (end == End::Return)
            return answer;
        // Without a current description there is nothing to show again, and the command just ends.
        if (end == End::ShowAgain && l.curDesc_) {
            if (grid)
                grid->setCol(0);
            // Editing goes back to the list's own AppObj before the rows are built again,
            // replacing an editor set by another command.
            l.ObjectToEdit = l.AppObj;
            status(kRefreshing, true);
            if (grid)
                grid->SelBookmarks().RemoveAll();
            // Show receives a copy, so the description it is given is not the object curDesc_
            // holds while the list is being rebuilt.
            l.Show(std::dynamic_pointer_cast<OP_Description>(l.curDesc_->Copy()));
        }
    } catch (...) {
        if (auto app = QX_LibGlobals::QX_Application())
            rt::tryRun([&] { app->ReportError(); });
    }
    status(QString());
    return true;
}

// Takes x and y in twips and splits the grid into three areas: the rows, the corner above the
// record selectors, and the column headers. The header menu is only prepared and opened here; its
// items take effect through Execute.
void KGUI_ListCommands::MouseDown(KGUI_ListEdit& l, int button, int, double x, double y)
{
    const auto grid = l.grid();
    if (!grid)
        return;
    // A click exactly at the header's height already belongs to the rows.
    if (y >= HeaderHeight(l)) {
        // On the rows: the entity's row pop-up menu.
        if (button == ssRightButton && !l.NoClicks && l.Entity)
            KGUI_PopupMenu::ShowPopupMenu(false, l.Entity,
                                          std::static_pointer_cast<KGUI_ListEdit>(l.shared_from_this()), false);
        return;
    }
    // The corner above the record selectors cycles the header lines: 1, 2, 3, 1 ...
    if (x < SSGridCore::recordSelectorWidthPx * ssTwipsPerPixel) {
        // This comes before the test for the right button, so any button changes the header lines.
        const int lines = grid->HeadLines();
        grid->setHeadLines(lines > 2 ? 1 : lines + 1);
        return;
    }
    if (button != ssRightButton)
        return;
    const auto menus = l.Menus();
    if (!menus)
        return;
    // The four column items are switched off first, because the same menu object may still carry
    // the state of an earlier click; the selection then decides which come back on.
    for (const char* name : {"Menu_Show_Codes", "Menu_Sort_Asc", "Menu_Sort_Desc", "Menu_Hide_Field"})
        menus->setEnabled(QLatin1String(name), false);
    QVector<int> selected;
    for (int c = 1; c <= l.DataColumns() && c < grid->Columns().Count(); ++c)
        if (grid->Columns().Item(c).Selected())
            selected << c;
    if (!selected.isEmpty()) {
        // Codes can be switched only for a single column whose field has a code table. The caption
        // names what the click will do: a column now showing codes offers "Show Names".
        if (selected.size() == 1)
            if (const auto m = l.member(selected.first()); m && m->Field() && !Proc::IsBlank(m->Field()->codeTable())) {
                menus->setEnabled(QStringLiteral("Menu_Show_Codes"), true);
                menus->setCaption(QStringLiteral("Menu_Show_Codes"),
                                  l.ShowsCodes(m->Name()) ? QStringLiteral("Show Names") : QStringLiteral("Show Codes"));
            }
        for (const char* name : {"Menu_Sort_Asc", "Menu_Sort_Desc", "Menu_Hide_Field"})
            menus->setEnabled(QLatin1String(name), true);
    }
    // Saving and restoring both need a layout name to store under or look up, so they are offered
    // together or not at all.
    const bool named = !Proc::IsBlank(rt::Variant(l.LayoutName()));
    menus->setEnabled(QStringLiteral("Menu_Save_Layout"), named);
    menus->setEnabled(QStringLiteral("Menu_Restore_Layout"), named);
    menus->PopupSort();
}

// Opens the row menu for exactly one selected row, passing true as the last argument where the
// right click in MouseDown passes false. With several rows selected, nothing happens.
void KGUI_ListCommands::DblClick(KGUI_ListEdit& l)
{
    const auto grid = l.grid();
    if (l.NoClicks || !grid || !l.Entity)
        return;
    try {
        // A double click on a cell of an unselected row means that row: it becomes the selection.
        if (grid->SelBookmarks().Count() == 0 && !grid->IsAddRow()) {
            // An empty or Null bookmark means there is no current row, so nothing is selected and
            // the menu stays closed.
            const rt::Variant current = grid->Bookmark();
            if (!current.isEmpty() && !current.isNull())
                grid->SelBookmarks().Add(current);
        }
        if (grid->SelBookmarks().Count() == 1)
            KGUI_PopupMenu::ShowPopupMenu(false, l.Entity,
                                          std::static_pointer_cast<KGUI_ListEdit>(l.shared_from_this()), true);
    } catch (...) {
        // An error ends the double click without a report; only the status text is cleared, so no
        // stale message remains.
        status(QString());
    }
}
