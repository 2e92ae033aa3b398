/*
 * Moves the list's rows out to the clipboard or a workbook, and takes clipboard text in as new
 * records. Both exports walk the list's own record set over the visible columns in shown order,
 * after CompleteFill where all rows are wanted, and a PositionKeeper returns the record set to its
 * row afterwards. A paste goes the other way: it maps the items of the first line to columns,
 * writes each record through the list's editor under a PasteGuard, then shows the list again. When
 * a single cell is current, copy and paste touch that cell and no record.
 */
#include "framework/views/KGUI_ListExchange.h"
#include "common/Proc.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/KGUI_Application.h"
#include "framework/db/DB_WorkFile.h"
#include "framework/views/KGUI_CopyOptions.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_PasteText.h"
#include "framework/views/KGUI_Workbook.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QVector>

namespace {

const QString kClass = QStringLiteral("KGUI_ListEdit");
const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");

// Holds the one dialog shared by all lists. It is empty until setCopyDialog is called, so callers
// test it before use.
KGUI_ListExchange::CopyDialog& copyDialog()
{
    static KGUI_ListExchange::CopyDialog dialog;
    return dialog;
}

// Empty means that no folder was set, and NewExportPath then takes the work file default.
QString& exportFolder()
{
    static QString folder;
    return folder;
}

std::shared_ptr<QX_IApplication> host() { return QX_LibGlobals::QX_Application(); }

void status(const QString& text)
{
    if (const auto app = host())
        app->ReportStatus(text, true);
}

void clearStatus()
{
    // Runs inside catch blocks that rethrow, so a failure while clearing the status must not take
    // the place of the error on its way out.
    rt::tryRun([] {
        if (const auto app = host())
            app->ReportStatus(QString(), false);
    });
}

void checkEvents()
{
    if (const auto app = host())
        app->CheckEvents();
}

// Gives an empty text for a value that cannot be turned into a string, so one odd value does not
// end an export.
QString valueText(const rt::Variant& v)
{
    try {
        return v.toString();
    } catch (...) {
        return QString();
    }
}

bool startsWithTotal(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String("Total:"), Qt::CaseInsensitive);
}

// A cell is current and no column is selected: copy and paste work on that cell alone.
bool cellCurrent(SSDBGrid& grid)
{
    SSColumns& columns = grid.Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (columns.Item(i).Selected())
            return false;
    // Column 0 does not count as a cell, in line with visibleColumns, which starts at column 1.
    return grid.Row() >= 0 && grid.Col() >= 1;
}

// The grid's visible columns from column 1 (column 0 never counts), in the order the window shows
// them; without a grid every data column.
QVector<int> visibleColumns(KGUI_ListEdit& list)
{
    QVector<int> cols;
    if (const auto grid = list.grid()) {
        SSColumns& columns = grid->Columns();
        for (int i : list.ColumnsInShownOrder(columns.Count()))
            if (columns.Item(i).Visible())
                cols << i;
    } else {
        for (int i = 1; i <= list.DataColumns(); ++i)
            cols << i;
    }
    return cols;
}

QString caption(KGUI_ListEdit& list, int col)
{
    const auto grid = list.grid();
    return grid && col < grid->Columns().Count() ? grid->Columns().Item(col).Caption() : QString();
}

std::shared_ptr<QX_DataMember> memberAt(const std::shared_ptr<QX_DataMembers>& members, int col)
{
    // Members are numbered from 1 like the data columns, so column 0 and columns past the last
    // member give nothing. Callers must test the result.
    return members && col >= 1 && col <= members->Count() ? members->item(col) : nullptr;
}

