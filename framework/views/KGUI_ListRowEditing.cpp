/*
 * Keeps an editable list's editor object, its memory record set and its grid on the same row and
 * carries cell edits to the database. RowColChange notices a new row and has SetLine load it;
 * BeforeColUpdate puts an edited cell into the editor's member; UnboundWriteData checks, updates
 * and copies the result into memSet_. The state lies in KGUI_ListEdit: editorRow_ is the row the
 * editor holds, lastRow_ the row last entered, insertedRow_ an inserted, unwritten row or 0.
 * quietMove_ and busy_ mute handlers while the code itself moves or fills cells, and must be
 * restored afterwards.
 */
#include "framework/views/KGUI_ListRowEditing.h"
#include "common/Proc.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/views/KGUI_BlockScreen.h"
#include "framework/views/KGUI_ListEdit.h"
#include "platform/dao/DaoConstants.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextCut.h"
#include "platform/widgets/SSDBGrid.h"
#include <algorithm>

namespace {

const QString kClass = QStringLiteral("KGUI_ListEdit");

bool blank(const rt::Variant& bookmark) { return bookmark.isNull() || bookmark.isEmpty(); }

// Rows are numbered from 1, so 0 can stand for no row. A bookmark that cannot be read as a number
// gives 0 too.
long bookmarkOf(const rt::Variant& bookmark)
{
    if (blank(bookmark))
        return 0;
    long b = 0;
    rt::tryRun([&] { b = bookmark.toLong(); });
    return b;
}

QString text(const rt::Variant& v)
{
    try {
        return v.isNull() || v.isEmpty() ? QString() : v.toString();
    } catch (...) {
        return QString();
    }
}

void checkEvents()
{
    if (auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->CheckEvents(); });
}

void reportError()
{
    if (auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportError(); });
}

void setAction(const std::shared_ptr<QX_ITracer>& tracer, const QString& action)
{
    if (tracer)
        rt::tryRun([&] { tracer->setAction(action); });
}

QString typeName(const std::shared_ptr<QX_IAppObject>& app)
{
    const auto obj = std::dynamic_pointer_cast<rt::Object>(app);
    return obj ? obj->className() : QStringLiteral("QX_IAppObject");
}

QString captionOf(const std::shared_ptr<QX_DataMember>& m)
{
    return m->Field() && !m->Field()->Caption().isEmpty() ? m->Field()->Caption() : m->Name();
}

// Tells whether the cursor may stop in a column; column 0, the hidden key, does not qualify.
bool columnUsable(SSColumns& columns, int c)
{
    return c >= 1 && c < columns.Count() && columns.Item(c).Visible() && !columns.Item(c).Locked();
}

// The row's lock flag: a row whose member "DataLock" holds a value is not deleted by its editor.
bool rowLocked(const std::shared_ptr<QX_IAppObject>& app)
{
    const auto members = app->Fields();
    const auto lock = members ? members->item(QStringLiteral("DataLock")) : nullptr;
    // A list without such a member counts as not locked.
    return lock && !Proc::IsBlank(lock->Value());
}

// Tells the other windows that show the entity, without this list requerying itself.
void broadcastEntity(KGUI_ListEdit& l)
{
    if (!l.Entity)
        return;
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    if (!handler)
        return;
    l.NoRequery = true;
    rt::tryRun([&] { handler->Execute(QStringLiteral("cmdRefreshEntity"), l.Entity->Name()); });
    // Reset after a failed command as well, since a flag left standing would keep this list from
    // requerying later on.
    l.NoRequery = false;
}

}  // namespace

// ---- Connecting ------------------------------------------------------------------------------------

void KGUI_ListRowEditing::Connect(const std::shared_ptr<KGUI_ListEdit>& list, SSDBGrid& grid,
                                  std::vector<rt::Connection>& connections)
{
    std::weak_ptr<KGUI_ListEdit> self = list;
    connections.push_back(grid.RowColChange.connect([self](const rt::Variant& lastRow, int lastCol) {
        if (auto s = self.lock())
            RowColChange(*s, lastRow, lastCol);
    }));
    connections.push_back(grid.BeforeColUpdate.connect([self](int col, const rt::Variant& old, bool& cancel) {
        if (auto s = self.lock())
            BeforeColUpdate(*s, col, old, cancel);
    }));
    connections.push_back(grid.AfterColUpdate.connect([self](int col) {
        if (auto s = self.lock())
            AfterColUpdate(*s, col);
    }));
    connections.push_back(grid.BeforeUpdate.connect([self](bool& cancel) {
        if (auto s = self.lock())
            BeforeUpdate(*s, cancel);
    }));
    // If the list is gone, the row count is set to 0, the sign that nothing was written, so that
    // the grid does not take the row as saved.
    connections.push_back(grid.UnboundWriteData.connect([self](SSRowBuffer& buffer, rt::Variant& location) {
        if (auto s = self.lock())
            UnboundWriteData(*s, buffer, location);
        else
            buffer.setRowCount(0);
    }));
    connections.push_back(grid.UnboundAddData.connect([self](SSRowBuffer& buffer, rt::Variant& bookmark) {
        if (auto s = self.lock())
            UnboundAddData(*s, buffer, bookmark);
        else
            buffer.setRowCount(0);
    }));
    connections.push_back(grid.AfterUpdate.connect([self](int status) {
        if (auto s = self.lock())
            AfterUpdate(*s, status);
    }));
    // The grid never deletes rows itself: rows go through DeleteLines.
    connections.push_back(grid.BeforeDelete.connect([](bool& cancel, bool&) { cancel = true; }));
    connections.push_back(grid.UnboundDeleteRow.connect([](const rt::Variant&) {}));
}

