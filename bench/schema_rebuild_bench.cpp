// ALTER TABLE ... ALTER COLUMN on a database file, which rebuilds the table with its rows, against
// the copy it is measured by: "INSERT INTO copy SELECT * FROM t" into an empty table of the same
// columns, on the same file in the same run. The table t has a key, three text columns, a number and
// a date; the table u is the same with an index on one text column.
//
//   AlterColumnOverCopy/N   each iteration widens (then narrows again) a text column, as the schema run
//                           does for a widened field, alternating with the copy; the time is the ALTER
//                           COLUMN's, the counter "ratio" its time over the copy's (goal for 1M rows: at
//                           most 2). Types of the same storage only rewrite the table's definition.
//   RebuildOverCopy/N       the same for a change of the kind of column (number to text and back),
//                           which copies the rows into a new table and drops the old one.
//   RebuildIndexedOverCopy/N  the same on u, whose index is made again after the copy.
//
// The data file is made once per size in a temporary folder.
#include "BenchSmoke.h"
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
                 "CREATE TABLE u (Id INTEGER CONSTRAINT PK_u PRIMARY KEY, Name TEXT(50) COLLATE NOCASE, "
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
    sqlite3_exec(db, "INSERT INTO u SELECT * FROM t; COMMIT; CREATE INDEX IX_u_City ON u (City);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    made[n] = path;
    return path;
}

void alterAgainstCopy(benchmark::State& state, const QString& first, const QString& second)
{
    const long n = long(state.range(0));
    auto db = dao::DBEngine::instance().OpenDatabase(rebuildDataFile(n));
    double alterSeconds = 0, copySeconds = 0;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const auto a0 = std::chrono::steady_clock::now();
        db->Execute(odd ? first : second);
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

void AlterColumnOverCopy(benchmark::State& state)
{
    alterAgainstCopy(state, QStringLiteral("ALTER TABLE t ALTER COLUMN Name varchar (60) NULL"),
                     QStringLiteral("ALTER TABLE t ALTER COLUMN Name varchar (50) NULL"));
}

void RebuildOverCopy(benchmark::State& state)
{
    alterAgainstCopy(state, QStringLiteral("ALTER TABLE t ALTER COLUMN Amount varchar (20) NULL"),
                     QStringLiteral("ALTER TABLE t ALTER COLUMN Amount float NULL"));
}

void RebuildIndexedOverCopy(benchmark::State& state)
{
    alterAgainstCopy(state, QStringLiteral("ALTER TABLE u ALTER COLUMN Amount varchar (20) NULL"),
                     QStringLiteral("ALTER TABLE u ALTER COLUMN Amount float NULL"));
}

}  // namespace

BENCHMARK(AlterColumnOverCopy)->Arg(benchsmoke::rows(100000))->Arg(benchsmoke::rows(1000000))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(4));
BENCHMARK(RebuildOverCopy)->Arg(benchsmoke::rows(100000))->Arg(benchsmoke::rows(1000000))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(4));
BENCHMARK(RebuildIndexedOverCopy)->Arg(benchsmoke::rows(100000))->Arg(benchsmoke::rows(1000000))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(4));
