// Reading a snapshot of 10 mixed columns through the record-set API, against a bare sqlite3 step loop
// over the same SELECT that decodes the same columns into the same kinds of values (a Long, a
// Currency, an Integer, a Boolean, a Date, texts) and keeps the rows it read, as any program that
// scrolls a result would. Sizes: 10,000, 100,000 and 1,000,000 rows.
//
//   Recordset/N, Bare/N   in this process, the file already in the page cache.
//   RecordsetOverBare/N   both alternating in each iteration; the counter "ratio" is the record
//                         set's time over the bare loop's (goal for 1M rows: at most 1.2), and
//                         "cpu_ratio" the same of processor time (steadier on a shared machine).
//   Fresh*/N              a copy of this program started for each iteration (--child): the time is
//                         the child's own, from opening the file to the last row read; peak_MiB is
//                         the child's peak resident memory (its own VmHWM: ru_maxrss of a spawned
//                         child carries the parent's peak). FreshRatio gives both, alternating, and
//                         their ratio.
//
// Data files are made once per size in a temporary folder (or in CB_BENCH_DATA when set, and kept).
#include "BenchSmoke.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/dao/ValueCodec.h"
#include "platform/runtime/Variant.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

#include "bench/BenchProcess.h"
#include "bench/BenchTableFile.h"

