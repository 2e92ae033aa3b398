// Customers loaded from a workbook file through modLoad::ReadFromExcel and the customer editor with the
// check for stored records on (the identifying fields, name and postcode, looked up per row): a sheet
// of 1,000 rows and one of 10,000 rows, both in each iteration, each in a transaction rolled back
// afterwards, untimed. The sheets are written once with libxlsxwriter. The baseline, in the same run:
// the mapped copy of the import command object (the same customers staged from a delimited file
// through a field map, untimed, then copied into new customers through the customer loader).
//
//   LoadSheet  counters: small_s and large_s, the seconds of each load; ratio = large_s / small_s.
//              Goal recorded: ratio at most 12 (the sheet is read once, forward; lookups use indexes).
//              copy_ms_row_small and copy_ms_row_large, the mapped copy's milliseconds a row;
//              row_ratio_small and row_ratio_large = the load's time a row / the copy's. Goal:
//              row_ratio_large at most 3.
//
// Measured on the shared 8-core machine (release build): 1,000 rows 1.49 s, 10,000 rows 14.5 s,
// ratio 9.8; about 1.45 ms a row. A profile (the machine's load average near 20, so only the ratios
// of one run compare): three quarters of the load were the customer editor's address completion,
// about a dozen completion enquiries a row (each extracted, planned, prepared and run afresh), 12% the
// storage's write, 5% the status line. With the completion answers kept through the load (dropped
// for a field when a written row gives it a value), the two builds run one after the other (load
// average 14): before 2.47 s and 22.5 s, row_ratio_small 35.6, row_ratio_large 32.2; after 1.79 s
// and 15.3 s, row_ratio_small 20.6, row_ratio_large 30.5. Still 70% of the load was completion
// enquiries: the completion of a field each row writes (the city from the postcode) was asked afresh on
// every row, and so were those of the fields a row leaves blank (a blank is an empty text, which was
// taken as a value). With a written row's values added to the kept answers whose conditions the row
// meets, the two builds one after the other (load average 4): before 0.80 s and 8.39 s,
// row_ratio_small 34.3, row_ratio_large 41.5; after 0.92 s and 2.67 s, row_ratio_small 36.3,
// row_ratio_large 10.7 (10.7 to 13.5 in later runs on a busier machine). Each distinct postcode is now
// asked about once (five enquiries); the 1,000-row sheet has 873 postcodes, so nearly all its rows are
// first asks, and its ratio is unchanged. A profile of what is left: completion 58% (the enquiries'
// extraction 39%, of which the query rules' choice 10% and the statement's preparation 8%; the
// drop-down enquiries' rebuilding 11%), the write 20% (the duplicate look-up 11%, the insert 10%).
// Keeping the parsed enquiry descriptions through the load, copied per row, measured no gain.
// The completions and the look-up of stored records now bind their values to statements the editor
// keeps per field and set of given fields (planned once with stand-in texts), a load's editor builds
// no drop-downs, and a kept answer that found nothing answers the asks with more conditions. Six runs
// of each build (load average 4 to 10): before 10,000 rows 3.8 to 6.8 s, row_ratio_large 12.2 to 14.4,
// 1,000 rows 1.5 to 2.8 s, row_ratio_small 32 to 54; after 10,000 rows 0.53 to 0.96 s,
// row_ratio_large 2.2 to 2.6, 1,000 rows 0.075 to 0.15 s, row_ratio_small 2.6 to 4.1 (most runs 2.6
// to 3.3; the copy of 1,000 rows takes 25 to 45 ms, so the machine's noise moves this ratio most).
// What is left: the storage's write (the same as the mapped copy's) half of the load, completion a
// quarter (a quarter of that the statements' own runs); a 1,000-row load's fixed part is the
// workbook's opening (3 to 5 ms) and the first statements of each field (about 2 ms).
#include "BenchMain.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/modSale.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/modLoad.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include "BenchMappedLoad.h"
#include "BenchSession.h"
#include "BenchSmoke.h"
#include "contacts/records/ImpExpLoad.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <xlsxwriter.h>