void KGUI_ListRowEditing::ConnectFields(const std::shared_ptr<KGUI_ListEdit>& list)
{
    // The old connection goes first: after Fields has been replaced there is still only one, and a
    // list that has no editor ends up with none.
    list->fieldsConnection_.disconnect();
    if (!list->editor() || !list->Fields)
        return;
    std::weak_ptr<KGUI_ListEdit> self = list;
    list->fieldsConnection_ = list->Fields->RefreshScreen.connect([self](const std::shared_ptr<QX_DataMember>& m) {
        if (auto s = self.lock())
            MemberRefreshScreen(*s, m);
    });
}

// ---- The editor row --------------------------------------------------------------------------------

void KGUI_ListRowEditing::EditCurrentRow(KGUI_ListEdit& l)
{
    const auto app = l.editor();
    if (!app)
        return;
    // Edit() comes first, so that the list's own locks and mandatory marks are laid over whatever
    // it sets. They have to be applied again for each row loaded.
    rt::tryRun([&] { app->Edit(); });
    const auto members = app->Fields();
    if (!l.Fields || !members)
        return;
    auto listed = [](const OP_ExpressionsPtr& list, const QString& name) {
        if (!list)
            return false;
        for (const auto& item : *list)
            if (const auto var = OP_Lib::OP_GetVariable(item); var && var->Name().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Members are paired by position: item i of the list and item i of the editor stand for the
    // same column. The two lists only tighten the rules; nothing here unlocks a member or makes it
    // optional.
    for (int i = 1; i <= l.Fields->Count() && i <= members->Count(); ++i) {
        const auto own = l.Fields->item(i);
        const QX_FieldPtr f = own ? own->Field() : nullptr;
        if (!f)
            continue;
        if (listed(l.lockList_, f->Name()))
            members->item(i)->setIsUpdateable(false);
        if (listed(l.mandatoryList_, f->Name()))
            members->item(i)->setIsMandatory(true);
    }
}

void KGUI_ListRowEditing::SetLine(KGUI_ListEdit& l)
{
    // Loads the grid's current row into the editor, or starts a new record with the defaults, and
    // then sets each column's lock and heading from the editor's members. The caller has to settle
    // newRow_ beforehand.
    const auto app = l.editor();
    const auto grid = l.grid_;
    if (!app || !l.DataRs || !grid)
        return;
    int col = -1;
    rt::Variant bookmark;
    rt::tryRun([&] { col = grid->Col(); });
    rt::tryRun([&] { bookmark = grid->Bookmark(); });
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("SetLine"), QString());
    // A row just loaded has no changes by the user yet.
    l.modified_ = false;
    try {
        const bool newRow = l.newRow_ || blank(bookmark);
        if (newRow) {
            setAction(tracer, QStringLiteral("Invoking ") + typeName(app) + QStringLiteral("::AddNew(Defaults)"));
            if (!l.Defaults)
                l.Defaults = rt::Collection::create();
            app->AddNew(l.Defaults);
            // The add-new row has no bookmark and counts as one past the end: 21 in a list of 20
            // rows. An inserted row is new as well but keeps its own number.
            l.editorRow_ = blank(bookmark) ? l.RecordCount() + 1 : bookmarkOf(bookmark);
        } else {
            setAction(tracer, QStringLiteral("Positioning Recordset ") + QStringLiteral("QX_RSEdit"));
            // Edit() is given no row, so DataRs and memSet_ are both placed on the row before
            // EditCurrentRow is called.
            l.DataRs->setAbsolutePosition(bookmarkOf(bookmark));
            setAction(tracer, QStringLiteral("Invoking ") + typeName(app) + QStringLiteral("::Edit"));
            l.memSet_->setAbsolutePosition(bookmarkOf(bookmark));
            EditCurrentRow(l);
            l.editorRow_ = bookmarkOf(bookmark);
        }
        setAction(tracer, QStringLiteral("Refreshing fields"));
        const auto members = app->Fields();
        SSColumns& columns = grid->Columns();
        for (int i = 1; i <= l.dataCols_ && i < columns.Count(); ++i) {
            SSColumn& c = columns.Item(i);
            // A repeated value stands for the row above: it is not edited here.
            if (!newRow && text(c.Value()) == QStringLiteral("\t")) {
                c.setLocked(true);
                continue;
            }
            const auto m = members && i <= members->Count() ? members->item(i) : nullptr;
            if (!m)
                continue;
            // Set for both cases, so a column that was locked as a repeat in the former row opens
            // again here.
            c.setLocked(!m->isUpdateable());
            if (newRow) {
                // The new row shows the editor's defaults; showing them is no change of the user's.
                MemberRefreshScreen(l, m);
                l.modified_ = false;
            }
            c.setHeadStyleSet(m->isMandatory() ? QStringLiteral("Bold") : QStringLiteral("Normal"));
        }
        setAction(tracer, QStringLiteral("Setting locking"));
    } catch (...) {
        reportError();
    }
    setAction(tracer, QStringLiteral("The end"));
    // The cell is entered afresh, with the locks it has now.
    rt::tryRun([&] {
        // Needed only if the loading has moved the cursor away from the column it stood in. The
        // moves are quiet, or RowColChange would take them for moves of the user.
        if (col >= 0 && grid->Col() != col) {
            const bool was = l.quietMove_;
            l.quietMove_ = true;
            checkEvents();
            rt::tryRun([&] { grid->setCol(0); });
            checkEvents();
            rt::tryRun([&] { grid->setCol(col); });
            l.quietMove_ = was;
        }
    });
}

// ---- Row and column change -------------------------------------------------------------------------

void KGUI_ListRowEditing::moveQuietly(KGUI_ListEdit& l, long bookmark)
{
    // While the flag is set, RowColChange only records the column. The row is therefore not
    // loaded; a caller that needs it in the editor must see to that afterwards.
    const bool was = l.quietMove_;
    l.quietMove_ = true;
    rt::tryRun([&] { l.grid_->setBookmark(rt::Variant(int(bookmark))); });
    l.quietMove_ = was;
}

void KGUI_ListRowEditing::dropInsertedRow(KGUI_ListEdit& l)
{
    const auto grid = l.grid_;
    const long removed = l.insertedRow_;
    // Cleared before the row is removed, so that an event raised on the way no longer finds an
    // inserted row.
    l.insertedRow_ = 0;
    // Both are read before the row count shrinks, because the grid's position may change with it.
    const bool onAddRow = grid->IsAddRow();
    const long current = bookmarkOf(grid->Bookmark());
    rt::tryRun([&] {
        l.memSet_->setAbsolutePosition(removed);
        l.memSet_->Delete();
    });
    l.recordCount_ = l.memSet_->RecordCount();
    const bool was = l.quietMove_;
    l.quietMove_ = true;
    rt::runIgnoringErrors({
        [&] { grid->SelBookmarks().RemoveAll(); },
        [&] { grid->setRows(int(l.recordCount_)); },
        [&] { grid->Refresh(); },
    });
    l.quietMove_ = was;
    // Rows below the removed one have moved up: with row 5 gone, the former row 8 is now 7. Rows
    // above keep their numbers, and the add-new row is left alone.
    if (!onAddRow && current > removed)
        moveQuietly(l, current - 1);
}

// Handles each move of the cursor: loads the row if it has changed and then takes the cursor past
// columns that cannot be edited. Code that has moved the grid itself also calls it, with -1 as the
// last column.
void KGUI_ListRowEditing::RowColChange(KGUI_ListEdit& l, const rt::Variant&, int lastCol)
{
    const auto grid = l.grid_;
    if (!grid)
        return;
    // Recorded for quiet moves too, because the drop-down handlers rely on lastCol_ to know their
    // cell.
    l.lastCol_ = grid->Col();
    if (l.quietMove_)
        return;
    if (!l.loading_)
        l.selCache_.reset();
    if (!l.editor() || l.loading_)
        return;

    // The first entry into a cell after Show selects it afresh.
    if (l.firstEntry_ && grid->Col() >= 1) {
        l.firstEntry_ = false;
        const int c = grid->Col();
        const bool was = l.quietMove_;
        l.quietMove_ = true;
        rt::tryRun([&] { grid->setCol(0); });
        checkEvents();
        rt::tryRun([&] { grid->setCol(c); });
        l.quietMove_ = was;
    }

    // A row counts as new in two cases: as the grid's add-new row, or as a row inserted among the
    // others, which has a number but is not written yet.
    auto currentState = [&](long& current, bool& onNew) {
        current = 0;
        rt::tryRun([&] { current = bookmarkOf(grid->Bookmark()); });
        onNew = grid->IsAddRow() || (l.insertedRow_ > 0 && current == l.insertedRow_);
    };
    long current = 0;
    bool onNew = false;
    currentState(current, onNew);
    // A move between cells of one row does not get in here, so the editor keeps what was typed. A
    // row that stays in place but turns from new to written, or back, is loaded again.
    if (current != l.lastRow_ || l.newRow_ != onNew) {
        // An inserted row the user left untouched goes, without a question and without the database.
        if (l.insertedRow_ > 0 && l.lastRow_ == l.insertedRow_ && current != l.insertedRow_ && !l.modified_) {
            dropInsertedRow(l);
            // Asked again, because removing the inserted row may have changed the number of the
            // row moved to.
            currentState(current, onNew);
        }
        rt::tryRun([&] { l.lastVisibleRow_ = rt::Variant(grid->Row()); });
        // Both are set before SetLine, which reads newRow_ to choose between AddNew and Edit.
        l.lastRow_ = current;
        l.newRow_ = onNew;
        SetLine(l);
        // On the add-new row typing starts in the leftmost column that takes it, as the columns stand
        // on the screen (the user may have moved them).
        if (grid->IsAddRow() && grid->Col() >= 1) {
            SSColumns& columns = grid->Columns();
            // A place on the screen here, not the row number of the outer variable. Columns to the
            // right of the cursor are no candidates. With columns 1, 2 and 3 at places 3, 1 and 2
            // and the cursor in column 1, column 2 is chosen if it is usable.
            const int current = grid->ColumnPosition(grid->Col());
            int leftmost = -1;
            for (int c = 1; c < columns.Count(); ++c)
                if (columnUsable(columns, c) && grid->ColumnPosition(c) <= current &&
                    (leftmost < 0 || grid->ColumnPosition(c) < grid->ColumnPosition(leftmost)))
                    leftmost = c;
            if (leftmost >= 1 && leftmost != grid->Col()) {
                const bool was = l.quietMove_;
                l.quietMove_ = true;
                rt::tryRun([&] { grid->setCol(leftmost); });
                l.quietMove_ = was;
                // Recorded here as well, so it does not depend on the grid raising an event for
                // the quiet move.
                l.lastCol_ = leftmost;
            }
        }
    }

    // Locked and hidden columns are stepped over in the direction of the move.
    const int c = grid->Col();
    if (c >= 1) {
        SSColumns& columns = grid->Columns();
        if (!columnUsable(columns, c)) {
            int target = 0;
            // Coming from a lower column, from the same one or from none (-1), the search goes
            // right, otherwise left. From 2 into locked column 3 it tries 4 and on; from 5 into 3
            // it tries 2 and down. If nothing is usable that way, target stays 0, the hidden key
            // column.
            if (c >= lastCol) {
                for (int k = c; k < columns.Count(); ++k)
                    if (columnUsable(columns, k)) {
                        target = k;
                        break;
                    }
            } else {
                for (int k = c; k >= 1; --k)
                    if (columnUsable(columns, k)) {
                        target = k;
                        break;
                    }
            }
            const bool was = l.quietMove_;
            l.quietMove_ = true;
            rt::tryRun([&] { grid->setCol(target); });
            l.quietMove_ = was;
            l.lastCol_ = target;
        }
        // After a move made in code (-1) the whole text is selected, so that the first key typed
        // replaces it.
        if (lastCol < 0 || grid->Col() < 0)
            rt::tryRun([&] {
                SSActiveCell& cell = grid->ActiveCell();
                cell.setSelStart(0);
                cell.setSelLength(int(cell.Text().size()));
            });
    }
}

// ---- Cell updates ----------------------------------------------------------------------------------

void KGUI_ListRowEditing::BeforeColUpdate(KGUI_ListEdit& l, int col, const rt::Variant&, bool& cancel)
{
    // Takes a cell's new text into the editor: bring the editor to the row, turn the text into a
    // value, let the member judge it, and show the accepted value in the cell.
    const auto app = l.editor();
    const auto grid = l.grid_;
    if (!app || !grid)
        return;
    try {
        SSColumn& column = grid->Columns().Item(col);
        // Read before the editor is moved, since loading a row can refresh cells and overwrite
        // what the user typed.
        const QString edited = column.Text();
        // The editor is brought to the row the cell belongs to first.
        const rt::Variant bookmark = grid->Bookmark();
        if (!blank(bookmark) && bookmarkOf(bookmark) != l.editorRow_) {
            l.DataRs->setAbsolutePosition(bookmarkOf(bookmark));
            if (l.newRow_) {
                app->AddNew(l.Defaults ? l.Defaults : (l.Defaults = rt::Collection::create()));
                // The new record takes the values that the record set's row already has, so that
                // fields other than the edited one do not fall back to the defaults.
                const auto shown = l.DataRs->Fields();
                const auto members = app->Fields();
                for (int i = 1; shown && members && i <= shown->Count(); ++i)
                    if (const auto m = members->item(shown->item(i)->Name()))
                        m->setValue(shown->item(i)->Value());
            } else {
                EditCurrentRow(l);
            }
            l.editorRow_ = bookmarkOf(bookmark);
        }
        const auto own = l.member(col);
        // Not a refusal: for the key column or a locked one, cancel stays as it is and the editor
        // is simply not touched.
        if (col <= 0 || !own || !own->isUpdateable())
            return;
        auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("Grid_BeforeColUpdate"), QString::number(col));
        const auto members = app->Fields();
        const auto m = members && col <= members->Count() ? members->item(col) : nullptr;
        if (!m)
            return;
        const rt::Variant old = m->Value();
        const QX_FieldPtr f = m->Field();
        rt::Variant value;
        bool mapped = false;
        // A text from the drop-down list yields the value stored with it. Text that matches no
        // entry is converted like ordinary typing.
        if (column.Style() == ssStyleComboBox)
            for (const auto& entry : l.dropMap_)
                if (entry.first == edited) {
                    value = entry.second;
                    mapped = true;
                    break;
                }
        if (!mapped) {
            const auto convert = QX_LibGlobals::QX_Convert();
            value = convert ? convert->fromString(f, edited) : rt::Variant(edited);
            // A text longer than its field is cut to the field's width.
            if (f && f->dataType() == 10 && f->width() > 0 && value.isString() && value.toString().size() > f->width())
                value = rt::Variant(rt::TextCut::Left(value.toString(), f->width()));
        }
        // Compared as text, so the number 5 and the string "5" are no change, and the row is not
        // marked as modified.
        if (text(value) == text(old))
            return;
        // The value has to be in the member before RefreshData, as the outcome is read from the
        // member's error flag afterwards.
        m->setValue(value);
        m->RefreshData();
        if (m->isError()) {
            // The member refused the value: the old one comes back and the cursor stays in the grid.
            m->setValue(old);
            // Cleared along with the return of the old value, or UnboundWriteData would still
            // refuse the whole row.
            m->setIsError(false);
            // LostFocus reads this flag and brings the focus back to the grid.
            l.keepFocus_ = true;
            cancel = true;
            return;
        }
        l.keepFocus_ = false;
        const bool wasBusy = l.busy_;
        // Keeps MemberRefreshScreen from writing to the cell while it is filled here.
        l.busy_ = true;
        // A passing value, so that the setValue after it changes the column even if it already
        // held the member's value.
        column.setValue(rt::Variant(QStringLiteral("**")));
        column.setValue(m->Value());
        column.setText(l.toString(m, m->Value()));
        l.busy_ = wasBusy;
        // Without this mark BeforeUpdate would treat the row as unchanged and drop the edit.
        l.modified_ = true;
    } catch (...) {
        // An unexpected error counts as a refusal too: the update is cancelled and the focus
        // stays.
        l.keepFocus_ = true;
        reportError();
        cancel = true;
    }
}