namespace {

using namespace benchproc;

const char* kSelect = "SELECT Id, Name, City, Amount, Qty, Price, Active, Created, Notes, Ratio FROM Sale";

// The file of n rows: a table made through a table definition (so the columns carry the declared
// types of the layer) and filled with plain SQLite.
QString dataFile(long n)
{
    static std::map<long, QString> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    const QString p = dataFolder() + QStringLiteral("/snapshot_%1.db").arg(n);
    if (QFileInfo::exists(p))
        return made[n] = p;
    benchfile::make(p, QStringLiteral("Sale"),
                    {{"Id", dao::dbLong, 0}, {"Name", dao::dbText, 50}, {"City", dao::dbText, 30}, {"Amount", dao::dbCurrency, 0},
                     {"Qty", dao::dbInteger, 0}, {"Price", dao::dbDouble, 0}, {"Active", dao::dbBoolean, 0},
                     {"Created", dao::dbDate, 0}, {"Notes", dao::dbMemo, 0}, {"Ratio", dao::dbSingle, 0}},
                    n, [](sqlite3_stmt* ins, long i) {
                        char name[40], city[16], created[24];
                        std::snprintf(name, sizeof name, "Customer number %ld", i);
                        std::snprintf(city, sizeof city, "City %ld", i % 97);
                        std::snprintf(created, sizeof created, "2023-%02ld-%02ld 10:%02ld:00", i % 12 + 1, i % 28 + 1, i % 60);
                        sqlite3_bind_int64(ins, 1, i + 1);
                        sqlite3_bind_text(ins, 2, name, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_text(ins, 3, city, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_double(ins, 4, double(i % 1000) * 1.25);
                        sqlite3_bind_int(ins, 5, int(i % 50));
                        sqlite3_bind_double(ins, 6, double(i) * 0.37);
                        sqlite3_bind_int(ins, 7, i % 2 ? -1 : 0);
                        sqlite3_bind_text(ins, 8, created, -1, SQLITE_TRANSIENT);
                        if (i % 3 == 0)
                            sqlite3_bind_null(ins, 9);
                        else
                            sqlite3_bind_text(ins, 9, "Delivered on time; invoice sent.", -1, SQLITE_STATIC);
                        sqlite3_bind_double(ins, 10, 0.5 + double(i % 7));
                    });
    return made[n] = p;
}

// One pass through the record-set API over an open database; gives the rows read. Every value of
// every row is read as the variant callers get.
long readRecordset(const dao::DatabasePtr& db)
{
    auto rs = db->OpenRecordset(QString::fromLatin1(kSelect), dao::dbOpenSnapshot);
    const auto& fields = rs->Fields();
    const int n = fields->Count();
    long rows = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(fields->Item(i)->Value());
        ++rows;
    }
    return rows;
}

// What the bare loop keeps: each column's stored values in a vector of its own type, texts as bytes
// in one growing buffer with their offsets (a missing memo has the offset -1).
struct BareRows {
    std::vector<std::int32_t> id;
    std::vector<double> amount, price, created;
    std::vector<std::int16_t> qty;
    std::vector<char> active;
    std::vector<float> ratio;
    std::vector<std::int64_t> name, city, notes;  // offsets into text; the end is the next offset
    std::vector<char> text;

    std::int64_t keep(sqlite3_stmt* s, int c)
    {
        const auto at = std::int64_t(text.size());
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        text.insert(text.end(), p, p + sqlite3_column_bytes(s, c));
        text.push_back('\0');
        return at;
    }
    QString textAt(std::int64_t at) const { return QString::fromUtf8(text.data() + at); }
};

// One pass of the bare loop: each row decoded into the kinds of values the record set gives and
// kept; each value then becomes the variant a caller gets, once, as the record-set loop reads it.
long readBare(sqlite3* raw)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, kSelect, -1, &s, nullptr);
    BareRows k;
    while (sqlite3_step(s) == SQLITE_ROW) {
        k.id.push_back(std::int32_t(sqlite3_column_int64(s, 0)));
        k.name.push_back(k.keep(s, 1));
        k.city.push_back(k.keep(s, 2));
        k.amount.push_back(sqlite3_column_double(s, 3));
        k.qty.push_back(std::int16_t(sqlite3_column_int(s, 4)));
        k.price.push_back(sqlite3_column_double(s, 5));
        k.active.push_back(sqlite3_column_int(s, 6) != 0);
        double serial = 0;
        dao::ValueCodec::serialFromIso(reinterpret_cast<const char*>(sqlite3_column_text(s, 7)), sqlite3_column_bytes(s, 7),
                                       serial);
        k.created.push_back(serial);
        k.notes.push_back(sqlite3_column_type(s, 8) == SQLITE_NULL ? -1 : k.keep(s, 8));
        k.ratio.push_back(float(sqlite3_column_double(s, 9)));
        const size_t r = k.id.size() - 1;
        benchmark::DoNotOptimize(rt::Variant(int(k.id[r])));
        benchmark::DoNotOptimize(rt::Variant(k.textAt(k.name[r])));
        benchmark::DoNotOptimize(rt::Variant(k.textAt(k.city[r])));
        benchmark::DoNotOptimize(rt::Variant(rt::Currency{std::llround(k.amount[r] * 10000.0)}));
        benchmark::DoNotOptimize(rt::Variant(k.qty[r]));
        benchmark::DoNotOptimize(rt::Variant(k.price[r]));
        benchmark::DoNotOptimize(rt::Variant(bool(k.active[r])));
        benchmark::DoNotOptimize(rt::Variant::date(k.created[r]));
        benchmark::DoNotOptimize(k.notes[r] < 0 ? rt::Variant::null() : rt::Variant(k.textAt(k.notes[r])));
        benchmark::DoNotOptimize(rt::Variant(k.ratio[r]));
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(k.text.data());
    return long(k.id.size());
}

sqlite3* openBare(long n)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(dataFile(n).toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return raw;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// ---- The child: one read in a fresh process --------------------------------------------------------

// Prints the seconds from opening the file to the last row read (on the wall, then of processor
// time) and the peak memory; exit code 0 when the count is right.
int runChild(const char* mode, long n, const char* path)
{
    const double c0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    long rows = 0;
    if (std::strcmp(mode, "recordset") == 0) {
        auto db = dao::DBEngine::instance().OpenDatabase(QString::fromUtf8(path));
        rows = readRecordset(db);
        db->Close();
    } else {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path, &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        rows = readBare(raw);
        sqlite3_close(raw);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = cpuSeconds();
    std::printf("%.9f %.9f %.3f\n", seconds(t0, t1), c1 - c0, peakMiB());
    return rows == n ? 0 : 1;
}

struct ChildResult {
    double seconds = 0;
    double cpu = 0;
    double peakMiB = 0;
    bool ok = false;
};

ChildResult spawnChild(const char* mode, long n)
{
    ChildResult r;
    const std::string out = runSelf(mode, n, dataFile(n).toStdString(), r.ok);
    double secs = 0, cpu = 0, peak = 0;
    r.ok = r.ok && std::sscanf(out.c_str(), "%lf %lf %lf", &secs, &cpu, &peak) == 3;
    r.seconds = secs;
    r.cpu = cpu;
    r.peakMiB = peak;
    return r;
}

// ---- Benchmarks ------------------------------------------------------------------------------------

void BM_Recordset(benchmark::State& state)
{
    const long n = state.range(0);
    auto db = dao::DBEngine::instance().OpenDatabase(dataFile(n));
    for (auto _ : state)
        if (readRecordset(db) != n)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Recordset)->Arg(benchsmoke::rows(10000))->Arg(benchsmoke::rows(100000))->Arg(benchsmoke::rows(1000000))->Unit(benchmark::kMillisecond);

void BM_Bare(benchmark::State& state)
{
    const long n = state.range(0);
    sqlite3* raw = openBare(n);
    for (auto _ : state)
        if (readBare(raw) != n)
            state.SkipWithError("wrong row count");
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Bare)->Arg(benchsmoke::rows(10000))->Arg(benchsmoke::rows(100000))->Arg(benchsmoke::rows(1000000))->Unit(benchmark::kMillisecond);

// Both, alternating in each iteration, so that a busy machine weighs on both alike.
void BM_RecordsetOverBare(benchmark::State& state)
{
    const long n = state.range(0);
    auto db = dao::DBEngine::instance().OpenDatabase(dataFile(n));
    sqlite3* raw = openBare(n);
    double recordset = 0, bare = 0, cpuRecordset = 0, cpuBare = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        readBare(raw);
        const double c1 = cpuSeconds();
        const auto t1 = std::chrono::steady_clock::now();
        readRecordset(db);
        const double c2 = cpuSeconds();
        const auto t2 = std::chrono::steady_clock::now();
        bare += seconds(t0, t1);
        recordset += seconds(t1, t2);
        cpuBare += c1 - c0;
        cpuRecordset += c2 - c1;
    }
    sqlite3_close(raw);
    state.counters["ratio"] = bare > 0 ? recordset / bare : 0;
    state.counters["cpu_ratio"] = cpuBare > 0 ? cpuRecordset / cpuBare : 0;
    state.counters["bare_ms"] = 1000.0 * bare / double(state.iterations());
    state.counters["recordset_ms"] = 1000.0 * recordset / double(state.iterations());
}
BENCHMARK(BM_RecordsetOverBare)->Arg(benchsmoke::rows(10000))->Arg(benchsmoke::rows(100000))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsetOverBare)->Arg(benchsmoke::rows(1000000))->Iterations(benchsmoke::iterations(5))->Unit(benchmark::kMillisecond);

void freshOne(benchmark::State& state, const char* mode)
{
    const long n = state.range(0);
    dataFile(n);
    timeChildren(state, [&] { return spawnChild(mode, n); });
}

void BM_FreshRecordset(benchmark::State& state) { freshOne(state, "recordset"); }
BENCHMARK(BM_FreshRecordset)->Arg(benchsmoke::rows(10000))->Arg(benchsmoke::rows(100000))->Arg(benchsmoke::rows(1000000))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FreshBare(benchmark::State& state) { freshOne(state, "bare"); }
BENCHMARK(BM_FreshBare)->Arg(benchsmoke::rows(10000))->Arg(benchsmoke::rows(100000))->Arg(benchsmoke::rows(1000000))->UseManualTime()->Unit(benchmark::kMillisecond);

// Both in fresh processes, alternating; the time is the record set's.
void BM_FreshRatio(benchmark::State& state)
{
    const long n = state.range(0);
    dataFile(n);
    double recordset = 0, bare = 0, cpuRecordset = 0, cpuBare = 0, peakRs = 0, peakBare = 0;
    for (auto _ : state) {
        const ChildResult b = spawnChild("bare", n);
        const ChildResult r = spawnChild("recordset", n);
        if (!b.ok || !r.ok) {
            state.SkipWithError("the child failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        bare += b.seconds;
        recordset += r.seconds;
        cpuBare += b.cpu;
        cpuRecordset += r.cpu;
        peakRs = std::max(peakRs, r.peakMiB);
        peakBare = std::max(peakBare, b.peakMiB);
    }
    state.counters["ratio"] = bare > 0 ? recordset / bare : 0;
    state.counters["cpu_ratio"] = cpuBare > 0 ? cpuRecordset / cpuBare : 0;
    state.counters["bare_ms"] = 1000.0 * bare / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["peak_MiB"] = peakRs;
    state.counters["bare_peak_MiB"] = peakBare;
}
BENCHMARK(BM_FreshRatio)->Arg(benchsmoke::rows(10000))->Arg(benchsmoke::rows(100000))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshRatio)->Arg(benchsmoke::rows(1000000))->Iterations(benchsmoke::iterations(5))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchproc::mainWithChildren(argc, argv, runChild); }