namespace {

const int kLoadSheetSmall = benchsmoke::size(1000, 10);
const int kLoadSheetLarge = benchsmoke::size(10000, 20);

struct LoadSheetSetup {
    QTemporaryDir dir;
    QString small, large;
    QString smallCsv, largeCsv;
    std::shared_ptr<clsSession> session;
    std::shared_ptr<dao::Database> profile;
    std::shared_ptr<rt::FakeFileDialog> dialog = std::make_shared<rt::FakeFileDialog>();
    bool ok = false;
};

bool loadSheetWrite(const QString& path, int rows, const char* tag)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    const char* headings[] = {"Name", "Postcode", "City", "Created", "E-mail"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headings[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        const QByteArray name = QStringLiteral("%1 Sheet Customer %2").arg(QLatin1String(tag)).arg(r).toUtf8();
        const QByteArray post = QStringLiteral("SC%1 %2AB").arg(r % 97).arg(r % 9).toUtf8();
        const QByteArray mail = QStringLiteral("c%1@example.org").arg(r).toUtf8();
        worksheet_write_string(ws, lxw_row_t(r), 0, name.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, post.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 2, r % 2 ? "Leeds" : "York", nullptr);
        lxw_datetime when = {2024, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(ws, lxw_row_t(r), 3, &when, date);
        worksheet_write_string(ws, lxw_row_t(r), 4, mail.constData(), nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The same customers as a delimited file for the mapped load, named "Mapped Customer n".
bool mappedWrite(const QString& path, int rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray out = "Name,Postcode,City,E-mail\r\n";
    for (int r = 1; r <= rows; ++r)
        out += QStringLiteral("Mapped Customer %1,SC%2 %3AB,%4,c%1@example.org\r\n")
                   .arg(r)
                   .arg(r % 97)
                   .arg(r % 9)
                   .arg(QLatin1String(r % 2 ? "Leeds" : "York"))
                   .toUtf8();
    return f.write(out) == out.size();
}

LoadSheetSetup& loadSheetSetup()
{
    static LoadSheetSetup s = [] {
        LoadSheetSetup t;
        const QString path = t.dir.filePath(QStringLiteral("demo.mdb"));
        if (!QFile::copy(QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb"), path))
            return t;
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        t.small = t.dir.filePath(QStringLiteral("small.xlsx"));
        t.large = t.dir.filePath(QStringLiteral("large.xlsx"));
        if (!loadSheetWrite(t.small, kLoadSheetSmall, "Small") || !loadSheetWrite(t.large, kLoadSheetLarge, "Large"))
            return t;
        t.smallCsv = t.dir.filePath(QStringLiteral("small.csv"));
        t.largeCsv = t.dir.filePath(QStringLiteral("large.csv"));
        if (!mappedWrite(t.smallCsv, kLoadSheetSmall) || !mappedWrite(t.largeCsv, kLoadSheetLarge))
            return t;
        benchsession::Session opened;
        if (!benchsession::open(path, t.dir.path(),
                                {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so"),
                                 QStringLiteral("libZant_Import.so")},
                                opened))
            return t;
        const auto db = QX_LibGlobals::QX_DB();
        const char* map[][2] = {{"Customer_Name", "Name"}, {"CPostCode", "Postcode"}, {"City", "City"}, {"email", "E-mail"}};
        for (const auto& r : map)
            db->Execute(QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField) VALUES ('Bench', 'Customer', ?, ?)"),
                        dao::Params{rt::Variant(QLatin1String(r[0])), rt::Variant(QLatin1String(r[1]))});
        t.profile = opened.profile;
        t.session = opened.session;
        Clientbook::modGlobals::Main();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), OP_Pair::create(QStringLiteral("userId"), QStringLiteral("joe")));
        Clientbook::modSale::InitApplication();
        rt::HostServices::setFileDialog(t.dialog);
        rt::HostServices::setMessageBox(std::make_shared<rt::FakeMessageBox>());
        t.ok = true;
        return t;
    }();
    return s;
}

// One load of the workbook in a transaction; the seconds it took, or -1 when not every row went in.
double loadSheetOnce(LoadSheetSetup& s, const QString& path, int rows)
{
    const auto db = QX_LibGlobals::QX_DB();
    db->BeginTrans();
    auto editor = Clientbook::clsEditCustomer::create();
    editor->entName = QStringLiteral("Customer");
    editor->BulkOperation = true;
    editor->TreatDuplicates = 3;
    editor->Bind(nullptr, nullptr,
                 std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals::DB_Database()->OpenRecordSet(
                     Clientbook::RecordValues::dbObject(QStringLiteral("Customer")), QStringLiteral("QX_RecordSet"))));
    s.dialog->answers.enqueue(QStringList{path});
    std::int32_t read = 0, errors = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ran = Clientbook::modLoad::ReadFromExcel(editor, read, 1, errors);
    const auto t1 = std::chrono::steady_clock::now();
    db->Rollback();
    if (!ran || read != rows || errors != 0)
        return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

// The mapped copy of the file's customers (staged untimed); its seconds, or -1 when not every row went
// in. The customers are removed again.
double mappedCopyOnce(const QString& csv, int rows)
{
    Clientbook::ImpExpLoad load(QStringLiteral("Bench"));
    auto source = benchmapped::source(csv);
    load.ReadMap();
    load.Prepare(benchmapped::texts(source->GetHeadings()));
    load.Stage(*source);
    if (load.Records() != rows || load.Failures() != 0)
        return -1;
    const auto t0 = std::chrono::steady_clock::now();
    const long copied = load.Copy();
    const auto t1 = std::chrono::steady_clock::now();
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM Customer WHERE Customer_Name LIKE 'Mapped Customer *'"));
    return copied == rows ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

void BM_LoadSheet(benchmark::State& state)
{
    LoadSheetSetup& s = loadSheetSetup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    double small = 0, large = 0, copySmall = 0, copyLarge = 0;
    for (auto _ : state) {
        const double a = loadSheetOnce(s, s.small, kLoadSheetSmall);
        const double b = loadSheetOnce(s, s.large, kLoadSheetLarge);
        if (a < 0 || b < 0) {
            state.SkipWithError("a row was not loaded");
            return;
        }
        const double c = mappedCopyOnce(s.smallCsv, kLoadSheetSmall);
        const double d = mappedCopyOnce(s.largeCsv, kLoadSheetLarge);
        if (c < 0 || d < 0) {
            state.SkipWithError("a row was not copied");
            return;
        }
        small += a;
        large += b;
        copySmall += c;
        copyLarge += d;
    }
    const double n = double(state.iterations());
    state.counters["small_s"] = small / n;
    state.counters["large_s"] = large / n;
    state.counters["ratio"] = small > 0 ? large / small : 0;
    state.counters["copy_ms_row_small"] = 1000 * copySmall / n / kLoadSheetSmall;
    state.counters["copy_ms_row_large"] = 1000 * copyLarge / n / kLoadSheetLarge;
    state.counters["row_ratio_small"] = copySmall > 0 ? small / copySmall : 0;
    state.counters["row_ratio_large"] = copyLarge > 0 ? large / copyLarge : 0;
}
BENCHMARK(BM_LoadSheet)->Unit(benchmark::kSecond)->Iterations(benchsmoke::iterations(2));

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv, [] {
        LoadSheetSetup& s = loadSheetSetup();
        if (s.session)
            s.session->CloseSession();
        if (s.profile)
            s.profile->Close();
    });
}