void KGUI_ListRowEditing::AfterColUpdate(KGUI_ListEdit& l, int)
{
    // Formula members follow the change.
    rt::tryRun([&] { KGUI_ParamPrompting::RecalcFormulas(l.Fields, l.columnList_); });
}

// Brings a cell into line with its member after a change that did not come from typing in that
// cell. It does nothing while busy_ is set, when the code is filling cells itself.
void KGUI_ListRowEditing::MemberRefreshScreen(KGUI_ListEdit& l, const std::shared_ptr<QX_DataMember>& m)
{
    const auto grid = l.grid_;
    if (l.busy_ || !grid || !m)
        return;
    rt::tryRun([&] {
        int i = 0;
        // Matched by name, because the member handed in can be the editor's while l.member gives
        // the list's.
        for (int k = 1; k <= l.dataCols_; ++k)
            if (const auto own = l.member(k); own && own->Name().compare(m->Name(), Qt::CaseInsensitive) == 0) {
                i = k;
                break;
            }
        SSColumns& columns = grid->Columns();
        if (i == 0 || i >= columns.Count())
            return;
        SSColumn& column = columns.Item(i);
        // Set before the test for a current row, so that the lock follows the member even when
        // there is no cell to show it in.
        column.setLocked(!m->isUpdateable());
        if (grid->Bookmark().isEmpty())
            return;  // no current row to show it in
        column.CellStyleSet(l.GetCellStyle(m));
        const QString head = m->isMandatory() ? QStringLiteral("Bold") : QStringLiteral("Normal");
        if (column.HeadStyleSet() != head)
            column.setHeadStyleSet(head);
        const QString shown = l.toString(m, m->Value());
        // Only a text that really differs counts as a change. The flag is set for defaults as
        // well, which is why SetLine clears it after calling this method.
        if (column.Visible() && column.Text() != shown) {
            l.modified_ = true;
            column.setValue(m->Value());
            // The cell with the cursor is written through the active cell, the others through
            // their column.
            if (i == grid->Col())
                grid->ActiveCell().setText(shown);
            else
                column.setText(shown);
        }
    });
}