// The display format of a member's column as the list formats its values (its variable's format,
// else its field's); asText when the column shows decoded names in place of stored codes.
QString displayFormat(KGUI_ListEdit& list, const std::shared_ptr<QX_DataMember>& m, bool& asText)
{
    const QX_FieldPtr f = m->Field();
    asText = f && !Proc::IsBlank(f->codeTable()) && !list.ShowsCodes(m->Name());
    QString format;
    // Looking up the variable is optional: when it fails or finds none, format stays empty and the
    // field's own format is used below.
    rt::tryRun([&] {
        if (const OP_VariablePtr var = OP_Lib::OP_GetVariable(m->expr()))
            format = var->Format();
    });
    if (format.trimmed().isEmpty() && f)
        format = f->Format();
    return format;
}

// The display text of column col of the record set's current row.
QString cellText(KGUI_ListEdit& list, const std::shared_ptr<QX_DataMembers>& members, int col)
{
    const auto m = memberAt(members, col);
    return m ? list.toString(m, m->Value()) : QString();
}

// A total or subtotal row: one of its cells holds a label beginning with "Total:". (A subtotal row
// holds its group's values before the label.)
bool isTotalRow(const std::shared_ptr<QX_DataMembers>& members)
{
    // Only string values are looked at, and the test for members sits in the loop condition, so a
    // missing member set counts as an ordinary row.
    for (int i = 1; members && i <= members->Count(); ++i)
        if (const auto m = members->item(i); m && m->Value().isString() && startsWithTotal(m->Value().toString()))
            return true;
    return false;
}

// Puts the record set back where it stood: an editor bound to it writes the row it stands on.
class PositionKeeper {
public:
    explicit PositionKeeper(std::shared_ptr<QX_IRecordset> rs) : rs_(std::move(rs))
    {
        // The position is taken when the keeper is made, so it must be made before the first move
        // of the record set. Both calls go through tryRun, as the destructor may run while an
        // error is passing.
        rt::tryRun([&] { position_ = rs_->AbsolutePosition(); });
    }
    ~PositionKeeper()
    {
        rt::tryRun([&] { rs_->setAbsolutePosition(position_); });
    }

private:
    std::shared_ptr<QX_IRecordset> rs_;
    long position_ = 0;
};

// Whatever ends a paste, the busy flag is as it was and the editor is no longer adding a row: it
// stands on the grid's current row again, so that no new row is left half made.
class PasteGuard {
public:
    PasteGuard(KGUI_ListEdit& list, std::shared_ptr<QX_IAppObject> app) : list_(list), app_(std::move(app)) {}
    ~PasteGuard()
    {
        // The busy flag is given back first, outside tryRun, so trouble in leaving insert mode
        // cannot leave the program marked busy.
        setBusy(false);
        rt::tryRun([&] {
            if (app_->InsertMode())
                leaveInsertMode();
        });
    }
    void setBusy(bool on)
    {
        KGUI_Interface& gui = KGUI_Interface::instance();
        // busySet_ makes repeated calls harmless: only the first call with true saves the earlier
        // state, and only the matching call with false restores it. If the program was already
        // busy before the paste, it is still busy after it.
        if (on && !busySet_) {
            wasBusy_ = gui.Busy();
            gui.setBusy(true);
            busySet_ = true;
        } else if (!on && busySet_) {
            gui.setBusy(wasBusy_);
            busySet_ = false;
        }
    }

private:
    void leaveInsertMode()
    {
        const auto rs = list_.DataRs;
        if (const auto grid = list_.grid(); rs && grid) {
            // The grid's bookmark is the row number in the record set. The record set must be
            // moved there before Edit is called, so that the editor opens on the row the user
            // sees. Without a bookmark the record set stays where it is.
            const rt::Variant bookmark = grid->Bookmark();
            if (!bookmark.isEmpty() && !bookmark.isNull())
                rs->setAbsolutePosition(bookmark.toLong());
        }
        app_->Edit();
    }

    KGUI_ListEdit& list_;
    std::shared_ptr<QX_IAppObject> app_;
    bool busySet_ = false;
    bool wasBusy_ = false;
};

// A file of its own for an export, named after the title.
QString newWorkbookPath(const QString& title) { return KGUI_ListExchange::NewExportPath(title, QStringLiteral(".xlsx")); }

