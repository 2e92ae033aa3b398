// Reading an import source to its end: a workbook of 200,000 rows of 10 columns (written by
// libxlsxwriter in constant-memory mode) through RS_Excel against the same rows as comma-separated
// text through RS_Files, in the same run, each in a fresh process; and the workbook source's peak
// memory at 20,000 and 200,000 rows, which must not grow with the rows.
// Counters: excel_s and files_s (the reads), excel_open_s (of excel_s, the opening with its check of
// the whole sheet), ratio (excel over files: at most 3), peak_MiB.
#include "BenchSmoke.h"
#include "BenchProcess.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "import/RS_Excel.h"
#include "import/RS_Files.h"
#include "platform/runtime/Collection.h"
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <xlsxwriter.h>

using namespace benchproc;

namespace {

const long kXlsxBenchRows = benchsmoke::rows(200000L);
const long kXlsxBenchSmallRows = benchsmoke::rows(20000L);
constexpr int kXlsxBenchColumns = 10;

// Seconds on a steady clock, which changes of the system time do not disturb. Only the difference
// of two readings has a meaning.
double xlsxBenchNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The cell of a row and column: texts and numbers in turn.
QByteArray xlsxBenchText(long row, int column) { return QByteArray("Customer ") + QByteArray::number(qlonglong(row)) + '-' + QByteArray::number(column); }
// Row 3, column 1 gives 3 * 10 + 1 + 0.5 = 31.5. The half keeps each number fractional yet exact
// in binary.
double xlsxBenchNumber(long row, int column) { return double(row) * 10 + column + 0.5; }

// The workbook and the text file of rows rows (and a heading row), written once per run.
QString xlsxBenchFile(long rows, const char* extension)
{
    // Row count and extension together name the file. One that already exists is returned as it
    // stands, so a change to the cell contents takes effect only once the old file is gone.
    const QString path = dataFolder() + QStringLiteral("/import_%1.%2").arg(rows).arg(QLatin1String(extension));
    if (QFileInfo::exists(path))
        return path;
    if (std::strcmp(extension, "xlsx") == 0) {
        lxw_workbook_options options = {};
        // In this mode libxlsxwriter holds just the current row and flushes it when a later one
        // begins. Cells must therefore be written row by row, as the loops below do; going column
        // by column would lose data.
        options.constant_memory = LXW_TRUE;
        const QByteArray file = QFile::encodeName(path);
        lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        for (int c = 0; c < kXlsxBenchColumns; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), QByteArray("Heading " + QByteArray::number(c + 1)).constData(), nullptr);
        // Row 0 holds the headings, so the data rows run from 1 to rows inclusive.
        for (long r = 1; r <= rows; ++r)
            for (int c = 0; c < kXlsxBenchColumns; ++c) {
                // Even columns hold text and odd ones numbers, five of each. The text branch below
                // uses the same test, which keeps both files equal in content.
                if (c % 2 == 0)
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), xlsxBenchText(r, c).constData(), nullptr);
                else
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), xlsxBenchNumber(r, c), nullptr);
            }
        // The workbook file is assembled here and wb is freed, so neither wb nor ws may be used
        // afterwards.
        workbook_close(wb);
    } else {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return path;
        QByteArray line;
        for (int c = 0; c < kXlsxBenchColumns; ++c)
            line += (c ? "," : "") + QByteArray("Heading ") + QByteArray::number(c + 1);
        f.write(line + "\r\n");
        for (long r = 1; r <= rows; ++r) {
            line.clear();
            for (int c = 0; c < kXlsxBenchColumns; ++c) {
                if (c)
                    line += ',';
                // Fifteen significant digits are ample: row 200,000, column 9 is 2000009.5, which
                // has eight. No value holds a comma or a quote, so none needs quoting.
                line += c % 2 == 0 ? xlsxBenchText(r, c) : QByteArray::number(xlsxBenchNumber(r, c), 'g', 15);
            }
            f.write(line + "\r\n");
        }
    }
    return path;
}