// ---- Writing rows ----------------------------------------------------------------------------------

void KGUI_ListRowEditing::BeforeUpdate(KGUI_ListEdit& l, bool&)
{
    const auto grid = l.grid_;
    if (!grid || !l.memSet_)
        return;
    if (!l.modified_) {
        // Nothing the user changed: the grid forgets what it holds and nothing is written.
        rt::tryRun([&] { grid->CancelUpdate(); });
        l.newRow_ = false;
        l.lastVisibleRow_ = rt::Variant();
    }
    rt::tryRun([&] {
        const rt::Variant bookmark = grid->Bookmark();
        // Without a bookmark the position is one past the end, 21 with 20 rows; UnboundWriteData
        // takes a position beyond the count as a row to be added.
        l.memSet_->setAbsolutePosition(blank(bookmark) ? l.memSet_->RecordCount() + 1 : bookmark.toLong());
    });
}

// Writes the editor's record to the database first and to memSet_ only afterwards. If a check or
// the update fails, the memory row and the modified mark stay as they were, and a row count of 0
// tells the grid that nothing was written.
void KGUI_ListRowEditing::UnboundWriteData(KGUI_ListEdit& l, SSRowBuffer& buffer, rt::Variant& writeLocation)
{
    // Kept before Update runs, which may move the record set.
    long location = l.memSet_ ? l.memSet_->AbsolutePosition() : 0;
    const bool wasBusy = l.busy_;
    l.busy_ = true;
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("Grid_UnboundWriteData"), QString());
    try {
        const auto app = l.editor();
        // The errors raised here and in the loop do not reach the grid: the catch blocks below
        // report them and set the row count to 0.
        if (!app || !l.memSet_)
            rt::raise(12300, QStringLiteral("KGUI_ListEdit::Grid_UnboundWriteData"),
                      QStringLiteral("Attempt to update database while AppObj is not set"));
        const auto members = app->Fields();
        for (int i = 1; members && i <= members->Count(); ++i) {
            const auto m = members->item(i);
            if (!m)
                continue;
            // The first failing member ends the checks, so the user is told of one field at a time
            // and the database is not touched.
            if (m->isError())
                rt::raise(18600, QStringLiteral("KGUI_ListEdit::Grid_UnboundWriteData"),
                          QStringLiteral("Please correct ") + captionOf(m));
            if (m->isMandatory() && Proc::IsBlank(m->Value()))
                rt::raise(18700, QStringLiteral("KGUI_ListEdit::Grid_UnboundWriteData"),
                          QStringLiteral("Please enter value in mandatory field ") + captionOf(m));
        }
        {
            // The inner block limits the hourglass to the update, and it ends there also when the
            // update throws.
            KGUI_BlockScreen hourglass;
            setAction(tracer, QStringLiteral("Invoking Update for ") + typeName(app) + QStringLiteral(" object"));
            app->Update();
        }
        setAction(tracer, QStringLiteral("Positioning recordset"));
        // From now on this is an ordinary row: leaving it no longer drops it, and deleting it goes
        // through the database.
        if (l.insertedRow_ > 0 && location == l.insertedRow_)
            l.insertedRow_ = 0;
        l.newRow_ = false;
        l.modified_ = false;
        if (location <= 0 || location > l.memSet_->RecordCount()) {
            // A row typed on the add-new row joins the end of the rows.
            setAction(tracer, QStringLiteral("Adding to recordset"));
            l.memSet_->MoveLast();
            l.memSet_->AddRecord(nullptr);
            l.recordCount_ = l.memSet_->RecordCount();
            // AddRecord leaves the record set on the new record, so this is the new row's number.
            location = l.memSet_->AbsolutePosition();
        } else {
            l.DataRs->setAbsolutePosition(location);
        }
        setAction(tracer, QStringLiteral("Updating recordset"));
        l.memSet_->setAbsolutePosition(location);
        // Copied after Update, so that values the editor filled in while saving reach the list
        // too.
        l.memSet_->SaveData(app->Fields());
        // The written row is also the row in hand, so the next cell move inside it does not load
        // it again.
        l.editorRow_ = location;
        l.lastRow_ = location;
        // This is how the grid learns the bookmark, which for an added row did not exist before.
        writeLocation = rt::Variant(int(location));
    } catch (const rt::RuntimeError& e) {
        // Another station changed the row since it was read: a message, not a fault. The user's
        // values stay in the row, and saving again applies them over the other station's.
        if (e.number() == dao::errDataChanged)
            rt::tryRun([&] { KGUI_Application::ShowMessage(e.description(), rt::vbOKOnly | rt::vbExclamation); });
        else
            reportError();
        buffer.setRowCount(0);  // nothing was written; the editor keeps the user's values
    } catch (...) {
        reportError();
        buffer.setRowCount(0);
    }
    l.busy_ = wasBusy;
}

