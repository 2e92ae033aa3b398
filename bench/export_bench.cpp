// The tab-delimited export of 100,000 customers: the command object's ExportData of the enquiry
// "get (Customer Details (Customer_Name, City, Region)) @()" into a file (extraction, record set,
// display texts through the converter, quoting, UTF-8 lines with CR LF), against a plain sqlite3 loop
// that prepares the same SELECT and writes the same rows as tab text through stdio, in the same run.
//
//   Export   one export, timed; counter ratio = its fastest run / the direct loop's fastest run, the
//            two alternating over the same iterations. Goal: ratio at most 3.
//   Direct   the sqlite3 loop alone.
//
// Both files are compared once before timing: they must hold the same lines.
//
// Measured on the shared 8-core machine (release build, load average 7 to 11): before, export 300-350
// ms against a loop of 45-60 ms, ratio 6.2 (7.2 earlier); the converter's display texts took about 73%
// of the export, most of it two hash look-ups per row in the 100,000 names of the key's code table.
// Now the converter reads whole-number codes from an array made when the table loads: export 130-210
// ms, ratio 2.6-3.2 (3.0 and above only with the machine's load average at 9 to 11). Of the export's
// own time: the record set's rows about 17%, the converter 22%,
// the yield per record 10%, the member values 8%, writing the lines about 10%.
// Now the export yields to events every 32 records and scans each cell once for characters that need
// quotes: ratio 2.2 to 2.9 (one run of 3.2 among ten; single runs vary by a third on this machine, so
// both sides take their fastest of several).
//
// "To Excel" of a list of 100,000 and 1,000,000 rows (text, whole numbers, amounts with a format,
// dates), each in a fresh copy of this program (--child): the list is filled from a database file, then
// either the list's TableToExcel writes its workbook, or libxlsxwriter's own constant-memory loop
// writes the same cells (the title, the captions, every row's values, numbers and dates with their
// formats) from the same record set. Both hold the same list, so the difference is the writing.
//
//   ToExcel/N     the list's export, timed; peak_MiB the child's peak resident memory (its own VmHWM),
//                 list_MiB its resident memory once the list was full, export_MiB the difference (what
//                 the writing added). loop_* the same for the libxlsxwriter loop. ratio = peak_MiB /
//                 loop_peak_MiB. Goal: ratio at most 1.5 at each size, and export_MiB no larger at 1M
//                 rows than at 100k (memory that follows the rows kept, not the rows written).
//   LoopToExcel/N the libxlsxwriter loop alone, timed.
#include "BenchMain.h"
#include "BenchSmoke.h"
#include "contacts/app/clsOperations.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsSession.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/Locale.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include "BenchSession.h"
#include "BenchProcess.h"
#include "BenchListSource.h"
#include "BenchTableFile.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListExchange.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Recordset.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

const int kExportRows = benchsmoke::rows(100000);
const char* const kExportEnquiry = "get (Customer Details (Customer_Name, City, Region)) @()";


struct ExportSetup {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<clsSession> session;
    std::shared_ptr<dao::Database> profile;
    std::shared_ptr<Clientbook::clsOperations> ops;
    sqlite3* direct = nullptr;
    bool ok = false;
};

