// Customers loaded from a workbook file through modLoad::ReadFromExcel and the customer editor with the
// check for stored records on (the identifying fields, name and postcode, looked up per row): a sheet
// of 1,000 rows and one of 10,000 rows, both in each iteration, each in a transaction rolled back
// afterwards, untimed. The sheets are written once with libxlsxwriter.
//
//   LoadSheet  counters: small_s and large_s, the seconds of each load; ratio = large_s / small_s.
//              Goal recorded: ratio at most 12 (the sheet is read once, forward; lookups use indexes).
//
// Measured on the shared 8-core machine (release build): 1,000 rows 1.49 s, 10,000 rows 14.5 s,
// ratio 9.8; about 1.45 ms a row, most of it the customer editor's write (key allocation, the
// statement built per row) rather than the sheet.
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
#include "BenchSession.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <xlsxwriter.h>

namespace {

constexpr int kLoadSheetSmall = 1000;
constexpr int kLoadSheetLarge = 10000;

struct LoadSheetSetup {
    QTemporaryDir dir;
    QString small, large;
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
        benchsession::Session opened;
        if (!benchsession::open(path, t.dir.path(),
                                {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so")},
                                opened))
            return t;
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

void BM_LoadSheet(benchmark::State& state)
{
    LoadSheetSetup& s = loadSheetSetup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    double small = 0, large = 0;
    for (auto _ : state) {
        const double a = loadSheetOnce(s, s.small, kLoadSheetSmall);
        const double b = loadSheetOnce(s, s.large, kLoadSheetLarge);
        if (a < 0 || b < 0) {
            state.SkipWithError("a row was not loaded");
            return;
        }
        small += a;
        large += b;
    }
    const double n = double(state.iterations());
    state.counters["small_s"] = small / n;
    state.counters["large_s"] = large / n;
    state.counters["ratio"] = small > 0 ? large / small : 0;
}
BENCHMARK(BM_LoadSheet)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LoadSheetSetup& s = loadSheetSetup();
    if (s.session)
        s.session->CloseSession();
    if (s.profile)
        s.profile->Close();
    std::fflush(nullptr);
    std::_Exit(0);
}
