/*
 * Turns key, text, drop-down, button and focus events of a list's grid into actions on the
 * KGUI_ListEdit that owns the grid. The handlers are static and keep nothing themselves: what one
 * event leaves for the next lies in the list object. KeyPress sets autoComplete_, which the
 * following Change uses up; FillDropDown pairs shown texts with stored values in dropMap_, from
 * which ComboCloseUp takes the value of the chosen entry. A refused cell edit sets keepFocus_, and
 * LostFocus then holds the cursor in the grid. RefreshRowFields stands apart: Connect ties it to
 * no event.
 */
#include "framework/views/KGUI_ListKeys.h"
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
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/KGUI_ISelections.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListRowEditing.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <optional>

namespace {

// Traces are entered under the list view's name, not under that of this class.
const QString kClass = QStringLiteral("KGUI_ListEdit");

// Key codes, not characters: a letter key has the code of its capital, so C is 67 whichever case
// it would type.
constexpr int kKeyEscape = 27, kKeyInsert = 45, kKeyDelete = 46, kKeyC = 67, kKeyS = 83;

bool blank(const rt::Variant& v) { return v.isNull() || v.isEmpty(); }

// Lets no error out: a value that cannot be turned into text gives the same empty string as null,
// so a caller cannot tell the two apart.
QString text(const rt::Variant& v)
{
    try {
        return v.isNull() || v.isEmpty() ? QString() : v.toString();
    } catch (...) {
        return QString();
    }
}

// Takes no error as an argument, so it is called from inside a catch block, while the exception is
// still being handled.
void reportError()
{
    if (auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportError(); });
}

void clearStatus()
{
    if (auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(QString(), false); });
}

// The member a cell of the current row edits: the editor's for an editable list, else the list's.
std::shared_ptr<QX_DataMember> cellMember(KGUI_ListEdit& l, int col)
{
    // With an editor, a column outside its members gives null; there is no second try with the
    // list's own fields. Column 0, the hidden key, and a negative column (no current cell) give
    // null as well.
    if (const auto app = std::dynamic_pointer_cast<QX_IAppObject>(l.AppObj)) {
        const auto members = app->Fields();
        return members && col >= 1 && col <= members->Count() ? members->item(col) : nullptr;
    }
    return l.Fields && col >= 1 && col <= l.Fields->Count() ? l.Fields->item(col) : nullptr;
}

// While the flag is set, RowColChange records the column and returns before it would load a row.
// The flag goes back to its earlier value rather than to false, so a quiet move inside another one
// does not end the outer one.
void setColQuietly(KGUI_ListEdit& l, SSDBGrid& grid, int col, bool& quiet)
{
    const bool was = quiet;
    quiet = true;
    rt::tryRun([&] { grid.setCol(col); });
    quiet = was;
}

}  // namespace

void KGUI_ListKeys::Connect(const std::shared_ptr<KGUI_ListEdit>& list, SSDBGrid& grid,
                            std::vector<rt::Connection>& connections)
{
    // The handlers hold the list weakly: the grid's events do not keep it alive, and an event that
    // comes after its end does nothing. The lock keeps the list in being while a handler runs.
    std::weak_ptr<KGUI_ListEdit> self = list;
    connections.push_back(grid.KeyDown.connect([self](int& keyCode, int shift) {
        if (auto s = self.lock())
            KeyDown(*s, keyCode, shift);
    }));
    connections.push_back(grid.KeyPress.connect([self](int& keyAscii) {
        if (auto s = self.lock())
            KeyPress(*s, keyAscii);
    }));
    connections.push_back(grid.Change.connect([self] {
        if (auto s = self.lock())
            Change(*s);
    }));
    connections.push_back(grid.ComboDropDown.connect([self] {
        if (auto s = self.lock())
            ComboDropDown(*s);
    }));
    connections.push_back(grid.ComboCloseUp.connect([self] {
        if (auto s = self.lock())
            ComboCloseUp(*s);
    }));
    connections.push_back(grid.BtnClick.connect([self] {
        if (auto s = self.lock())
            BtnClick(*s);
    }));
    connections.push_back(grid.LostFocus.connect([self] {
        if (auto s = self.lock())
            LostFocus(*s);
    }));
}

