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
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv)
{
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