void KGUI_ListRowEditing::UnboundAddData(KGUI_ListEdit& l, SSRowBuffer& buffer, rt::Variant& newBookmark)
{
    // Placing the record set past the end makes UnboundWriteData append, whichever row it stood on
    // before.
    if (l.memSet_)
        l.memSet_->setAbsolutePosition(l.memSet_->RecordCount() + 1);
    UnboundWriteData(l, buffer, newBookmark);
}

void KGUI_ListRowEditing::AfterUpdate(KGUI_ListEdit& l, int status)
{
    if (status < 0)
        return;
    // Done after the write has gone through, so the other windows read the new state.
    broadcastEntity(l);
}

// ---- Deleting, inserting, cancelling ----------------------------------------------------------------

bool KGUI_ListRowEditing::DeleteLines(KGUI_ListEdit& l)
{
    const auto grid = l.grid_;
    if (!grid || !l.memSet_)
        return false;
    SSSelBookmarks& selection = grid->SelBookmarks();
    const int n = selection.Count();
    if (n == 0)
        return false;
    const rt::Variant current = grid->Bookmark();
    bool ask = true;
    // A single row with nothing to lose goes without a question: an inserted, unwritten row, or
    // the add-new row without changes.
    if (n == 1)
        ask = !((l.insertedRow_ > 0 && bookmarkOf(current) == l.insertedRow_) || (blank(current) && !l.modified_));
    if (ask) {
        const int answer =
            n == 1 ? KGUI_Application::ShowMessage(QStringLiteral("Would you like to delete the selected row ?"), rt::vbYesNo)
                   : KGUI_Application::ShowMessage(QStringLiteral("Would you like to delete the %s1 selected rows ?"),
                                                   rt::vbYesNo, {rt::Variant(n)});
        // Raised as an error rather than returned as false, so that a "no" differs from having
        // nothing selected.
        if (answer != rt::vbYes)
            rt::raise(rt::errCancelled, QStringLiteral("KGUI_ListEdit::DeleteLines"), QStringLiteral("Request cancelled"));
    }
    // The bookmarks are copied out, because deleteRows takes entries from the selection while it
    // works.
    std::vector<long> bookmarks;
    for (const rt::Variant& b : selection.items())
        bookmarks.push_back(b.isNull() ? 1 : bookmarkOf(b));
    return deleteRows(l, bookmarks, 0);
}