// ---- Keys ------------------------------------------------------------------------------------------

void KGUI_ListKeys::KeyDown(KGUI_ListEdit& l, int& keyCode, int shift)
{
    const auto grid = l.grid_;
    if (!grid)
        return;
    try {
        // An exact comparison: with Shift or Alt held down as well, the Ctrl shortcuts do not
        // apply.
        const bool ctrl = shift == ssCtrlMask;
        if (keyCode == kKeyEscape && l.editor()) {
            l.CancelUpdate();
        } else if (keyCode == kKeyC && ctrl) {
            const auto menus = KGUI_Menus::Current();
            // Copying is a command of the application and runs only while the edit menu is on. The
            // key code is not cleared here.
            if (menus && menus->EditMenuOn())
                if (const auto handler = QX_LibGlobals::QX_CommandHandler())
                    handler->Execute(QStringLiteral("cmdEditCopy"), QString());
        } else if (keyCode == kKeyInsert && grid->Col() < 0 && grid->AllowAddNew()) {
            // Insert adds a row only while no column is current (Col() below 0); inside a cell the
            // key keeps its usual meaning.
            l.Execute(QStringLiteral("cmdAdd"), QString());
            // Cleared so that the grid does not act on the same key again.
            keyCode = 0;
        } else if (keyCode == kKeyS && ctrl) {
            l.Execute(QStringLiteral("cmdSave"), QString());
        } else if (keyCode == kKeyDelete && grid->SelBookmarks().Count() > 0 && grid->AllowDelete()) {
            l.Execute(QStringLiteral("cmdDelete"), QString());
            keyCode = 0;  // the rows went through the editor, not the grid
        }
    } catch (...) {
        reportError();
    }
    clearStatus();
}

void KGUI_ListKeys::KeyPress(KGUI_ListEdit& l, int& keyAscii)
{
    const auto grid = l.grid_;
    if (!grid)
        return;
    // Enter (13) is passed on as Tab (9), so that it moves on to another cell; as a control
    // character it then leaves at the next test.
    if (keyAscii == 13)
        keyAscii = 9;
    if (keyAscii <= 32 || keyAscii >= 'z')
        return;
    rt::tryRun([&] {
        SSActiveCell& cell = grid->ActiveCell();
        // The selected text is taken out before the typed character goes in. With "Smith", start 2
        // and length 3, "Sm" remains and the cursor stands at 2. This is how typing on replaces
        // the tail that Change has completed and selected.
        if (cell.SelLength() > 0) {
            const QString t = cell.Text();
            const int start = cell.SelStart();
            cell.setText(t.left(start) + t.mid(start + cell.SelLength()));
            cell.setSelStart(start);
            cell.setSelLength(0);
        }
    });
    // Tells Change that the next text change comes from typing. It is set after the removal above,
    // so a change raised by that removal does not use it up.
    l.autoComplete_ = true;
    if (!l.editor() || grid->Col() < 0) {
        typeAhead(l, keyAscii);
        keyAscii = 0;  // a read-only list takes no typing
    }
}