[[noreturn]] void notResponding() { KGUI_ListExchange::NotResponding(kClass + QStringLiteral("::TableToExcel")); }

}  // namespace

void KGUI_ListExchange::setCopyDialog(CopyDialog dialog) { copyDialog() = std::move(dialog); }

bool KGUI_ListExchange::AskCopyOptions(KGUI_CopyOptions& options)
{
    // Cleared before asking, so without an installed dialog, or when the dialog sets nothing, the
    // answer is the same as a cancel.
    options.OK_Pressed = false;
    if (const CopyDialog& ask = copyDialog())
        ask(options);
    return options.OK_Pressed;
}

void KGUI_ListExchange::OpenExport(const QString& path, const QString& what)
{
    // The program goes on while the desktop opens the file; what did not open is told when the
    // desktop answers.
    rt::HostServices::desktopOpen().openLater(path, [path, what](rt::DesktopOpenOutcome outcome) {
        QString reason;
        switch (outcome) {
        case rt::DesktopOpenOutcome::Opened:
            return;
        case rt::DesktopOpenOutcome::NoProgram:
            reason = QStringLiteral("no program on this computer is set up to open it.");
            break;
        case rt::DesktopOpenOutcome::Failed:
            reason = QStringLiteral("the program set up to open it failed.");
            break;
        }
        rt::tryRun([&] {
            KGUI_Application::ShowMessage(what + QStringLiteral(" was saved in %s1; ") + reason, rt::vbOKOnly, {rt::Variant(path)});
        });
    });
}

void KGUI_ListExchange::NotResponding(const QString& source)
{
    rt::raise(18788, source,
              QStringLiteral("MS-Excel is not responding. Make sure that it is not in the cell edit mode, does not have "
                             "any dialogs open and is not in the middle of a long task, then try again"));
}

void KGUI_ListExchange::setExportFolder(const QString& folder) { exportFolder() = folder; }

QString KGUI_ListExchange::NewExportPath(const QString& base, const QString& extension)
{
    QString folder = exportFolder();
    if (folder.isEmpty())
        folder = DB_WorkFile::DefaultFolder();
    // Every character outside this set becomes an underscore, then the name is trimmed and cut to
    // 40 characters: "Sales/North: Q1" gives "Sales_North_ Q1". The fallback "List" serves a title
    // that is empty or only spaces; a title wholly of other characters becomes underscores.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9 _-]"));
    QString name = QString(base).replace(unsafe, QStringLiteral("_")).trimmed().left(40);
    if (name.isEmpty())
        name = QStringLiteral("List");
    for (int n = 1; n < 10000; ++n) {
        const QString path = QDir(folder).filePath(n == 1 ? name + extension : name + QStringLiteral(" (%1)").arg(n) + extension);
        QFile file(path);
        // NewOnly makes the open fail when the file exists, so testing for a free name and taking
        // it are one step. If "List.xlsx" is there, "List (2).xlsx" is tried next. The empty file
        // stays behind to hold the name, and the caller must fill or remove it. An empty path
        // means that no number up to 9999 worked.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            return path;
        }
    }
    return QString();
}

// ---- Clipboard ---------------------------------------------------------------------------------------

