// Reading a 100,000-row snapshot of 10 mixed columns through the record-set API, against a bare
// sqlite3 step loop over the same SELECT. Goal: the record set costs at most 1.5 times the loop.
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
const char* kSelect = "SELECT Id, Name, City, Amount, Qty, Price, Active, Created, Notes, Ratio FROM Sale";

// The file is made once per run: a table made through a table definition (so the columns carry the
// declared types of the layer) and filled with plain SQLite.
const QString& dataFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("bench.db"));
        auto db = dao::DBEngine::instance().CreateDatabase(p);
        auto td = db->CreateTableDef(QStringLiteral("Sale"));
        const struct {
            const char* name;
            int type;
            int size;
        } columns[] = {{"Id", dao::dbLong, 0},      {"Name", dao::dbText, 50},   {"City", dao::dbText, 30},
                       {"Amount", dao::dbCurrency, 0}, {"Qty", dao::dbInteger, 0}, {"Price", dao::dbDouble, 0},
                       {"Active", dao::dbBoolean, 0}, {"Created", dao::dbDate, 0}, {"Notes", dao::dbMemo, 0},
                       {"Ratio", dao::dbSingle, 0}};
        for (const auto& c : columns)
            td->Fields()->Append(td->CreateField(QString::fromLatin1(c.name), c.type, c.size));
        db->TableDefs()->Append(td);
        db->Close();

        sqlite3* raw = nullptr;
        sqlite3_open(p.toUtf8().constData(), &raw);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO Sale VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray name = QStringLiteral("Customer number %1").arg(i).toUtf8();
            const QByteArray city = QStringLiteral("City %1").arg(i % 97).toUtf8();
            const QByteArray created = QStringLiteral("2023-%1-%2 10:%3:00")
                                           .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                           .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                           .arg(i % 60, 2, 10, QLatin1Char('0'))
                                           .toUtf8();
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_text(ins, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, city.constData(), int(city.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 4, (i % 1000) * 1.25);
            sqlite3_bind_int(ins, 5, i % 50);
            sqlite3_bind_double(ins, 6, i * 0.37);
            sqlite3_bind_int(ins, 7, i % 2 ? -1 : 0);
            sqlite3_bind_text(ins, 8, created.constData(), int(created.size()), SQLITE_TRANSIENT);
            if (i % 3 == 0)
                sqlite3_bind_null(ins, 9);
            else
                sqlite3_bind_text(ins, 9, "Delivered on time; invoice sent.", -1, SQLITE_STATIC);
            sqlite3_bind_double(ins, 10, 0.5 + i % 7);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        return p;
    }();
    return path;
}

// One pass through the record-set API; gives the rows read.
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

// One pass of the bare loop over the same SELECT, reading each value in its stored form.
long readBare(sqlite3* raw)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, kSelect, -1, &s, nullptr);
    const int n = sqlite3_column_count(s);
    long rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(s, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(s, i)); break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(s, i));
                benchmark::DoNotOptimize(sqlite3_column_bytes(s, i));
                break;
            default: break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}

sqlite3* openBare()
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(dataFile().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return raw;
}

void BM_RecordsetSnapshot(benchmark::State& state)
{
    auto db = dao::DBEngine::instance().OpenDatabase(dataFile());
    for (auto _ : state)
        if (readRecordset(db) != kRows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RecordsetSnapshot)->Unit(benchmark::kMillisecond);

void BM_BareSqliteStep(benchmark::State& state)
{
    sqlite3* raw = openBare();
    for (auto _ : state)
        if (readBare(raw) != kRows)
            state.SkipWithError("wrong row count");
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BareSqliteStep)->Unit(benchmark::kMillisecond);

// Both, alternating in each iteration, so that a busy machine weighs on both alike: the counter
// "ratio" is the record set's time over the bare loop's (goal: at most 1.5).
void BM_RecordsetOverBare(benchmark::State& state)
{
    auto db = dao::DBEngine::instance().OpenDatabase(dataFile());
    sqlite3* raw = openBare();
    double recordset = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        readBare(raw);
        auto t1 = std::chrono::steady_clock::now();
        readRecordset(db);
        auto t2 = std::chrono::steady_clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        recordset += std::chrono::duration<double>(t2 - t1).count();
    }
    sqlite3_close(raw);
    state.counters["ratio"] = bare > 0 ? recordset / bare : 0;
}
BENCHMARK(BM_RecordsetOverBare)->Unit(benchmark::kMillisecond);

}  // namespace