// The code-table look-up of the text source's separator answers the comma.
class XlsxBenchLookupRows : public DB_Object {
public:
    // Properties are found by name through this table. It is built on the first call and then
    // shared by all instances, which is possible because the getters keep no state.
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            // Never at the end, so the look-up finds a row to read.
            t.property<XlsxBenchLookupRows>(QStringLiteral("EOF"), [](XlsxBenchLookupRows&) { return rt::Variant(false); });
            t.property<XlsxBenchLookupRows>(QStringLiteral("Fields"), [](XlsxBenchLookupRows&) {
                auto fields = rt::Collection::create();
                // 44 is the character code of the comma, the separator that the csv branch writes.
                fields->Add(rt::Variant(44));
                return rt::Variant(fields);
            });
            return t;
        }();
        return &table;
    }
};
class XlsxBenchDatabase : public DB_IDatabase {
public:
    // Both arguments are ignored: whatever is asked, the answer is a fresh one-row result holding
    // the comma.
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>&, const QString&) override
    {
        return std::make_shared<XlsxBenchLookupRows>();
    }
};

// The condition of the look-up is not read by the database above; any text serves.
class XlsxBenchSql : public OP_IToString {
public:
    QString toString(const OP_ExpressionPtr&) override { return QStringLiteral("TxtDelimiter = 2"); }
};

// Forms one "name = value" option. The callers pass type 1 with true, 4 with a whole number and 10
// with text.
OP_OperationPtr xlsxBenchOption(const char* name, const rt::Variant& value, int type)
{
    return OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QLatin1String(name)), OP_Lib::OP_FormConstant(value, type));
}

// Reads every record of the source; prints the seconds and the peak memory.
int xlsxBenchChild(const char* mode, long rows, const char* file)
{
    // The child is a fresh process, so the globals have to be filled before OpenSource. The field,
    // the database and the SQL object together serve the separator look-up; they are set for both
    // modes, though the workbook's options name no separator.
    auto field = QX_Field::create();
    field->setName(QStringLiteral("TxtDelimiter"));
    field->setDataType(4);
    field->setCodeTable(rt::Variant("TxtDelimiter"));
    auto fields = QX_Fields::create();
    fields->Add(field, field->Name());
    QX_LibGlobals::setQX_Fields(fields);
    QX_LibGlobals::setDB_Database(std::make_shared<XlsxBenchDatabase>());
    QX_LibGlobals::setQX_GetSQLObj(std::make_shared<XlsxBenchSql>());

    std::shared_ptr<QX_IRecordSource> source;
    OP_ExpressionsPtr expr = OP_Expressions::create();
    // The two sources take differently shaped expressions. The workbook's options are added
    // directly under their names, whereas the text source gets a file specification first and then
    // one list holding its options.
    if (std::strcmp(mode, "xlsx") == 0) {
        expr->Add(xlsxBenchOption("firstRowHeadings", rt::Variant(true), 1), QStringLiteral("firstRowHeadings"));
        expr->Add(xlsxBenchOption("Workbook", rt::Variant(QString::fromLocal8Bit(file)), 10), QStringLiteral("Workbook"));
        source = Zant_Import::RS_Excel::create();
    } else {
        auto names = OP_Expressions::create();
        names->Add(OP_Constant::create(rt::Variant(QString::fromLocal8Bit(file))));
        auto spec = OP_FileSpec::create();
        spec->Initialise(names);
        auto fixed = OP_Expressions::create();
        fixed->Add(xlsxBenchOption("TxtDelimiter", rt::Variant(2), 4), QStringLiteral("TxtDelimiter"));
        fixed->Add(xlsxBenchOption("firstRowHeadings", rt::Variant(true), 1), QStringLiteral("firstRowHeadings"));
        fixed->Add(xlsxBenchOption("TxtQualifier", rt::Variant(QStringLiteral("\"")), 10), QStringLiteral("TxtQualifier"));
        expr->Add(spec);
        expr->Add(OP_Lib::OP_FormList(fixed));
        source = Zant_Import::RS_Files::create();
    }
    // The clock starts once the expression and the source object exist, so the figures cover
    // opening, headings and records only.
    const double t0 = xlsxBenchNow();
    source->OpenSource(expr);
    const double opened = xlsxBenchNow();
    const rt::CollectionPtr headings = source->GetHeadings();
    long records = 0;
    // A null record ends the reading. A record without exactly ten values stops the child with
    // code 3, before anything is printed.
    while (const rt::CollectionPtr r = source->GetRecord()) {
        if (r->Count() != kXlsxBenchColumns)
            return 3;
        ++records;
    }
    const double t1 = xlsxBenchNow();
    // The order is total seconds, peak MiB, opening seconds; xlsxBenchRun scans the three in the
    // same order, so both must change together.
    std::printf("%f %f %f\n", t1 - t0, peakMiB(), opened - t0);
    // Exit code 0 needs the full number of records as well as ten headings, so a source that drops
    // rows cannot pass as a fast one.
    return records == rows && headings && headings->Count() == kXlsxBenchColumns ? 0 : 1;
}