// Moves to the next row below whose first visible column begins with the character.
void KGUI_ListKeys::typeAhead(KGUI_ListEdit& l, int keyAscii)
{
    const auto grid = l.grid_;
    const auto rs = l.DataRs;
    if (!rs)
        return;
    rt::tryRun([&] {
        const rt::Variant bookmark = grid->Bookmark();
        // Bookmarks are row numbers from 1, so 0 means no current row and the search then begins
        // at row 1.
        const long current = blank(bookmark) ? 0 : bookmark.toLong();
        int col = 0;
        // Column 0 is the hidden key and is left out. The column number also serves as the number
        // of the record set's member; if no column is visible, col stays 0 and no member is found.
        for (int c = 1; c < grid->Columns().Count(); ++c)
            if (grid->Columns().Item(c).Visible()) {
                col = c;
                break;
            }
        const auto members = rs->Fields();
        const auto m = members && col >= 1 && col <= members->Count() ? members->item(col) : nullptr;
        if (!m)
            return;
        const QString key = QString(QChar(char16_t(keyAscii)));
        const long count = l.RecordCount();
        long found = 0;
        // Searches downwards without going back to the top, and p and read advance together: from
        // row 10, rows 11 to 212 at most are read.
        for (long p = current + 1, read = 0; p <= count && read < kTypeAheadRows; ++p, ++read) {
            rs->setAbsolutePosition(p);
            // The comparison uses the text as the list displays it, not the stored value, so a
            // coded column is searched by what the user sees.
            if (l.toString(m, m->Value()).startsWith(key, Qt::CaseInsensitive)) {
                found = p;
                break;
            }
        }
        if (!found) {
            // The search has moved the list's own record set, so it is put back to where the grid
            // stands.
            rs->setAbsolutePosition(current);
            return;
        }
        // The move is relative: from row 10 to a match in row 15 it is 5.
        grid->MoveRecords(int(found - current));
        // Called by hand as for a change from no cell (-1), so that the list's state follows the
        // move: the last column, the cached selection and, in an editable list, the editor row.
        KGUI_ListRowEditing::RowColChange(l, rt::Variant(), -1);
    });
}

void KGUI_ListKeys::Change(KGUI_ListEdit& l)
{
    if (!l.autoComplete_)
        return;
    // Cleared before any work: the setText at the end changes the text again, and a Change raised
    // by it must not start another completion.
    l.autoComplete_ = false;
    const auto grid = l.grid_;
    const auto selections = KGUI_ISelections::Current();
    if (!grid || !selections || !l.DataRs)
        return;
    try {
        const int col = grid->Col();
        // The record set's member of the column, by the database name of its output variable.
        const auto members = l.DataRs->Fields();
        std::shared_ptr<QX_DataMember> m;
        if (l.columnList_ && col >= 1 && col <= l.columnList_->Count())
            if (const auto var = OP_Lib::OP_GetVariable(l.columnList_->item(col)); var && members)
                m = members->item(text(var->DBName()));
        // Falls back to the member at the column's own position when the column has no variable or
        // the variable's database name is not among the members.
        if (!m && members && col >= 1 && col <= members->Count())
            m = members->item(col);
        const QX_FieldPtr field = m ? m->Field() : nullptr;
        if (!field)
            return;
        SSActiveCell& cell = grid->ActiveCell();
        const QString t = cell.Text();
        if (t.isEmpty() || !selections->AutoCompleteMode(field, t))
            return;
        // The typed text goes out as a pattern with an asterisk at its end. The answer is still
        // checked against the typed text below, so an unsuitable first row is simply not used.
        const auto list = std::dynamic_pointer_cast<QX_IRecordset>(
            selections->AutoCompleteList(field, t + QLatin1Char('*'), m->SelectDesc(), nullptr));
        if (!list)
            return;
        list->MoveFirst();
        if (list->Eof())
            return;
        const auto row = list->Fields();
        const bool coded = !Proc::IsBlank(field->codeTable());
        const auto value = row ? row->item(coded && row->Count() >= 2 ? 2 : 1) : nullptr;
        const QString candidate = value ? text(value->Value()) : QString();
        // Only a completion of what was typed is spliced in.
        if (Proc::IsBlank(rt::Variant(candidate)) || !candidate.startsWith(t, Qt::CaseInsensitive))
            return;
        // With "Lon" typed and the candidate "London", "Lo" and "ndon" are joined, the cursor
        // stands at 3 and the 3 characters "don" are selected, ready to be typed over. The typed
        // characters before the last keep their case: "lon" becomes "london".
        cell.setText(t.left(t.size() - 1) + candidate.mid(t.size() - 1));
        cell.setSelStart(int(t.size()));
        cell.setSelLength(int(candidate.size() - t.size()));
    } catch (...) {
        // No completion.
    }
}

// ---- Drop-down lists -------------------------------------------------------------------------------

