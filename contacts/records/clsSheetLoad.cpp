#include "contacts/records/clsSheetLoad.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/LoadStop.h"
#include "contacts/records/QX_Import.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsLoadComm.h"
#include "contacts/records/clsLoadCustChildren.h"
#include "contacts/records/clsLoadSaleItem.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/office/XlsxWriter.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Error.h"
#include "platform/dao/TimedBatch.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include <algorithm>
#include <limits>
#include <vector>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <cmath>
#include <exception>

namespace Clientbook {

namespace {

const QString kSheetLoadSource = QStringLiteral("modLoad::ReadFromExcel");
const QString kSheetLoadCrLf = QStringLiteral("\r\n");
const QString kSheetErrTag = QStringLiteral("ErrTag");
constexpr int kSheetMaxColumns = 256;
constexpr std::uint32_t kSheetRed = 0xFF0000;

std::uint64_t sheetCell(int row, int column) { return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(column); }

// A plain box with the library's title, not logged.
int sheetPlainBox(const QString& text, int style)
{
    return rt::HostServices::messageBox().show(text, style, LibraryState::instance().ApplicationTitle);
}

void sheetStatus(const QString& text, bool canCancel)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// The application's title as the global "AppTitle" holds it.
QString sheetAppTitle()
{
    QString title;
    rt::tryRun([&] {
        if (const auto pair = std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("AppTitle"))))
            title = pair->Value().toString();
    });
    return title.isEmpty() ? LibraryState::instance().ApplicationTitle : title;
}

// A cell's value as the text the editor's converter reads back: the runtime's text form in the
// user's locale (short dates, the locale's decimal separator, no grouping). Blank cells stay Empty.
rt::Variant sheetCellText(const rt::Variant& v)
{
    if (v.isEmpty() || v.isNull())
        return rt::Variant();
    if (v.isString())
        return v;
    QString text;
    rt::tryRun([&] { text = v.toString(); });
    return rt::Variant(text);
}

QString sheetFailureText(const std::exception_ptr& failure, int* number)
{
    *number = 0;
    try {
        std::rethrow_exception(failure);
    } catch (const rt::RuntimeError& e) {
        *number = e.number();
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QString();
}

// The spreadsheet's number format of the locale's short date, with the time when the value has one.
QString sheetDateFormat(double serial)
{
    QString pattern = rt::Locale::current().shortDatePattern;
    pattern.replace(QLatin1Char('M'), QLatin1Char('m'));
    const bool hasTime = serial != std::floor(serial);
    if (std::abs(serial) < 1.0 && hasTime)
        return QStringLiteral("hh:mm:ss");
    return hasTime ? pattern + QStringLiteral(" hh:mm:ss") : pattern;
}

// Whether the editor's rows are written in batches: the communication loader's and the customer
// editor's (whose question about a stored match commits the batch before it is asked, since a batch
// holds the file's write lock and other stations must not wait on a question). The sale loader
// batches its rows itself, ending a batch only between two sales.
bool sheetWritesInBatches(const std::shared_ptr<QX_IAppObject>& editor)
{
    return QX_LibGlobals::QX_DB() && (std::dynamic_pointer_cast<clsLoadComm>(editor) || std::dynamic_pointer_cast<clsEditCustomer>(editor));
}

// The sales load's first stage: its rows go into the load's work table, not into the database's own
// tables; the sales load says itself what it stored.
bool sheetStagesOnly(const std::shared_ptr<QX_IAppObject>& editor) { return bool(std::dynamic_pointer_cast<clsLoadCustChildren>(editor)); }

QList<int> g_sheetFailedRows;

}  // namespace

clsSheetLoad::clsSheetLoad() = default;
clsSheetLoad::~clsSheetLoad() = default;

void clsSheetLoad::openWorkbook(const QString& workbook)
{
    reader_ = office::XlsxReader::openFile(workbook);
    const int active = reader_->activeSheet();
    if (active < 0 || !reader_->isWorksheet(active)) {
        const QString note = reader_->activeSheetNote(workbook);
        rt::raise(18500, kSheetLoadSource,
                  QStringLiteral("Excel does not have any spreadsheets open") + (note.isEmpty() ? QString() : kSheetLoadCrLf + note));
    }
    sheet_ = reader_->openSheet(active);
    // Rows and columns count from the sheet's first cell, as the sheet's cells are addressed.
    const office::XlsxRange used = sheet_->usedRange();
    lastRow_ = used.isEmpty() ? 0 : used.lastRow;
    lastColumn_ = used.isEmpty() ? 0 : used.lastColumn;
}

