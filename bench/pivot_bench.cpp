// The pivot control against SQLite's own grouping. A table of 1,000,000 rows made through the database
// layer (two text dimensions of 20 and 500 values, declared so, and one double measure):
//
//   Bare            the sqlite3 API stepping "SELECT d1, d2, SUM(v) FROM t GROUP BY d1, d2" to its end.
//   Cube            the control with d1 in the rows, d2 in the columns, SUM(v), totals on: from reading
//                   the table again through the database layer to the finished grid.
//   CubeOverBare    both alternating in each iteration; "ratio" is the control's time over the bare
//                   query's (goal: at most 2.0), "cpu_ratio" the same of processor time.
//   SwapOverBare    row and column field swapped from the rows already read, against the bare query;
//                   "ratio" goal: at most 0.5.
//   CubePeak        a copy of this program per iteration reads the cube once: peak_MiB is its peak
//                   resident memory, base_MiB its resident memory before the read, store_MiB the
//                   columnar store's own bytes.
//
// The data file is made once in a temporary folder (or in CB_BENCH_DATA when set, and kept).
#include "BenchSmoke.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/TableDef.h"
#include "platform/widgets/DCubeCore.h"
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

#include "bench/BenchProcess.h"
#include "bench/BenchTableFile.h"

namespace {

using namespace benchproc;

const long kPivotRows = benchsmoke::rows(1000000L);
const char* kPivotGroupBy = "SELECT d1, d2, SUM(v) FROM t GROUP BY d1, d2";

QString pivotFile()
{
    static QString made;
    if (!made.isEmpty())
        return made;
    const QString p = dataFolder() + QStringLiteral("/pivot_%1.db").arg(kPivotRows);
    if (QFileInfo::exists(p))
        return made = p;
    std::uint64_t x = 88172645463325252ull;
    benchfile::make(p, QStringLiteral("t"), {{"d1", dao::dbText, 30}, {"d2", dao::dbText, 30}, {"v", dao::dbDouble, 0}}, kPivotRows,
                    [&x](sqlite3_stmt* ins, long) {
                        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                        char d1[24], d2[24];
                        std::snprintf(d1, sizeof d1, "Region %02d", int(x % 20));
                        std::snprintf(d2, sizeof d2, "Product %03d", int((x >> 8) % 500));
                        sqlite3_bind_text(ins, 1, d1, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_text(ins, 2, d2, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_double(ins, 3, double((x >> 20) % 100000) / 100.0);
                    });
    return made = p;
}

long pivotBare(sqlite3* raw)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, kPivotGroupBy, -1, &s, nullptr);
    long groups = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
        benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
        benchmark::DoNotOptimize(sqlite3_column_double(s, 2));
        ++groups;
    }
    sqlite3_finalize(s);
    return groups;
}

struct PivotSetup {
    dao::DatabasePtr db;
    std::shared_ptr<DCubeCore> cube;
    sqlite3* raw = nullptr;

    PivotSetup()
    {
        const QString p = pivotFile();
        db = dao::DBEngine::instance().OpenDatabase(p);
        sqlite3_open_v2(p.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        cube = std::make_shared<DCubeCore>(QStringLiteral("Bench"));
        cube->setDatabase(db);
        cube->setDCBuild(true);
        cube->setDCRecordSource(QStringLiteral("SELECT d1, d2, v FROM t"));
        cube->Fields().Add(QStringLiteral("d1"), QStringLiteral("Region"), dcRow).setTotals(dcTotalsOn);
        cube->Fields().Add(QStringLiteral("d2"), QStringLiteral("Product"), dcColumn).setTotals(dcTotalsOn);
        cube->Fields().Add(QStringLiteral("v"), QStringLiteral("Value"), dcData);
    }
    ~PivotSetup()
    {
        cube.reset();
        db->Close();
        sqlite3_close(raw);
    }
    int cubeRun()
    {
        cube->RefreshData();
        const int cells = cube->RowCount() * cube->ColCount();
        benchmark::DoNotOptimize(cube->DataValue(cube->ColCount() - 1, cube->RowCount() - 1));
        return cells;
    }
    int swap()
    {
        DCubeField& d1 = cube->Fields().Item(QStringLiteral("d1"));
        DCubeField& d2 = cube->Fields().Item(QStringLiteral("d2"));
        const bool rowsFirst = d1.Orientation() == dcRow;
        d1.setOrientation(rowsFirst ? dcColumn : dcRow);
        d2.setOrientation(rowsFirst ? dcRow : dcColumn);
        const int cells = cube->RowCount() * cube->ColCount();
        benchmark::DoNotOptimize(cube->DataValue(cube->ColCount() - 1, cube->RowCount() - 1));
        return cells;
    }
};

double pivotNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_Bare(benchmark::State& state)
{
    PivotSetup s;
    for (auto _ : state)
        benchmark::DoNotOptimize(pivotBare(s.raw));
}
BENCHMARK(BM_Bare)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(3));