void KGUI_ListKeys::ComboDropDown(KGUI_ListEdit& l)
{
    const auto grid = l.grid_;
    // dropFilling_ guards against re-entry: opening the list below can raise this event again,
    // which would fill the list a second time.
    if (l.dropFilling_ || !l.Fields || !grid)
        return;
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("Grid_ComboDropDown"), QString());
    try {
        // lastCol_ is the column RowColChange recorded last. If the grid now names another one,
        // the cursor goes back to it without the row being loaded again.
        if (l.lastCol_ >= 0 && grid->Col() != l.lastCol_)
            setColQuietly(l, *grid, l.lastCol_, l.quietMove_);
        const int col = grid->Col();
        if (col >= 0 && col < grid->Columns().Count() && grid->Columns().Item(col).Locked()) {
            // A locked column takes no choice, so its list is closed unfilled. dropFilling_ is not
            // yet set at this point and needs no reset.
            grid->setDroppedDown(false);
            return;
        }
        l.dropFilling_ = true;
        FillDropDown(l);
        grid->setDroppedDown(true);
    } catch (...) {
        reportError();
    }
    // Reached after an error too; if the flag stayed set, no drop-down of this list would be
    // filled again.
    l.dropFilling_ = false;
    clearStatus();
}

// Rebuilds the entries of the current column together with dropMap_. It settles which description
// supplies the candidates, has it run by AutoCompleteList, picks the output to display and adds
// each distinct text once.
void KGUI_ListKeys::FillDropDown(KGUI_ListEdit& l)
{
    const auto grid = l.grid_;
    if (!grid)
        return;
    const int col = grid->Col();
    if (col < 0 || col >= grid->Columns().Count())
        return;
    SSColumn& column = grid->Columns().Item(col);
    const auto m = cellMember(l, col);
    const QX_FieldPtr field = m ? m->Field() : nullptr;
    if (column.Style() != ssStyleComboBox || !field)
        return;
    // Entries and pairs are emptied together, before the returns further down, so that an early
    // end leaves an empty list and not the pairs of another column.
    column.RemoveAll();
    l.dropMap_.clear();
    const QString typed = column.Text();

    // The value list the list was given for the field, with its parameters filled from this row
    // and the current results window; else the field's own list.
    OP_DescriptionPtr desc = l.ListOfValues(field->Name());
    if (desc) {
        // Works on a copy, because the parameters are filled into the description itself and the
        // list's own one must stay open for the next row.
        desc = std::dynamic_pointer_cast<OP_Description>(desc->Copy());
        // The record set has to stand on the grid's row first, so that the parameters take their
        // values from that row.
        rt::tryRun([&] {
            const rt::Variant bookmark = grid->Bookmark();
            if (!blank(bookmark) && l.DataRs)
                l.DataRs->setAbsolutePosition(bookmark.toLong());
        });
        // The call demands these three flags, but nothing here reads them.
        bool inData = false, inFixed = false, inBreakBy = false;
        rt::tryRun([&] {
            modOPLib::OP_HasParameters(desc, l.descript(), KGUI_ViewHelpers::DataMembersToFixed(l.Fields), inData,
                                       inFixed, inBreakBy);
        });
        // A separate step, so that a failure with the row's values does not keep the results
        // window from being used, nor the other way round.
        rt::tryRun([&] {
            if (const auto results = KGUI_Interface::instance().CurrentResults())
                modOPLib::OP_HasParameters(desc, results->descript(), results->selected(), inData, inFixed, inBreakBy);
        });
    } else {
        if (!field->Selectable())
            return;
        desc = m->SelectDesc();
    }
    const auto selections = KGUI_ISelections::Current();
    if (!selections)
        return;
    // Filled by AutoCompleteList with the expressions behind the returned columns; they tell below
    // which field each column belongs to.
    auto outputs = OP_Expressions::create();
    const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(selections->AutoCompleteList(field, typed, desc, outputs));
    if (!rs)
        return;
    const auto candidates = rs->Fields();
    if (!candidates || candidates->Count() == 0)
        return;

    // The column shown: the first output whose field is visible.
    std::shared_ptr<QX_DataMember> shown;
    QX_FieldPtr shownField;
    for (int i = 1; i <= outputs->Count() && !shown; ++i) {
        const auto var = OP_Lib::OP_GetVariable(outputs->item(i));
        const QX_FieldPtr f = var ? var->Field() : nullptr;
        if (f && f->Visible()) {
            // Sought by database name, then by the variable's own name. An output found under
            // neither is passed over and the next visible one is tried.
            shown = candidates->item(text(var->DBName()));
            if (!shown)
                shown = candidates->item(var->Name());
            shownField = f;
        }
    }
    if (!shown) {
        rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Warning: no visible fields for drop-down for field ") + m->Name()); });
        shown = candidates->item(1);
        // A column without a field of its own is formatted by the field of the cell being edited.
        shownField = shown->Field() ? shown->Field() : field;
    }
    // True for a field with a code table, unless the list shows this column as codes; it is handed
    // to the converter with each value.
    const bool names = !Proc::IsBlank(field->codeTable()) && !l.ShowsCodes(m->Name());
    const auto convert = QX_LibGlobals::QX_Convert();
    const QString current = text(m->Value());
    rs->MoveFirst();
    // The limit counts rows read, not entries added: if 1000 of the first 4000 rows repeat earlier
    // texts, the list ends with 3000 entries.
    while (!rs->Eof() && rs->AbsolutePosition() <= kDropDownEntries) {
        const rt::Variant v = shown->Value();
        const QString display = convert ? convert->toString(shownField, v, names) : text(v);
        bool known = false;
        // Two values with the same text make one entry, and the first value wins, because
        // ComboCloseUp finds the value by the text alone.
        for (const auto& entry : l.dropMap_)
            known = known || entry.first == display;
        if (!known) {
            l.dropMap_.push_back({display, v});
            column.AddItem(display);
            // The entry was added just now, so it is the last one, at ListCount() - 1. The row's
            // present value is marked in this way.
            if (!current.isEmpty() && text(v) == current)
                column.setListIndex(column.ListCount() - 1);
        }
        rs->MoveNext();
    }
}