bool clsSheetLoad::Load(const QString& workbook, const std::shared_ptr<QX_IAppObject>& editor, std::int32_t& rowsRead,
                        std::int32_t headingRow, std::int32_t& errorCount)
{
    QX_Import import;
    import.AppObj = editor;
    import.DoConvert = true;
    headingRow_ = std::max<std::int32_t>(1, headingRow);
    red_.clear();
    rowErrors_.clear();
    errorCopy_.clear();
    errorColumn_ = 0;
    errorColumnAdded_ = false;

    // Steps before the scan: any failure is reported around its text.
    QStringList headings;
    QStringList missing;
    try {
        openWorkbook(workbook);
        const QVector<rt::Variant> cells =
            lastColumn_ > 0 && headingRow_ <= lastRow_ ? sheet_->readRow(headingRow_, 1, lastColumn_) : QVector<rt::Variant>();
        for (int c = 1; c <= lastColumn_; ++c) {
            const QString text = c <= cells.size() ? sheetCellText(cells[c - 1]).toString() : QString();
            headings << text;
            if (text.trimmed().compare(kSheetErrTag, Qt::CaseInsensitive) == 0)
                errorColumn_ = c;
        }
        // The spreadsheet load expands no pseudo-columns.
        const int found = import.MapByName(headings, false);
        const auto members = editor ? editor->Fields() : nullptr;
        if (members && found < members->Count() && import.UnMappedFields) {
            for (int i = 1; i <= import.UnMappedFields->Count(); ++i) {
                const QX_DataMemberPtr m = import.UnMappedFields->item(i);
                if (m && m->Field() && m->Field()->Visible())
                    missing << m->Field()->Caption();
            }
        }
        if (errorColumn_ == 0) {
            if (lastColumn_ + 1 > kSheetMaxColumns)
                rt::raise(18677, kSheetLoadSource,
                          sheetAppTitle() + QStringLiteral(" was unable to determine where your data ends. Please delete blank "
                                                           "columns then try again."));
            errorColumn_ = lastColumn_ + 1;
            errorColumnAdded_ = true;
        }
    } catch (const rt::RuntimeError& e) {
        rt::raise(18200, kSheetLoadSource,
                  QStringLiteral("Error (") + e.description() + QStringLiteral(") occurred when talking to MS-Excel"));
    }

    if (!missing.isEmpty()) {
        const QString question = QStringLiteral("The following columns were expected but not found in the spreadsheet") +
                                 kSheetLoadCrLf + missing.join(QStringLiteral(", ")) + kSheetLoadCrLf +
                                 QStringLiteral("Would you like to proceed ?");
        if (sheetPlainBox(question, 1) == 2)
            return false;
    }

    errorCount = 0;
    g_sheetFailedRows.clear();
    const auto app = QX_LibGlobals::QX_Application();
    // The sale loader's last sale is made whole however the scan ends.
    const auto sales = std::dynamic_pointer_cast<clsLoadSaleItem>(editor);
    int stoppedAt = lastRow_ + 1;
    // The rows are written in timed batches, each one transaction that the rows' own nest in (a row
    // that fails is undone alone), so that the file is not flushed for every row; the batches written
    // before a stop or a failure stay. A failure to get the file for a batch ends the load: no row is
    // refused for a lock.
    dao::TimedBatch batch(QX_LibGlobals::QX_DB(), BatchMs);
    const bool batched = sheetWritesInBatches(editor);
    // The row being written, and the first row after those stored.
    int writing = headingRow_ + 1;
    int storedBefore = headingRow_ + 1;
    batch.setOnCommit([&] { storedBefore = writing; });
    const auto customers = std::dynamic_pointer_cast<clsEditCustomer>(editor);
    if (customers)
        customers->BeforeAsking = [&] { batch.Commit(); };
    const auto forgetBatch = qScopeGuard([&] {
        if (customers)
            customers->BeforeAsking = nullptr;
    });
    try {
        for (int r = headingRow_ + 1; r <= lastRow_; ++r) {
            writing = r;
            if ((r - headingRow_ - 1) % 10 == 0)
                sheetStatus(QString::number(r) + QStringLiteral(" rows read"), true);
            QVector<rt::Variant> cells;
            QList<int> refused;
            try {
                cells = sheet_->readRow(r, 1, lastColumn_, &refused);
                if (app)
                    app->CheckEvents();
            } catch (const rt::RuntimeError& e) {
                if (e.number() == rt::errCancelled) {
                    stoppedAt = r;
                    break;
                }
                throw;
            }

            // The end mark: "END OF FILE" in any cell, or a first cell that begins with character 26.
            bool end = false;
            QList<rt::Variant> values;
            values.reserve(cells.size());
            for (int c = 0; c < cells.size(); ++c) {
                // The error column's old texts count as cleared.
                const rt::Variant text = c + 1 == errorColumn_ ? rt::Variant() : sheetCellText(cells[c]);
                const QString s = text.isEmpty() ? QString() : text.toString();
                if (s.contains(QLatin1String("END OF FILE"), Qt::CaseInsensitive) || (c == 0 && s.startsWith(QChar(26))))
                    end = true;
                values << text;
            }
            if (end) {
                stoppedAt = r;
                break;
            }
            // A cell longer than a cell can hold was refused as it was read: nothing of the row is stored.
            if (!refused.isEmpty()) {
                ++errorCount;
                for (const int c : refused)
                    red_.insert(sheetCell(r, c));
                rowErrors_.insert(r, office::XlsxSheet::TooLongText(r, refused.front()));
                continue;
            }

            if (batched)
                batch.Row();
            std::exception_ptr failure;
            try {
                import.AddRecord(values);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!batch.Open())
                storedBefore = r + 1;  // written on its own (or failed): the rows up to it are done
            if (!failure) {
                batch.Written();
                rt::tryRun([&] {
                    const auto members = editor->Fields();
                    for (int j = 1; j <= import.ColMap.size(); ++j) {
                        const int index = import.ColMap[j - 1];
                        const QX_DataMemberPtr m = index > 0 && members ? members->item(index) : nullptr;
                        if (m && m->isError())
                            red_.insert(sheetCell(r, j));
                    }
                });
                continue;
            }
            int number = 0;
            const QString text = sheetFailureText(failure, &number);
            if (number == rt::errCancelled) {
                stoppedAt = r;
                break;
            }
            // A disk with no room left ends the load: no row after it could be written either.
            if (number == dao::errDiskFull)
                std::rethrow_exception(failure);
            ++errorCount;
            if (import.BadCol > 0)
                red_.insert(sheetCell(r, import.BadCol));
            rowErrors_.insert(r, text.trimmed().isEmpty() ? QStringLiteral("Err") : text);
        }
        writing = lastRow_ + 1;
        batch.Commit();
        if (sales)
            sales->Finish();
    } catch (const rt::RuntimeError& e) {
        // What the batches wrote whole stays; the user learns how much that is and where to go on.
        rt::tryRun([&] { batch.Commit(); });
        if (sales)
            rt::tryRun([&] { sales->Finish(); });
        const QString at = QX_Lib2::FormatString(QStringLiteral("The load stopped at row %s1 of the sheet"), {rt::Variant(QString::number(writing))});
        if (sales)
            LoadStop::Raise(e, at + QStringLiteral(": ") + sales->StoredText(), QX_Lib2::FormatString(QStringLiteral("the sheet")),
                            clsLoadSaleItem::FoundAgainText());
        if (sheetStagesOnly(editor))
            LoadStop::RaiseNothingStored(e, at + QX_Lib2::FormatString(QStringLiteral(", before anything was stored.")));
        LoadStop::Raise(e,
                        at + QX_Lib2::FormatString(QStringLiteral(": %s1 records were stored, those of the rows before row %s2 less any with "
                                                                  "errors; the rest were not."),
                                                   {rt::Variant(QString::number(batch.Stored())), rt::Variant(QString::number(storedBefore))}),
                        QX_Lib2::FormatString(QStringLiteral("the rows from row %s1"), {rt::Variant(QString::number(storedBefore))}));
    } catch (...) {
        rt::tryRun([&] { batch.Commit(); });
        if (sales)
            rt::tryRun([&] { sales->Finish(); });
        throw;
    }
    rowsRead = stoppedAt - headingRow_ - 1;
    g_sheetFailedRows = rowErrors_.keys();
    std::sort(g_sheetFailedRows.begin(), g_sheetFailedRows.end());

    if (!red_.isEmpty() || !rowErrors_.isEmpty()) {
        QString path;
        rt::tryRun([&] { path = ErrorCopyPath(workbook); });
        if (!path.isEmpty() && writeErrorCopy(path)) {
            errorCopy_ = path;
            if (errorColumnAdded_)
                sheetPlainBox(QStringLiteral("ErrTag column was not found and was appended as column #") +
                                  QString::number(errorColumn_) + kSheetLoadCrLf +
                                  QStringLiteral("You can use it after loading to filter records with errors."),
                              0);
        }
    }
    return true;
}