void BM_Cube(benchmark::State& state)
{
    PivotSetup s;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.cubeRun());
    state.counters["cells"] = double(s.cube->RowCount() * s.cube->ColCount());
}
BENCHMARK(BM_Cube)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(3));

// Alternates a measured step with the bare query; ratio of the step's time over the query's.
template <class Step>
void pivotRatio(benchmark::State& state, PivotSetup& s, Step step)
{
    double bare = 0, measured = 0, bareCpu = 0, measuredCpu = 0;
    for (auto _ : state) {
        double t0 = pivotNow(), c0 = cpuSeconds();
        benchmark::DoNotOptimize(pivotBare(s.raw));
        double t1 = pivotNow(), c1 = cpuSeconds();
        benchmark::DoNotOptimize(step());
        double t2 = pivotNow(), c2 = cpuSeconds();
        bare += t1 - t0;
        measured += t2 - t1;
        bareCpu += c1 - c0;
        measuredCpu += c2 - c1;
    }
    state.counters["bare_ms"] = bare * 1000 / double(state.iterations());
    state.counters["measured_ms"] = measured * 1000 / double(state.iterations());
    state.counters["ratio"] = measured / bare;
    state.counters["cpu_ratio"] = measuredCpu / bareCpu;
}

void BM_CubeOverBare(benchmark::State& state)
{
    PivotSetup s;
    pivotRatio(state, s, [&s] { return s.cubeRun(); });
}
BENCHMARK(BM_CubeOverBare)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(5));

void BM_SwapOverBare(benchmark::State& state)
{
    PivotSetup s;
    s.cubeRun();
    pivotRatio(state, s, [&s] { return s.swap(); });
}
BENCHMARK(BM_SwapOverBare)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(5));

struct PivotChildResult {
    bool ok = false;
    double seconds = 0, peakMiB = 0, baseMiB = 0, storeMiB = 0;
};

void BM_CubePeak(benchmark::State& state)
{
    const std::string file = pivotFile().toStdString();
    double base = 0, store = 0;
    timeChildren(state, [&] {
        PivotChildResult r;
        bool ok = false;
        const std::string out = runSelf("cube", kPivotRows, file, ok);
        r.ok = ok && std::sscanf(out.c_str(), "%lf %lf %lf %lf", &r.seconds, &r.peakMiB, &r.baseMiB, &r.storeMiB) == 4;
        base = r.baseMiB;
        store = r.storeMiB;
        return r;
    });
    state.counters["base_MiB"] = base;
    state.counters["store_MiB"] = store;
}
BENCHMARK(BM_CubePeak)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchsmoke::iterations(2));

int pivotChild(const char* mode, const char* file)
{
    if (std::strcmp(mode, "cube") != 0)
        return 2;
    dao::DatabasePtr db = dao::DBEngine::instance().OpenDatabase(QString::fromLocal8Bit(file));
    auto cube = std::make_shared<DCubeCore>(QStringLiteral("Bench"));
    cube->setDatabase(db);
    cube->setDCBuild(true);
    cube->setDCRecordSource(QStringLiteral("SELECT d1, d2, v FROM t"));
    cube->Fields().Add(QStringLiteral("d1"), QStringLiteral("Region"), dcRow).setTotals(dcTotalsOn);
    cube->Fields().Add(QStringLiteral("d2"), QStringLiteral("Product"), dcColumn).setTotals(dcTotalsOn);
    cube->Fields().Add(QStringLiteral("v"), QStringLiteral("Value"), dcData);
    const double base = statusMiB("VmRSS:");
    const double t0 = pivotNow();
    cube->RefreshData();
    const int cells = cube->RowCount() * cube->ColCount();
    const double t1 = pivotNow();
    std::printf("%f %f %f %f\n", t1 - t0, peakMiB(), base, double(cube->storeBytes()) / (1024.0 * 1024.0));
    cube.reset();
    db->Close();
    return cells > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    return benchproc::mainWithChildren(argc, argv, [](const char* mode, long, const char* file) { return pivotChild(mode, file); });
}