void KGUI_ListKeys::ComboCloseUp(KGUI_ListEdit& l)
{
    const auto grid = l.grid_;
    if (!grid)
        return;
    try {
        // The recorded column, not the grid's present one, names the cell the list belongs to,
        // since the cursor may have moved while the list closed.
        const int col = l.lastCol_;
        if (col < 0)
            return;
        if (grid->Col() != col)
            setColQuietly(l, *grid, col, l.quietMove_);
        if (col >= grid->Columns().Count())
            return;
        SSColumn& column = grid->Columns().Item(col);
        const auto m = cellMember(l, col);
        if (!m)
            return;
        if (!column.Locked()) {
            const QString chosen = text(column.Value());
            // Optional, because a stored value can itself be null: "no such entry" and "an entry
            // with a null value" must stay apart.
            std::optional<rt::Variant> stored;
            for (const auto& entry : l.dropMap_)
                if (entry.first == chosen) {
                    stored = entry.second;
                    break;
                }
            // The entry that is already the value changes nothing.
            if (stored && text(*stored) == text(m->Value()))
                return;
            l.modified_ = true;
            // A text that matches no entry leaves the member's value alone, and the lines below
            // then show that value again.
            if (stored)
                m->setValue(*stored);
            m->RefreshData();
        }
        // Done for a locked column too: nothing was taken from it, and its cell goes back to the
        // member's value.
        m->RefreshScreen();
        const QString shown = l.toString(m, m->Value());
        // The stored value goes in first and the display text after it, so that the cell ends up
        // with the text and not with a code.
        column.setValue(m->Value());
        column.setText(shown);
        grid->ActiveCell().setText(shown);
    } catch (...) {
        reportError();
    }
    clearStatus();
}

// ---- The cell button -------------------------------------------------------------------------------