void KGUI_ListExchange::ToClipboard(KGUI_ListEdit& list, bool CopySpecial)
{
    const auto grid = list.grid();
    if (!grid)
        return;
    rt::IClipboard& clipboard = rt::HostServices::clipboard();
    if (cellCurrent(*grid)) {
        clipboard.setText(grid->ActiveCell().SelText());
        return;
    }

    // No selected rows means the whole list. The special copy offers this as its starting choice
    // and the user may change it, which is why whole is set again after the dialog.
    bool whole = grid->SelBookmarks().Count() == 0;
    bool header = true;
    if (CopySpecial) {
        KGUI_CopyOptions options;
        options.incColHeadingEnabled = false;
        options.IncRowHeadingEnabled = false;
        options.CopySelected = !whole;
        options.incFieldNames = true;
        if (const CopyDialog& ask = copyDialog())
            ask(options);
        else
            options.OK_Pressed = false;
        if (!options.OK_Pressed)
            return;
        whole = !options.CopySelected;
        header = options.incFieldNames;
    }

    const QVector<int> cols = visibleColumns(list);
    QStringList lines;
    if (header) {
        QStringList captions;
        for (int c : cols)
            captions << caption(list, c);
        lines << KGUI_PasteText::CopyLine(captions);
    }
    // A long read-only list may still be reading its rows in slices; without this the copy would
    // end at the last row read so far. Selected rows need no such wait.
    if (whole)
        list.CompleteFill();
    const auto rs = list.DataRs;
    if (rs) {
        PositionKeeper keep(rs);
        // Fetched once: the members give the values of whichever row is current, so rowLine needs
        // only that the record set has been moved first.
        const auto members = rs->Fields();
        auto rowLine = [&] {
            QStringList cells;
            for (int c : cols)
                cells << cellText(list, members, c);
            return KGUI_PasteText::CopyLine(cells);
        };
        try {
            rs->MoveFirst();
            status(QStringLiteral("Copying to clipboard ..."));
            if (whole) {
                while (!rs->Eof()) {
                    checkEvents();
                    const long position = rs->AbsolutePosition();
                    // Reports at rows 95, 195, 295 and so on, not at every row.
                    if (position % 100 == 95)
                        status(QStringLiteral("Rows copied: ") + QString::number(position));
                    lines << rowLine();
                    rs->MoveNext();
                }
            } else {
                const QVector<rt::Variant> selection = grid->SelBookmarks().items();
                for (const rt::Variant& bookmark : selection) {
                    rs->setAbsolutePosition(bookmark.toLong());
                    lines << rowLine();
                }
            }
        } catch (...) {
            clearStatus();
            throw;
        }
    }
    // The lines are put on the clipboard only after the whole walk, so an error on the way leaves
    // its earlier content. Without a record set the headings alone are copied.
    clipboard.setText(lines.join(kCrLf));
    clearStatus();
}