QList<int> clsSheetLoad::LastFailedRows() { return g_sheetFailedRows; }

int clsSheetLoad::BatchMs = dao::TimedBatch::kBatchMs;

QString clsSheetLoad::ErrorCopyPath(const QString& workbook)
{
    const QFileInfo info(workbook);
    QString folder = info.absolutePath();
    if (!QFileInfo(folder).isWritable())
        folder = Proc::UserWorkFolder();
    if (folder.isEmpty())
        return QString();
    const QString base = info.completeBaseName() + QStringLiteral(" - errors");
    QString path = QDir(folder).filePath(base + QStringLiteral(".xlsx"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").xlsx"));
    return path;
}

bool clsSheetLoad::writeErrorCopy(const QString& path)
{
    // Row by row, each row's red cells with it: the copy keeps no more than a row in memory.
    office::XlsxWriter copy;
    if (!copy.Open(path, office::XlsxWriter::Rows::InOrder))
        return false;
    std::vector<std::uint64_t> red(red_.cbegin(), red_.cend());
    std::sort(red.begin(), red.end());
    auto nextRed = red.cbegin();
    const auto fillRed = [&](int upToRow) {
        for (; nextRed != red.cend() && int(*nextRed >> 32) <= upToRow; ++nextRed)
            copy.SetFill(int(*nextRed >> 32), int(*nextRed & 0xFFFFFFFFu), kSheetRed);
    };
    bool ok = rt::tryRun([&] {
        for (int r = 1; r <= lastRow_; ++r) {
            // A refused cell (longer than a cell holds) stays blank in the copy, marked red.
            QList<int> refused;
            const QVector<rt::Variant> cells = sheet_->readRow(r, 1, lastColumn_, &refused);
            for (int c = 1; c <= cells.size(); ++c) {
                if (c == errorColumn_ && r > headingRow_)
                    continue;  // the old error texts are cleared
                const rt::Variant& v = cells[c - 1];
                if (v.isEmpty() || v.isNull()) {
                    continue;
                } else if (v.isDate()) {
                    const double serial = v.toDate().serial;
                    copy.Put(r, c, serial);
                    copy.LookAt(r, c).NumberFormat = sheetDateFormat(serial);
                } else if (v.isBool()) {
                    copy.Put(r, c, v.toBool());
                } else if (v.isNumber()) {
                    copy.Put(r, c, v.toDouble());
                } else {
                    copy.Put(r, c, sheetCellText(v).toString());
                }
            }
            if (r == headingRow_ && errorColumnAdded_)
                copy.Put(r, errorColumn_, kSheetErrTag);
            else if (r > headingRow_ && rowErrors_.contains(r))
                copy.Put(r, errorColumn_, rowErrors_.value(r));
            fillRed(r);
        }
    });
    fillRed(std::numeric_limits<int>::max());
    ok = copy.Close() && ok;
    if (!ok)
        QFile::remove(path);
    return ok;
}

}  // namespace Clientbook