void KGUI_ListKeys::BtnClick(KGUI_ListEdit& l)
{
    const auto grid = l.grid_;
    if (!grid)
        return;
    try {
        const int col = grid->Col();
        // The list's own member serves to find the field; a chosen file goes to the member from
        // cellMember further down, which is the editor's.
        const auto own = l.member(col);
        const QX_FieldPtr field = own ? own->Field() : nullptr;
        if (!field)
            return;
        // A special editing command of the field, when the menu table names one.
        if (l.Entity) {
            rt::CollectionPtr special;
            if (const auto menus = KGUI_Menus::Current())
                special = menus->EditSpecialCommands();
            const QString command = QStringLiteral("Edit_") + field->Name();
            // Either the full command name or the bare field name in the table is enough, but what
            // is run carries the "Edit_" prefix in both cases.
            if (special && (special->Exists(command) || special->Exists(field->Name()))) {
                std::shared_ptr<QX_DataMember> entity;
                const auto members = l.DataRs ? l.DataRs->Fields() : nullptr;
                // The command's argument is the row's entity, found by name without regard to
                // case. If the row has none, the parentheses stay empty.
                for (int i = 1; members && i <= members->Count() && !entity; ++i)
                    if (const auto m = members->item(i); m && m->Field() &&
                                                         m->Field()->Name().compare(l.Entity->Name(), Qt::CaseInsensitive) == 0)
                        entity = m;
                const auto item = entity ? OP_Lib::OP_DataMemberToFixedItem(entity) : nullptr;
                if (const auto handler = QX_LibGlobals::QX_CommandHandler())
                    handler->Execute(command, QStringLiteral("(") + (item ? item->toString() : QString()) + QStringLiteral(")"));
                return;
            }
        }
        // A file or web reference: browse it, and take a chosen file into the editor.
        auto files = OP_Expressions::create();
        // The cell's text is wrapped as a constant inside a file specification, the form in which
        // the reference is handed to BrowseReference and read back afterwards.
        files->Add(OP_Constant::create(rt::Variant(text(grid->Columns().Item(col).Value()))));
        auto spec = OP_FileSpec::create();
        spec->Initialise(files);
        OP_ExpressionPtr value = spec;
        const bool answer = KGUI_ViewHelpers::BrowseReference(field, value, false);
        l.modified_ = answer;
        const OP_ExpressionsPtr chosen = value ? value->Arguments() : nullptr;
        // Taken over only if exactly one file came back, and as a constant; any other answer
        // leaves the member as it was.
        const auto constant = chosen && chosen->Count() == 1 ? std::dynamic_pointer_cast<OP_Constant>(chosen->item(1)) : nullptr;
        if (answer && constant && l.editor())
            if (const auto m = cellMember(l, col)) {
                m->setValue(constant->Value());
                m->RefreshScreen();
            }
    } catch (...) {
        reportError();
    }
    clearStatus();
}

// ---- Focus -----------------------------------------------------------------------------------------

void KGUI_ListKeys::LostFocus(KGUI_ListEdit& l)
{
    const auto grid = l.grid_;
    if (!grid)
        return;
    // The grid closed a refused cell edit before telling of the focus: that refusal counts too.
    const bool refused = l.keepFocus_;
    // Cleared before Update, so that the flag, if set afterwards, comes from a cell refused during
    // that update.
    l.keepFocus_ = false;
    bool onlyAddRow = false;
    rt::tryRun([&] {
        const auto& items = grid->SelBookmarks().items();
        // A single null bookmark is the selected add-new row. This has to be noted now, because
        // writing gives the row a real bookmark.
        onlyAddRow = items.size() == 1 && items.front().isNull();
    });
    bool written = true;
    rt::tryRun([&] { written = grid->Update(); });
    if (!written || refused || l.keepFocus_) {
        // The flag stays set for a refused cell only; a row that was merely not written gets the
        // focus back with the flag false.
        l.keepFocus_ = refused || l.keepFocus_;
        rt::tryRun([&] { grid->SetFocus(); });
        return;
    }
    rt::tryRun([&] {
        // If writing has emptied the selection, the row is selected again under its new bookmark,
        // so the user still finds it marked.
        if (onlyAddRow && grid->SelBookmarks().Count() == 0 && !grid->Bookmark().isEmpty())
            grid->SelBookmarks().Add(grid->Bookmark());
    });
}

// ---- Re-reading fields -----------------------------------------------------------------------------

