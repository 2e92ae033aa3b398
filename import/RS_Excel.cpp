/*
 * Reads the active worksheet of a workbook file row by row and gives each row as a collection of
 * values. OpenSource must come first: it settles the path, opens reader and sheet, and sets the
 * row and column limits that GetRecord works within. GetHeadings belongs directly after it, since
 * it takes its row through GetRecord and shares the position nextRow_. Failures while opening are
 * raised again under this library's own error numbers, with the file's path in the text where it
 * helps the user.
 */
#include "import/RS_Excel.h"

#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "common/Proc.h"
#include "import/modGeneral.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace Zant_Import {

namespace {

// The errors of this source carry the library's name as their source, as the text source's do.
const QString kExcelErrorSource = QStringLiteral("Zant_Import");

// The tracer of OpenSource, let go when OpenSource ends, also with an error.
std::shared_ptr<QX_ITracer> rsExcelTracer()
{
    // The tracer is optional: without an application object, or when the created object is no
    // QX_ITracer, the result is null and rsExcelAction does nothing.
    auto app = QX_LibGlobals::QX_Application();
    if (!app)
        return nullptr;
    const rt::CollectionPtr args = Proc::ArrayToCollection(
        {rt::Variant(QStringLiteral("Zant_Import.RS_Excel")), rt::Variant(QStringLiteral("OpenSource")), rt::Variant(QString())});
    return std::dynamic_pointer_cast<QX_ITracer>(app->CreateObject(QStringLiteral("QX_ITracer"), args));
}

void rsExcelAction(const std::shared_ptr<QX_ITracer>& tracer, const char* text)
{
    if (tracer)
        tracer->setAction(QString::fromUtf8(text));
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares XlsxReader
// and XlsxSheet, and a unique_ptr needs the complete type to delete its object.
RS_Excel::RS_Excel() = default;
RS_Excel::~RS_Excel() = default;

QString RS_Excel::workbookPath(OP_ExpressionsPtr& expr)
{
    const rt::Variant given = OP_Lib::OP_GetSoleValueFromFixed(expr ? expr->item("Workbook") : nullptr);
    // An option that is present but Empty, Null or an empty text counts as not given and leads to
    // the file dialog.
    if (!given.isEmpty() && !given.isNull() && !given.toString().isEmpty())
        return given.toString();
    rt::FileDialogRequest request;
    request.title = QStringLiteral("Open workbook");
    request.filter = QStringLiteral("Excel workbooks (*.xlsx)|*.xlsx");
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    if (chosen.isEmpty() || chosen.front().isEmpty())
        rt::raise(rt::errDialogCancel, kExcelErrorSource, QStringLiteral("Cancel was selected."));
    const QString path = chosen.front();
    // expr is the caller's own reference, so a list created here reaches the caller together with
    // the chosen path.
    if (!expr)
        expr = OP_Expressions::create();
    // The key may still be there with a blank value, so the old entry goes before the new one is
    // added under the same key.
    expr->Remove(QStringLiteral("Workbook"));
    expr->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("Workbook")),
                                       OP_Lib::OP_FormConstant(rt::Variant(path), 10)),
              QStringLiteral("Workbook"));
    return path;
}

