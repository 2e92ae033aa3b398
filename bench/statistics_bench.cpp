// The planner's statistics after a set-based load. A copy of the demonstration database (whose shipped
// statistics describe 602 customers, each postcode its own) is opened as the framework opens it, and
// 10,000 or 100,000 customers sharing 90 postcodes are added from a staging table of the file by one
// INSERT ... SELECT through the database layer. Then 2,000 duplicate look-ups by name and postcode are
// made through the layer's prepared record sets; then the file is analysed in full and the same
// look-ups made again, in the same run.
//
//   LookupAfterLoad  the look-ups after the load (manual time); counters analysed_ms (the same after
//                    ANALYZE) and ratio = after the load / after ANALYZE. Goal: ratio at most 2.
//
// Measured on the shared 8-core machine (release build, load average 14 to 20): 10,000 customers
// ratio 0.87 and 0.90, 100,000 customers ratio 1.84 and 0.80 (two runs; the load refreshes the
// planner's statistics, so both sides use the name index).
#include "BenchMain.h"
#include "BenchSession.h"
#include "BenchSmoke.h"
#include "framework/db/clsDatabase.h"
#include "platform/dao/Recordset.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <sqlite3.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPostcodes = 90;

const int kLookups = benchsmoke::size(2000, 50);

// A copy of the demonstration database with a staging table of n customers; empty on failure.
QString stagedCopy(const QTemporaryDir& dir, int n)
{
    const QString path = dir.filePath(QStringLiteral("stats_%1.mdb").arg(n));
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb"), path))
        return QString();
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return QString();
    bool ok = sqlite3_exec(db,
                           "BEGIN; CREATE TABLE BenchStaging (Customer INTEGER, Customer_Name TEXT(100), CPostCode TEXT(12), "
                           "City TEXT(50));",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO BenchStaging VALUES (?, ?, ?, ?)", -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= n; ++i) {
        const std::string name = "Loaded Customer " + std::to_string(i);
        const std::string post = "LC" + std::to_string(i % kPostcodes + 10) + " 1AB";
        sqlite3_bind_int(insert, 1, 500000 + i);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, post.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, "Leeds", -1, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok ? path : QString();
}

// The duplicate look-ups of kLookups loaded customers by name and postcode; seconds, or -1 when one
// was not found.
double lookups(dao::Database& work, int n)
{
    const auto t0 = Clock::now();
    for (int k = 0; k < kLookups; ++k) {
        const int i = 1 + int((std::int64_t(k) * 7919) % n);
        const dao::Params key{rt::Variant(QStringLiteral("Loaded Customer %1").arg(i)),
                              rt::Variant(QStringLiteral("LC%1 1AB").arg(i % kPostcodes + 10))};
        const auto rs = work.OpenRecordset(QStringLiteral("SELECT Customer FROM Customer WHERE Customer_Name = ? AND CPostCode = ?"),
                                           key, dao::dbOpenSnapshot);
        const bool found = !rs->Eof();
        rs->Close();
        if (!found)
            return -1;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct StatsSetup {
    QTemporaryDir dir;
    std::shared_ptr<dao::Database> profile;
    bool ok = false;
};

StatsSetup& statsSetup()
{
    static StatsSetup s = [] {
        StatsSetup t;
        benchsession::Session opened;
        t.ok = benchsession::open(QString(), t.dir.path(), {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so")},
                                  opened, false);
        t.profile = opened.profile;
        return t;
    }();
    return s;
}

void LookupAfterLoad(benchmark::State& state)
{
    StatsSetup& s = statsSetup();
    const int n = int(state.range(0));
    if (!s.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    double loadedTotal = 0, analysedTotal = 0;
    for (auto _ : state) {
        const QString path = stagedCopy(s.dir, n);
        if (path.isEmpty()) {
            state.SkipWithError("no staged copy");
            return;
        }
        const auto database = clsDatabase::create();
        database->OpenDatabase(path);
        const auto work = database->QX_DB();
        work->Execute(QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, CPostCode, City) "
                                     "SELECT Customer, Customer_Name, CPostCode, City FROM BenchStaging"));
        const double loaded = lookups(*work, n);
        work->Execute(QStringLiteral("ANALYZE"), dao::dbSQLPassThrough);
        const double analysed = lookups(*work, n);
        database->Close();
        if (loaded < 0 || analysed < 0) {
            state.SkipWithError("a loaded customer was not found");
            return;
        }
        state.SetIterationTime(loaded);
        loadedTotal += loaded;
        analysedTotal += analysed;
    }
    const double iterations = double(state.iterations());
    state.counters["analysed_ms"] = iterations > 0 ? 1000 * analysedTotal / iterations : 0;
    state.counters["ratio"] = analysedTotal > 0 ? loadedTotal / analysedTotal : 0;
}
BENCHMARK(LookupAfterLoad)
    ->Arg(benchsmoke::size(10000, 1200))
    ->Arg(benchsmoke::size(100000, 2500))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsmoke::iterations(2));

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv, [] {
        if (const auto profile = statsSetup().profile)
            profile->Close();
    });
}