void KGUI_ListKeys::RefreshRowFields(KGUI_ListEdit& l, const OP_ExpressionsPtr& variables)
{
    if (!l.Entity || !l.DataRs || !variables || variables->Count() == 0)
        return;
    // A new row (the add-new row, a row inserted and not yet written) is in no table yet: nothing of it
    // is read again, and the row the record set last stood on must not fill it.
    bool newRow = true;
    // newRow starts as true, so if the grid cannot be asked, the row counts as new and nothing is
    // read.
    rt::tryRun([&] {
        const rt::Variant bookmark = l.grid_ ? l.grid_->Bookmark() : rt::Variant();
        newRow = !l.grid_ || l.grid_->IsAddRow() || blank(bookmark) || (l.insertedRow_ > 0 && bookmark.toLong() == l.insertedRow_);
    });
    if (newRow)
        return;
    const auto rowMembers = l.DataRs->Fields();
    std::shared_ptr<QX_DataMember> entity;
    for (int i = 1; rowMembers && i <= rowMembers->Count() && !entity; ++i)
        if (const auto m = rowMembers->item(i);
            m && m->Field() && m->Field()->Name().compare(l.Entity->Name(), Qt::CaseInsensitive) == 0)
            entity = m;
    if (!entity)
        return;
    // The entity's member reads the record set's current row, so the record set must stand on the
    // grid's row before the condition is made from it.
    rt::tryRun([&] {
        if (const auto grid = l.grid_) {
            const rt::Variant bookmark = grid->Bookmark();
            if (!blank(bookmark))
                l.DataRs->setAbsolutePosition(bookmark.toLong());
        }
    });
    OP_DescriptionPtr desc;
    rt::tryRun([&] {
        auto fixed = OP_Expressions::create();
        fixed->Add(OP_Lib::OP_DataMemberToFixedItem(entity));
        // The list's own conditions are added as copies, so the new description shares no items
        // with curDesc_.
        if (l.curDesc_ && l.curDesc_->Fixed())
            for (const auto& item : *l.curDesc_->Fixed())
                fixed->Add(item->Copy());
        auto data = OP_Expressions::create();
        for (const auto& item : *variables) {
            const auto copy = item->Copy();
            // The copy loses its compute expression and database name, which belong to the query
            // it came from; the caller's variable keeps both.
            if (const auto var = OP_Lib::OP_GetVariable(copy)) {
                var->setComputeExpr(QString());
                var->setDBName(rt::Variant());
            }
            data->Add(copy);
        }
        desc = OP_Lib::OP_FormDescription(data, fixed, nullptr, nullptr);
    });
    if (!desc)
        return;
    std::shared_ptr<QX_IRecordset> rs;
    OP_ExpressionsPtr outputs = OP_Expressions::create();
    rt::tryRun([&] { rs = l.openRows(desc, outputs); });
    // No row comes back when it has been deleted meanwhile or no longer meets the conditions; the
    // values shown then stay as they are.
    if (!rs || rs->Eof())
        return;
    const auto app = l.editor();
    const auto editorMembers = app ? app->Fields() : nullptr;
    const auto read = rs->Fields();
    // Each output runs in its own step, so one that fails does not hold up the others; a return
    // inside leaves that step only.
    for (int i = 1; outputs && i <= outputs->Count(); ++i)
        rt::tryRun([&] {
            const auto var = OP_Lib::OP_GetVariable(outputs->item(i));
            if (!var || !read)
                return;
            const auto source = read->item(text(var->DBName()));
            if (!source)
                return;
            // The value goes both to the editor, if there is one, and to the record set's row, so
            // that the two do not drift apart.
            for (const auto& members : {editorMembers, rowMembers})
                if (members)
                    if (const auto target = members->item(var->Name()) ? members->item(var->Name())
                                                                       : members->item(text(var->DBName())))
                        target->setValue(source->Value());
        });
    // Saved before the Refresh below, so that the redrawn row already has the new values.
    rt::tryRun([&] {
        if (l.memSet_)
            l.memSet_->SaveData(editorMembers ? editorMembers : rowMembers);
    });
    rt::tryRun([&] {
        if (l.grid_)
            l.grid_->Refresh();
    });
}