// The figures are to be used only when ok is true; after a failed run they may still be zero.
struct XlsxBenchResult {
    bool ok = false;
    double seconds = 0, peakMiB = 0;
    double openSeconds = 0;  // of the seconds, those OpenSource took
};

// The mode is also the file's extension. The file is made here in the parent, before the child
// starts, so writing it adds neither to the child's time nor to its peak memory.
XlsxBenchResult xlsxBenchRun(const char* mode, long rows)
{
    XlsxBenchResult r;
    const std::string file = xlsxBenchFile(rows, mode).toStdString();
    bool ok = false;
    const std::string out = runSelf(mode, rows, file, ok);
    // Success takes both a good result from runSelf and all three numbers in the output.
    r.ok = ok && std::sscanf(out.c_str(), "%lf %lf %lf", &r.seconds, &r.peakMiB, &r.openSeconds) == 3;
    return r;
}

void BM_ExcelOverFiles(benchmark::State& state)
{
    double excel = 0, files = 0, excelOpen = 0;
    for (auto _ : state) {
        const XlsxBenchResult f = xlsxBenchRun("csv", kXlsxBenchRows);
        const XlsxBenchResult e = xlsxBenchRun("xlsx", kXlsxBenchRows);
        if (!f.ok || !e.ok) {
            state.SkipWithError("a child failed");
            return;
        }
        files += f.seconds;
        excel += e.seconds;
        excelOpen += e.openSeconds;
        // Reports the time the child measured for the workbook, leaving out process start, file
        // creation and the csv run.
        state.SetIterationTime(e.seconds);
    }
    state.counters["excel_open_s"] = excelOpen / double(state.iterations());
    state.counters["excel_s"] = excel / double(state.iterations());
    state.counters["files_s"] = files / double(state.iterations());
    // The ratio of the summed times equals that of the averages: 6 s against 3 s over the
    // iterations gives 2.
    state.counters["ratio"] = excel / files;
}
BENCHMARK(BM_ExcelOverFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchsmoke::iterations(3));

void BM_ExcelPeak(benchmark::State& state)
{
    const long rows = state.range(0);
    // Each run is a new process, so the peak of the smaller row count cannot carry over into the
    // larger one.
    timeChildren(state, [rows] { return xlsxBenchRun("xlsx", rows); });
}
BENCHMARK(BM_ExcelPeak)->Arg(benchsmoke::rows(kXlsxBenchSmallRows))->Arg(benchsmoke::rows(kXlsxBenchRows))->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchsmoke::iterations(2));

}  // namespace

// xlsxBenchChild is handed over as the entry for child runs; its mode, rows and file match the
// arguments xlsxBenchRun gives to runSelf.
int main(int argc, char** argv) { return benchproc::mainWithChildren(argc, argv, xlsxBenchChild); }