void KGUI_ListExchange::FromClipboard(KGUI_ListEdit& list)
{
    const auto grid = list.grid();
    if (!grid)
        return;
    const QString text = rt::HostServices::clipboard().text();

    // Into the current cell: at the caret, or in place of the selected text.
    if (cellCurrent(*grid)) {
        SSActiveCell& cell = grid->ActiveCell();
        const QString old = cell.Text();
        // The caret and length are held within the text: with "abcdef", a start of 2 and a length
        // of 10, the length becomes 4, so "ab" stays and the rest is replaced. With a length of 0
        // the text is inserted at the caret.
        const int start = std::clamp(cell.SelStart(), 0, int(old.size()));
        const int length = std::clamp(cell.SelLength(), 0, int(old.size()) - start);
        cell.setText(old.left(start) + text + old.mid(start + length));
        return;
    }

    const QList<QVector<QString>> records = KGUI_PasteText::Records(text);
    if (records.isEmpty() || !grid->AllowAddNew())
        return;
    const QString firstLine = KGUI_PasteText::Line(records.front());
    const auto app = std::dynamic_pointer_cast<QX_IAppObject>(list.AppObj);
    if (!app)
        return;
    // Made before AddNew, so each return or error below, including a cancelled question, takes the
    // editor out of insert mode again.
    PasteGuard guard(list, app);

    const QVector<QString>& firstItems = records.front();
    // The items of a record are used from index 1, so the vector's size is one more than the
    // number of items. The first line sets the width for the whole paste.
    const int firstCount = int(firstItems.size()) - 1;
    if (!list.Defaults)
        list.Defaults = rt::Collection::create();
    app->AddNew(list.Defaults);
    const auto members = app->Fields();

    // The columns a pasted value can go to.
    QVector<int> pasteable;
    const int columnCount = grid->Columns().Count();
    for (int c = 1; c < columnCount; ++c) {
        if (!grid->Columns().Item(c).Visible())
            continue;
        const auto m = memberAt(members, c);
        if (m && m->Field() && m->isUpdateable())
            pasteable << c;
    }

    // Header matching: each item to the first pasteable column not matched yet of the same caption.
    QVector<int> byHeader(firstCount + 1, 0);
    int matched = 0;
    {
        // A column is taken once, so captions that occur twice pair up in order: the first "Name"
        // item goes to the first "Name" column and the second to the next.
        QVector<bool> taken(pasteable.size(), false);
        for (int k = 1; k <= firstCount; ++k)
            for (int p = 0; p < pasteable.size(); ++p)
                if (!taken[p] && caption(list, pasteable[p]).compare(firstItems[k], Qt::CaseInsensitive) == 0) {
                    taken[p] = true;
                    byHeader[k] = pasteable[p];
                    ++matched;
                    break;
                }
    }
    bool useHeader = false;
    // Captions that match in fewer than half of the items leave it open whether the line is a
    // header. With 5 items, 2 matches give 4 < 5 and the user is asked; 3 matches give 6 and the
    // line is taken as a header. No match at all means data.
    if (matched > 0 && matched * 2 < firstCount) {
        const int answer = KGUI_Application::ShowMessage(
            QStringLiteral("Does the first line in clipboard contain the field names?"), rt::vbYesNoCancel);
        if (answer == rt::vbCancel)
            return;
        useHeader = answer == rt::vbYes;
    } else {
        useHeader = matched > 0;
    }
    QVector<int> mapping(firstCount + 1, 0);
    if (useHeader) {
        mapping = byHeader;
    } else {
        // Without a header the items go to the pasteable columns from left to right by grid
        // number. Items beyond the last such column keep mapping 0 and are passed over.
        for (int k = 1; k <= firstCount && k <= pasteable.size(); ++k)
            mapping[k] = pasteable[k - 1];
    }

    QStringList missing;
    // Index 0 of mapping holds 0, which cannot be mistaken for a column because pasteable starts
    // at 1.
    for (int c : pasteable)
        if (!mapping.contains(c))
            missing << caption(list, c);
    if (!missing.isEmpty()) {
        const int answer = KGUI_Application::ShowMessage(
            QStringLiteral("The following columns not found in the text in clipboard:") + kCrLf + QStringLiteral("%s1") +
                kCrLf + QStringLiteral("Would you like to proceed ?"),
            rt::vbOKCancel, {rt::Variant(missing.join(QStringLiteral(", ") + kCrLf))});
        if (answer != rt::vbOK)
            return;
    }

    grid->Update();
    status(QStringLiteral("Pasting records"));
    const auto convert = QX_LibGlobals::QX_Convert();
    int processed = 0;
    QStringList errorLines;
    // Without a header the first line is data.
    for (qsizetype at = useHeader ? 1 : 0; at < records.size(); ++at) {
        const QVector<QString>& items = records[at];
        const QString line = KGUI_PasteText::Line(items);
        if (processed > 1 && processed % 20 == 1)
            status(QString::number(processed) + QStringLiteral(" records pasted"));
        // Events are let through while the busy flag is back at its earlier state; it is raised
        // only around the writing of one record.
        checkEvents();
        // Subtotal and total lines copied from a list are not records. They are skipped before
        // processed is counted, so they do not show in the final figures.
        if (startsWithTotal(line))
            continue;
        guard.setBusy(true);
        int converting = 0;
        try {
            app->AddNew(list.Defaults);
            // Items past the width of the first line have no entry in mapping, so a longer line is
            // cut to firstCount.
            const int n = std::min(int(items.size()) - 1, firstCount);
            for (int k = 1; k <= n; ++k) {
                // A blank item is not written, so the field keeps what AddNew gave it.
                if (!mapping[k] || Proc::IsBlank(rt::Variant(items[k])))
                    continue;
                const auto m = memberAt(members, mapping[k]);
                if (!m)
                    continue;
                // Remembers the item being converted and set, so that an error can name its
                // column. It is 0 again before RefreshData and Update, whose errors concern the
                // record and not one item.
                converting = k;
                m->setValue(convert ? convert->fromString(m->Field(), items[k]) : rt::Variant(items[k]));
                converting = 0;
                m->RefreshData();
            }
            app->Update();
        } catch (const rt::RuntimeError& e) {
            // A cancel ends the whole paste, while another runtime error is noted with its line
            // and the loop goes on to the next record.
            if (e.number() == rt::errCancelled)
                throw;
            errorLines << e.description() +
                              (converting ? QStringLiteral(" in column ") + QString::number(converting) : QString()) +
                              QStringLiteral(": ") + kTab + line;
        }
        guard.setBusy(false);
        ++processed;
    }

    // Show takes its editor from ObjectToEdit and clears it; without this line the list would come
    // back read-only.
    list.ObjectToEdit = list.AppObj;
    list.Show(list.descript());
    clearStatus();

    if (!errorLines.isEmpty()) {
        // processed includes the records that failed, so 10 records with 2 errors read as 10
        // processed and 2 in error.
        const int answer = KGUI_Application::ShowMessage(
            QStringLiteral("Out of %s1 record(s) processed %s2 record(s) caused an error.") + kCrLf +
                QStringLiteral("Would you like to copy it(them) into the clipboard?"),
            rt::vbYesNo, {rt::Variant(processed), rt::Variant(int(errorLines.size()))});
        if (answer == rt::vbYes)
            rt::HostServices::clipboard().setText(QX_Lib2::FormatString(QStringLiteral("Error msg")) + kTab +
                                                  (useHeader ? firstLine + kCrLf : QString()) + errorLines.join(kCrLf));
    } else {
        KGUI_Application::ShowMessage(QStringLiteral("%s1 records were successfully pasted"), rt::vbOKOnly,
                                      {rt::Variant(processed)});
    }
}