void RS_Excel::OpenSource(OP_ExpressionsPtr& expr)
{
    const std::shared_ptr<QX_ITracer> tracer = rsExcelTracer();

    rsExcelAction(tracer, "Retrieving options");
    // The option decides on each opening; a value set earlier through setFirstRowHeadings does not
    // survive this call.
    firstRowHeadings_ = false;
    const rt::Variant flag = OP_Lib::OP_GetSoleValueFromFixed(expr ? expr->item("firstRowHeadings") : nullptr);
    firstRowHeadings_ = rt::valuesEqual(flag, rt::Variant(true));

    rsExcelAction(tracer, "Launching Excel");
    const QString path = workbookPath(expr);
    // The old workbook is released only after the path is settled, so cancelling the dialog leaves
    // it open. If the new file then cannot be opened, sheet_ is null and GetRecord gives nothing
    // instead of rows from the earlier workbook.
    reader_.reset();
    sheet_.reset();
    try {
        reader_ = office::XlsxReader::openFile(path);
    } catch (const rt::RuntimeError& e) {
        if (e.number() == rt::errFileNotFound)
            rt::raise(18701, kExcelErrorSource, QStringLiteral("File ") + path + QStringLiteral(" not found"));
        rt::raise(17300, kExcelErrorSource,
                  QStringLiteral("The file %1 is not a readable Excel workbook.").arg(path) + QStringLiteral("\r\n") + e.description());
    }

    rsExcelAction(tracer, "Requesting Active sheet");
    const int active = reader_->activeSheet();
    // The test for a negative index comes first, so that isWorksheet is asked only about an index
    // the reader gave for a sheet.
    if (active < 0 || !reader_->isWorksheet(active)) {
        const QString note = reader_->activeSheetNote(path);
        rt::raise(17500, kExcelErrorSource,
                  QStringLiteral("Excel does not have any spreadsheets open") + (note.isEmpty() ? QString() : QStringLiteral("\r\n") + note));
    }
    try {
        sheet_ = reader_->openSheet(active);
    } catch (const rt::RuntimeError& e) {
        rt::raise(17300, kExcelErrorSource,
                  QStringLiteral("The file %1 is not a readable Excel workbook.").arg(path) + QStringLiteral("\r\n") + e.description());
    }

    rsExcelAction(tracer, "Requesting Number of rows");
    const office::XlsxRange used = sheet_->usedRange();
    rsExcelAction(tracer, "Requesting Number of columns");
    if (used.rowCount() < 1 || used.columnCount() < 1)
        rt::raise(17600, kExcelErrorSource, QStringLiteral("The active sheet does not contain any data"));
    // Records are the sheet's rows from row 1, each from column 1, whatever row and column the used
    // range starts in; they run to the range's last row and column, so that none of it is left out.
    rowCount_ = used.lastRow;
    // For a used range of C3:E10 the limits are row 10 and column 5: ten records of five values,
    // the first two from the rows above the range, and each beginning with the cells of columns A
    // and B.
    columnCount_ = used.lastColumn;
    nextRow_ = 1;
}

rt::CollectionPtr RS_Excel::GetRecord()
{
    if (!sheet_ || nextRow_ > rowCount_)
        return nullptr;
    // Status is reported on rows 1, 42, 83 and so on, which keeps the cost of reporting low on
    // long sheets.
    if (nextRow_ % 41 == 1)
        if (auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QStringLiteral("Processing line ") + QString::number(nextRow_), true);
    QList<int> refused;
    QVector<rt::Variant> values = sheet_->readRow(nextRow_, 1, columnCount_, &refused);
    // A cell longer than a cell can hold was not read: the row is refused, and the next call goes on
    // with the row after it.
    if (!refused.isEmpty())
        rt::raise(office::errXlsxCellTooLong, kExcelErrorSource, office::XlsxSheet::TooLongText(nextRow_++, refused.front()));
    auto record = rt::Collection::create();
    record->reserve(int(values.size()));
    for (rt::Variant& v : values)
        record->Append(std::move(v));
    // The position moves on only after the row has been read, so an error raised by readRow itself
    // leaves nextRow_ on the same row.
    ++nextRow_;
    return record;
}

rt::CollectionPtr RS_Excel::GetHeadings()
{
    // At the end of the rows first is null, and BuildHeadings then returns an empty collection;
    // unlike RS_Files, this source raises no error for it.
    const rt::CollectionPtr first = GetRecord();
    const rt::CollectionPtr headings = modGeneral::BuildHeadings(first, firstRowHeadings_);
    // Without a heading row, row 1 is data and must be given again, so nextRow_ goes from 2 back
    // to 1. With one it stays at 2, and the first GetRecord gives the row below the headings.
    if (!firstRowHeadings_)
        nextRow_ = 1;
    return headings;
}

const rt::MemberTable* RS_Excel::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using E = RS_Excel;
        t.property<E>(
            QStringLiteral("firstRowHeadings"), [](E& s) { return rt::Variant(s.firstRowHeadings()); },
            [](E& s, const rt::Variant& v) { s.setFirstRowHeadings(v.toBool()); });
        t.property<E>(
            QStringLiteral("ErrTagCol"), [](E& s) { return rt::Variant(s.ErrTagCol()); },
            [](E& s, const rt::Variant& v) { s.setErrTagCol(v.toLong()); });
        t.method<E>("OpenSource", [](E& s, rt::Args& a) {
            OP_ExpressionsPtr expr = a.value(0).isObject() ? a.value(0).as<OP_Expressions>() : nullptr;
            s.OpenSource(expr);
            // OpenSource may have created the options list to hold the chosen path, so the pointer
            // is written back for the late-bound caller; a call without arguments has no place to
            // put it.
            if (!a.isEmpty())
                a[0] = rt::Variant(expr);
            return rt::Variant();
        });
        t.method<E>("GetHeadings", [](E& s, rt::Args&) { return rt::Variant(s.GetHeadings()); });
        t.method<E>("GetRecord", [](E& s, rt::Args&) {
            const rt::CollectionPtr record = s.GetRecord();
            return record ? rt::Variant(record) : rt::Variant::nothing();
        });
        return t;
    }();
    return &table;
}

}  // namespace Zant_Import
