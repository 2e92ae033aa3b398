// ALTER TABLE ... ALTER COLUMN on a database file, which rebuilds the table with its rows, against
// the copy it is measured by: "INSERT INTO copy SELECT * FROM t" into an empty table of the same
// columns, on the same file in the same run. The table has a key, three text columns, a number and a
// date, and an index; each iteration widens (then narrows again) one text column.
//
//   AlterColumnOverCopy/N   both alternating in each iteration; the time is the rebuild's, the counter
//                           "ratio" the rebuild's time over the copy's (goal for 1M rows: at most 2).
//
// The data file is made once per size in a temporary folder.
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <sqlite3.h>

namespace {

QString rebuildDataFile(long n)
{
    static QTemporaryDir dir;
    static std::map<long, QString> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("rebuild%1.mdb").arg(n));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE t (Id INTEGER CONSTRAINT PK_t PRIMARY KEY, Name TEXT(50) COLLATE NOCASE, "
                 "City TEXT(30) COLLATE NOCASE, Notes TEXT(100) COLLATE NOCASE, Amount DOUBLE, Created DATETIME);"
                 "CREATE TABLE copy (Id INTEGER, Name TEXT(50) COLLATE NOCASE, City TEXT(30) COLLATE NOCASE, "
                 "Notes TEXT(100) COLLATE NOCASE, Amount DOUBLE, Created DATETIME);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
    for (long i = 1; i <= n; ++i) {
        const std::string name = "Customer number " + std::to_string(i);
        const std::string city = "City " + std::to_string(i % 97);
        sqlite3_bind_int64(ins, 1, i);
        sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, city.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, "Some remarks on the customer", -1, SQLITE_STATIC);
        sqlite3_bind_double(ins, 5, double(i) * 1.25);
        sqlite3_bind_text(ins, 6, "2024-05-21 10:11:12", -1, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT; CREATE INDEX IX_t_City ON t (City);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    made[n] = path;
    return path;
}

void AlterColumnOverCopy(benchmark::State& state)
{
    const long n = long(state.range(0));
    auto db = dao::DBEngine::instance().OpenDatabase(rebuildDataFile(n));
    double alterSeconds = 0, copySeconds = 0;
    int width = 50;
    for (auto _ : state) {
        width = width == 50 ? 60 : 50;
        const auto a0 = std::chrono::steady_clock::now();
        db->Execute(QStringLiteral("ALTER TABLE t ALTER COLUMN Name varchar (%1) NULL").arg(width));
        const auto a1 = std::chrono::steady_clock::now();
        db->Execute(QStringLiteral("INSERT INTO copy SELECT * FROM t"));
        const auto a2 = std::chrono::steady_clock::now();
        state.PauseTiming();
        db->Execute(QStringLiteral("DELETE FROM copy"));
        state.ResumeTiming();
        const double alter = std::chrono::duration<double>(a1 - a0).count();
        alterSeconds += alter;
        copySeconds += std::chrono::duration<double>(a2 - a1).count();
        state.SetIterationTime(alter);
    }
    state.counters["ratio"] = copySeconds > 0 ? alterSeconds / copySeconds : 0;
    db->Close();
}

}  // namespace

BENCHMARK(AlterColumnOverCopy)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