// ---- Spreadsheet -------------------------------------------------------------------------------------

KGUI_ListExchange::Layout KGUI_ListExchange::LayoutFor(const QString& setting)
{
    const QString s = setting.trimmed();
    // A blank setting counts as Presentation, and any other word than that gives Data.
    return s.isEmpty() || s.compare(QLatin1String("Presentation"), Qt::CaseInsensitive) == 0 ? Layout::Presentation
                                                                                           : Layout::Data;
}

KGUI_ListExchange::Names KGUI_ListExchange::WorkbookNames(int headerRow, int firstFreeRow, bool closingTotal)
{
    Names names;
    // firstFreeRow is one past the last row written. With a header in row 2, a first free row of
    // 10 and a closing total, ListTable is rows 2 to 9 and DataArea rows 3 to 8. With no data rows
    // DataArea ends before it starts, so callers ask valid() before they define it.
    const int lastRow = firstFreeRow - 1;
    names.ListTable = {headerRow, lastRow};
    names.DataArea = {headerRow + 1, closingTotal ? lastRow - 1 : lastRow};
    return names;
}

QString KGUI_ListExchange::R1C1(const QString& sheet, const NameRange& rows, int columns)
{
    // For sheet "List", rows 2 to 9 and 4 columns this gives "=List!R2C1:R9C4".
    return QStringLiteral("=%1!R%2C1:R%3C%4").arg(sheet).arg(rows.firstRow).arg(rows.lastRow).arg(columns);
}