// target is the row to become current afterwards; 0 keeps the present row number. The result is
// true only if at least one row was deleted through the editor and no error occurred, so removing
// just an inserted row gives false.
bool KGUI_ListRowEditing::deleteRows(KGUI_ListEdit& l, std::vector<long> bookmarks, long target)
{
    const auto grid = l.grid_;
    const auto app = l.editor();
    const long current = bookmarkOf(grid->Bookmark());
    // Pending edits are dropped first, or the grid could try to write a row that is about to go.
    rt::runIgnoringErrors({
        [&] { grid->CancelUpdate(); },
        [&] { grid->setDataChanged(false); },
    });
    l.modified_ = false;
    checkEvents();
    {
        const bool was = l.quietMove_;
        l.quietMove_ = true;
        rt::tryRun([&] { grid->setCol(0); });
        l.quietMove_ = was;
    }

    // Highest first, so that a deletion does not move the rows still to go.
    std::sort(bookmarks.begin(), bookmarks.end());
    // Without this a row named twice would cost another row: once row 3 is gone, a second pass
    // over 3 would hit the former row 4. For 3, 7, 3 the loop sees 7 and then 3.
    bookmarks.erase(std::unique(bookmarks.begin(), bookmarks.end()), bookmarks.end());
    const bool wasBusy = l.busy_;
    l.busy_ = true;
    bool ok = true;
    long deleted = 0;
    try {
        for (auto it = bookmarks.rbegin(); it != bookmarks.rend(); ++it) {
            const long b = *it;
            // Leaves out positions that are not rows, such as the 0 of a blank bookmark.
            if (b < 1 || b > l.memSet_->RecordCount())
                continue;
            l.memSet_->setAbsolutePosition(b);
            if (l.insertedRow_ > 0 && b == l.insertedRow_) {
                l.insertedRow_ = 0;  // never written: nothing to delete in the database
            } else {
                if (!app)
                    continue;
                // Delete() is given no row and acts on the one the editor holds, so the row is
                // loaded first; this also provides the members for the lock test.
                EditCurrentRow(l);
                l.editorRow_ = b;
                if (rowLocked(app)) {
                    // The editor refuses a locked row: it stays in the list and is not counted.
                    l.editorRow_ = 0;
                    grid->SelBookmarks().RemoveBookmark(rt::Variant(int(b)));
                    continue;
                }
                app->Delete();
                l.editorRow_ = 0;
                ++deleted;
            }
            // Placed again, since the editor's Delete() may have moved the record set. The row
            // leaves memory only now: if the database deletion throws, it stays in the list.
            l.memSet_->setAbsolutePosition(b);
            l.memSet_->Delete();
            grid->SelBookmarks().RemoveBookmark(rt::Variant(int(b)));
        }
    } catch (...) {
        // Rows deleted before the error stay deleted, so the code below still brings the grid up
        // to date.
        ok = false;
        reportError();
    }
    l.busy_ = wasBusy;
    l.editorRow_ = 0;
    l.recordCount_ = l.memSet_->RecordCount();
    const long count = l.recordCount_;
    // Bookmarks of the rows still selected may have moved.
    rt::tryRun([&] { grid->SelBookmarks().RemoveAll(); });

    const bool was = l.quietMove_;
    l.quietMove_ = true;
    if (count == 0) {
        rt::runIgnoringErrors({[&] { grid->setRows(0); }, [&] { grid->ReBind(); }});
    } else {
        // With 10 rows, the last one current, and rows 9 and 10 deleted, b starts as 10 and is cut
        // to 8.
        long b = target > 0 ? target : current;
        if (b < 1)
            b = 1;
        if (b > count)
            b = count;  // the last row went: the new last row is current
        // The new count is set before the bookmark, so that the bookmark falls within the rows the
        // grid knows.
        rt::runIgnoringErrors({
            [&] { grid->setRows(int(count)); },
            [&] { grid->Refresh(); },
            [&] { grid->setBookmark(rt::Variant(int(b))); },
        });
    }
    l.quietMove_ = was;
    if (count > 0) {
        // The bookmark was set quietly, so RowColChange has loaded nothing; the row state is set
        // and the editor filled by hand.
        l.lastRow_ = bookmarkOf(grid->Bookmark());
        l.newRow_ = grid->IsAddRow();
        SetLine(l);
    } else {
        l.lastRow_ = 0;
        l.newRow_ = false;
    }
    if (deleted > 0)
        broadcastEntity(l);
    return ok && deleted > 0;
}