// The demonstration database with kExportRows generated customers, some with a tab or a quote.
bool exportGenerate(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db, "PRAGMA foreign_keys=OFF; BEGIN; DELETE FROM Customer;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO Customer (Customer, Customer_Name, City, Region) VALUES (?, ?, ?, ?)", -1,
                                  &insert, nullptr) == SQLITE_OK;
    const char* towns[] = {"Thornwick", "Ashby", "Penmere", "Calford", "Dunholt", "Elmstead", "Fenmoor", "Gulham"};
    for (int i = 1; ok && i <= kExportRows; ++i) {
        const std::string name = "Customer " + std::to_string(i) + (i % 97 == 0 ? " \"The\" Best" : "");
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, towns[i % 8], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, i % 5 == 0 ? "" : "North", -1, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

ExportSetup& exportSetup()
{
    static ExportSetup s = [] {
        ExportSetup t;
        t.path = t.dir.filePath(QStringLiteral("customers.mdb"));
        if (!QFile::copy(QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb"), t.path) || !exportGenerate(t.path))
            return t;
        QFile(t.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        benchsession::Session opened;
        if (!benchsession::open(t.path, t.dir.path(), {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so")}, opened))
            return t;
        t.profile = opened.profile;
        t.session = opened.session;
        t.ops = Clientbook::clsOperations::create();
        if (sqlite3_open_v2(t.path.toUtf8().constData(), &t.direct, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return t;
        t.ok = QX_LibGlobals::QX_Fields() && QX_LibGlobals::QX_Convert();
        return t;
    }();
    return s;
}

void exportFramework(ExportSetup& s, const QString& file)
{
    const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QString::fromLatin1(kExportEnquiry)));
    const OP_ExpressionsPtr E =
        OP_Lib::OP_GetParameters(QStringLiteral("ExportSales"), QStringLiteral("(), (\"") + file + QStringLiteral("\")"));
    s.ops->ExportData(desc, OP_Expressions::create(), E->item(2));
}

// The same rows as the export writes them: the key shown as the name, quotes around a cell with a
// control character (a tab, a line end) or a double quote, inner quotes doubled, CR LF after every line.
void exportDirect(ExportSetup& s, const std::string& file)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return;
    std::fputs("Customer\tName\tCity\tRegion\r\n", out);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s.direct, "SELECT Customer_Name, City, Region FROM Customer ORDER BY Customer", -1, &st, nullptr);
    auto cell = [&](int c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        const std::string text = t ? reinterpret_cast<const char*>(t) : "";
        const bool quoted = std::any_of(text.begin(), text.end(), [](char ch) { return ch == '"' || (ch >= 0 && ch < 32); });
        if (!quoted) {
            std::fputs(text.c_str(), out);
            return;
        }
        std::string q = "\"";
        for (char ch : text)
            q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        std::fputs((q + "\"").c_str(), out);
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        cell(0);
        std::fputc('\t', out);
        cell(0);
        std::fputc('\t', out);
        cell(1);
        std::fputc('\t', out);
        cell(2);
        std::fputs("\r\n", out);
    }
    sqlite3_finalize(st);
    std::fclose(out);
}

QByteArray exportBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BM_Export(benchmark::State& state)
{
    ExportSetup& s = exportSetup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    const QString mine = s.dir.filePath(QStringLiteral("export.txt"));
    const QString theirs = s.dir.filePath(QStringLiteral("direct.txt"));
    exportFramework(s, mine);
    exportDirect(s, theirs.toStdString());
    if (exportBytes(mine) != exportBytes(theirs)) {
        state.SkipWithError("the export and the direct loop wrote different files");
        return;
    }
    // The fastest run of each side: the shared machine's noise moves single runs by a third.
    double framework = 1e9, direct = 1e9;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = clock::now();
        exportFramework(s, mine);
        const auto t1 = clock::now();
        state.PauseTiming();
        const auto t2 = clock::now();
        exportDirect(s, theirs.toStdString());
        const auto t3 = clock::now();
        state.ResumeTiming();
        framework = std::min(framework, std::chrono::duration<double>(t1 - t0).count());
        direct = std::min(direct, std::chrono::duration<double>(t3 - t2).count());
    }
    state.counters["ratio"] = direct > 0 && direct < 1e9 ? framework / direct : 0;
    state.counters["rows"] = kExportRows;
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(7));

void BM_Direct(benchmark::State& state)
{
    ExportSetup& s = exportSetup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    const std::string file = s.dir.filePath(QStringLiteral("direct.txt")).toStdString();
    for (auto _ : state)
        exportDirect(s, file);
}
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(5));

// ---- "To Excel" of a long list, each in a fresh process ------------------------------------------------

const QStringList kSheetColumns{"Region", "City", "Customer", "Qty", "Amount", "Since"};
const char* const kSheetSelect = "SELECT Region, City, Customer, Qty, Amount, Since FROM Sale ORDER BY Region, City, Customer";

// The database file of n sales, made once per size.
QString sheetFile(long n)
{
    const QString p = benchproc::dataFolder() + QStringLiteral("/sheet_%1.db").arg(n);
    if (QFileInfo::exists(p))
        return p;
    benchfile::make(p, QStringLiteral("Sale"),
                    {{"Region", dao::dbText, 30},
                     {"City", dao::dbText, 30},
                     {"Customer", dao::dbText, 50},
                     {"Qty", dao::dbLong, 0},
                     {"Amount", dao::dbDouble, 0},
                     {"Since", dao::dbDate, 0}},
                    n, [n](sqlite3_stmt* ins, long i) {
                        char region[32], city[32], customer[48], since[32];
                        std::snprintf(region, sizeof region, "Region %ld", i * 4 / n);
                        std::snprintf(city, sizeof city, "City %ld", i * 40 / n);
                        std::snprintf(customer, sizeof customer, "Customer number %ld", i);
                        std::snprintf(since, sizeof since, "20%02ld-%02ld-%02ld 00:00:00", 10 + i % 14, 1 + i % 12, 1 + i % 28);
                        sqlite3_bind_text(ins, 1, region, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_text(ins, 2, city, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_text(ins, 3, customer, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_int(ins, 4, int(i % 50));
                        sqlite3_bind_double(ins, 5, double(i % 1000) * 1.25);
                        sqlite3_bind_text(ins, 6, since, -1, SQLITE_TRANSIENT);
                    });
    return p;
}

// libxlsxwriter's constant-memory loop: the cells TableToExcel writes (its presentation layout: the
// title in A1, the captions in row 2, the rows from row 3; numbers and dates in their formats, texts
// as texts), read from the same record set.
void sheetLoop(const std::shared_ptr<QX_IRecordset>& rs, const QString& path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    options.tmpdir = const_cast<char*>(folder.constData());
    lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.00");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    worksheet_write_string(sheet, 0, 0, "Sales", nullptr);
    for (int c = 0; c < kSheetColumns.size(); ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c), kSheetColumns[c].toUtf8().constData(), nullptr);
    lxw_row_t row = 2;
    const auto members = rs->Fields();
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext(), ++row) {
        for (int c = 0; c < kSheetColumns.size(); ++c) {
            const rt::Variant v = members->item(c + 1)->Value();
            if (v.isDate())
                worksheet_write_number(sheet, row, lxw_col_t(c), v.toDate().serial, date);
            else if (v.isNumber())
                worksheet_write_number(sheet, row, lxw_col_t(c), v.toDouble(), c == 4 ? amount : nullptr);
            else if (!v.isNull() && !v.isEmpty())
                worksheet_write_string(sheet, row, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    workbook_close(book);
}

// One child: the list of n rows filled, then written ("excel": TableToExcel; "loop": the libxlsxwriter
// loop). Prints its seconds of writing, its resident memory with the list full, its peak and the
// workbook's size.
int sheetChild(const char* mode, long n, const char* path)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "export_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    benchlist::dictionary({{"Region", 10}, {"City", 10}, {"Customer", 10}, {"Qty", 4}, {"Amount", 7, "#,##0.00"}, {"Since", 8}});
    auto db = dao::DBEngine::instance().OpenDatabase(QString::fromUtf8(path));
    auto grid = FakeSSDBGrid::create();
    grid->setViewSize(9000, 6000);
    auto list = KGUI_ListEdit::create();
    list->Initialise(grid);
    list->setRecordSetOpener(benchlist::opener(db, kSheetColumns, kSheetSelect));
    list->Show(std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription(QStringLiteral("get (Region, City, Customer, Qty, Amount, Since)"))));
    list->CompleteFill();
    const double full = benchproc::statusMiB("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    QString written;
    if (std::strcmp(mode, "excel") == 0) {
        written = KGUI_ListExchange::TableToExcel(*list, QStringLiteral("Sales"));
    } else {
        written = QFileInfo(QString::fromUtf8(path)).absolutePath() + QStringLiteral("/loop_%1.xlsx").arg(n);
        sheetLoop(list->DataRs, written);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const qint64 bytes = QFileInfo(written).size();
    QFile::remove(written);
    std::printf("%.9f %.3f %.3f %lld\n", std::chrono::duration<double>(t1 - t0).count(), full, benchproc::peakMiB(), bytes);
    std::fflush(stdout);
    // The process ends here: tearing a million rows down is not part of the figure.
    std::_Exit(list->RecordCount() >= n && bytes > 0 ? 0 : 1);
}

struct SheetResult {
    double seconds = 0, fullMiB = 0, peakMiB = 0;
    long long bytes = 0;
    bool ok = false;
};

SheetResult sheetRun(const char* mode, long n)
{
    SheetResult r;
    const std::string out = benchproc::runSelf(mode, n, sheetFile(n).toStdString(), r.ok);
    r.ok = r.ok && std::sscanf(out.c_str(), "%lf %lf %lf %lld", &r.seconds, &r.fullMiB, &r.peakMiB, &r.bytes) == 4;
    return r;
}

void sheetSizes(benchmark::internal::Benchmark* b)
{
    if (benchsmoke::on()) {
        b->Arg(200);
        return;
    }
    b->Arg(100000)->Arg(1000000);
}

void BM_ToExcel(benchmark::State& state)
{
    const long n = state.range(0);
    SheetResult ours, loop;
    for (auto _ : state) {
        ours = sheetRun("excel", n);
        loop = sheetRun("loop", n);
        if (!ours.ok || !loop.ok) {
            state.SkipWithError("a child failed");
            return;
        }
        state.SetIterationTime(ours.seconds);
    }
    state.counters["peak_MiB"] = ours.peakMiB;
    state.counters["list_MiB"] = ours.fullMiB;
    state.counters["export_MiB"] = ours.peakMiB - ours.fullMiB;
    state.counters["loop_peak_MiB"] = loop.peakMiB;
    state.counters["loop_MiB"] = loop.peakMiB - loop.fullMiB;
    state.counters["ratio"] = loop.peakMiB > 0 ? ours.peakMiB / loop.peakMiB : 0;
    state.counters["loop_s"] = loop.seconds;
    state.counters["xlsx_MB"] = double(ours.bytes) / 1e6;
}
BENCHMARK(BM_ToExcel)->Apply(sheetSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return sheetChild(argv[2], std::atol(argv[3]), argv[4]);
    benchproc::setSelfPath(argv[0]);
    benchmain::runInQtApplication(argc, argv, [] {
        // The session and the direct connection end while the application still runs.
        ExportSetup& s = exportSetup();
        if (s.session)
            s.session->CloseSession();
        if (s.profile)
            s.profile->Close();
        sqlite3_close(s.direct);
        s.direct = nullptr;
    });
}