QString KGUI_ListExchange::TableToExcel(KGUI_ListEdit& list, const QString& Title)
{
    const Layout layout = LayoutFor(Proc::ReadIni(QStringLiteral("ExcelExport")));
    status(QStringLiteral("Exporting table to Excel"));
    QString path;
    bool written = false;
    try {
        list.CompleteFill();
        path = newWorkbookPath(Title);
        // The rows go to the file in order as they are written: memory stays that of one row.
        KGUI_Workbook book;
        // An empty path and a workbook that does not open end in the same error, which the catch
        // block below passes on after clearing up.
        if (path.isEmpty() || !book.Open(path, KGUI_Workbook::Rows::InOrder))
            notResponding();

        const QVector<int> cols = visibleColumns(list);
        int headerRow = 1;
        if (layout == Layout::Presentation) {
            // Presentation puts the title in row 1 and moves the headings to row 2; Data starts
            // with the headings, so the sheet is a plain table.
            book.Put(1, 1, Title);
            headerRow = 2;
        }
        for (int j = 0; j < cols.size(); ++j) {
            book.Put(headerRow, j + 1, caption(list, cols[j]));
            // As wide as the column on the screen (a character being about seven pixels).
            if (const auto grid = list.grid(); grid && cols[j] < grid->Columns().Count())
                book.SetColumnWidth(j + 1, grid->Columns().Item(cols[j]).Width() / 15.0 / 7.0);
        }

        int sheetRow = headerRow + 1;
        bool lastWasTotal = false;
        if (const auto rs = list.DataRs) {
            PositionKeeper keep(rs);
            const auto members = rs->Fields();
            // Each column's display format; a column showing names in place of stored codes is text.
            QVector<QString> formats(cols.size());
            QVector<bool> texts(cols.size(), false);
            for (int j = 0; j < cols.size(); ++j)
                if (const auto m = memberAt(members, cols[j]))
                    formats[j] = displayFormat(list, m, texts[j]);
            rs->MoveFirst();
            while (!rs->Eof()) {
                checkEvents();
                if (sheetRow % 25 == 20)
                    status(QString::number(sheetRow) + QStringLiteral(" records copied"));
                const bool total = isTotalRow(members);
                // The Data layout leaves total rows out; the record set must still be moved on
                // here, or the loop would not end.
                if (layout == Layout::Data && total) {
                    rs->MoveNext();
                    continue;
                }
                for (int j = 0; j < cols.size(); ++j) {
                    const auto m = memberAt(members, cols[j]);
                    const rt::Variant v = m ? m->Value() : rt::Variant();
                    QString shown = m ? list.toString(m, v) : QString();
                    // A value that has no display text of its own is written as its plain text, so
                    // the cell does not look empty.
                    if (shown.isEmpty() && !v.isNull() && !v.isEmpty())
                        shown = valueText(v);
                    // A column of decoded names gets the shown text; other columns get the stored
                    // value with its format, so numbers and dates stay values in the sheet.
                    book.PutValue(sheetRow, j + 1, texts[j] ? rt::Variant(shown) : v, formats[j], shown);
                }
                // Tells after the loop whether the last row written was a total, which
                // WorkbookNames then keeps out of DataArea.
                lastWasTotal = total;
                ++sheetRow;
                rs->MoveNext();
            }
        }

        const Names names = WorkbookNames(headerRow, sheetRow, layout == Layout::Presentation && lastWasTotal);
        // At least one column, so that the named ranges are well formed when no column is visible.
        const int n = std::max(1, int(cols.size()));
        if (names.DataArea.valid())
            book.DefineName(QStringLiteral("DataArea"), names.DataArea.firstRow, 1, names.DataArea.lastRow, n);
        if (names.ListTable.valid())
            book.DefineName(QStringLiteral("ListTable"), names.ListTable.firstRow, 1, names.ListTable.lastRow, n);
        if (!book.Close()) {
            // The true cause goes to the log, since the error raised next has a fixed text.
            // written is still false at that point, so the catch block removes the file.
            rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Spreadsheet ") + path + QStringLiteral(": ") + book.ErrorText()); });
            notResponding();
        }
        // Set before the file is opened for the user: an error from OpenExport must not delete a
        // finished workbook.
        written = true;
        clearStatus();
        OpenExport(path, QStringLiteral("The table"));
        return path;
    } catch (...) {
        clearStatus();
        // A file that was not written in full does not stay behind.
        if (!written && !path.isEmpty())
            QFile::remove(path);
        throw;
    }
}