void KGUI_ListRowEditing::InsertLines(KGUI_ListEdit& l)
{
    const auto grid = l.grid_;
    if (!grid || !l.memSet_ || !l.editor())
        return;
    // There can be one unwritten row at a time, since insertedRow_ holds a single number; the
    // grid's add-new row counts as one.
    if (l.insertedRow_ > 0 || (grid->IsAddRow() && grid->AllowAddNew()))
        rt::raise(rt::errCancelled, QStringLiteral("KGUI_ListEdit::InsertLines"), QStringLiteral("Request cancelled"));
    const long current = bookmarkOf(grid->Bookmark());
    l.memSet_->setAbsolutePosition(current);
    // Added without data and in memory only. The database learns of the row when UnboundWriteData
    // saves it.
    l.memSet_->AddRecord(nullptr);
    l.insertedRow_ = l.memSet_->AbsolutePosition();
    l.recordCount_ = l.memSet_->RecordCount();
    const bool was = l.quietMove_;
    l.quietMove_ = true;
    rt::runIgnoringErrors({
        [&] { grid->setRows(int(l.recordCount_)); },
        [&] { grid->Refresh(); },
    });
    l.quietMove_ = was;
    moveQuietly(l, l.insertedRow_);
    // As a change from no row: the new row becomes the editor row with the defaults.
    RowColChange(l, rt::Variant(), -1);
}

void KGUI_ListRowEditing::CancelUpdate(KGUI_ListEdit& l)
{
    const auto grid = l.grid_;
    if (!grid)
        return;
    l.newRow_ = false;
    rt::runIgnoringErrors({
        [&] { grid->CancelUpdate(); },
        [&] { grid->setDataChanged(false); },
    });
    l.modified_ = false;
    checkEvents();
    const long current = bookmarkOf(grid->Bookmark());
    if (l.insertedRow_ > 0 && current == l.insertedRow_) {
        // The inserted row goes without a question; the row above it becomes current.
        rt::tryRun([&] { deleteRows(l, {current}, std::max(1L, current - 1)); });
        // deleteRows has already settled the row state and, if rows are left, loaded the current
        // one.
        return;
    }
    // 0 marks the editor as holding no row, until SetLine loads the current one again in place of
    // the discarded values.
    l.editorRow_ = 0;
    l.insertedRow_ = 0;
    l.newRow_ = grid->IsAddRow();
    SetLine(l);
}
