// One auto-completion on generated files of 10,000, 100,000 and 1,000,000 customers: the City value
// list for a typed three-letter prefix, opened through the framework (value-list description, context,
// layout sort, planner, record set) and its first value read; against the same SELECT DISTINCT ... LIKE
// ... ORDER BY through sqlite3's C API on the same file, in the same run.
//
// Both sides read the same rows: the framework's record set reads its first rows when it opens
// (dao::Recordset::kFirstRows, or all when fewer match), so the statement steps as many and reads each
// row's text.
//
//   Completion  a repeated completion on the same field and context (what each further keystroke
//               costs), timed; counter ratio = its time / the direct statement's time over the same
//               iterations, the statement prepared once and reset and bound again at each iteration.
//               Goal: ratio at most 3. Counter sameRatio = its time / the time of the statement the
//               framework keeps for the list, run the same way through sqlite3 (what the framework adds
//               to its own SQL).
//   FirstCompletion  the first completion on a field after opening the database: before each
//               iteration (untimed) the kept value lists are dropped and the connection's kept
//               statements are pushed out by others, so the completion plans and prepares again;
//               against the statement prepared, bound, stepped and finalised. Goal: ratio at most 5.
//   Direct      the statement alone, prepared each time.
//
#include "BenchMain.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_ISelections.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsSession.h"
#include "platform/runtime/Components.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "framework/enquiry/modSelections.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Locale.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "BenchSession.h"
#include "BenchSmoke.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace {

const char* const kPrefix = "Tho";

struct Setup {
    QString path;
    std::shared_ptr<clsSession> session;
    std::shared_ptr<dao::Database> profile;
    sqlite3* direct = nullptr;
    std::string keptSql;  // the statement the framework keeps for the City list
    bool ok = false;
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The demonstration database with its customers replaced by generated ones in about 2,000 towns.
bool generate(const QString& path, int customers)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const char* syllables[] = {"Tho", "Mar", "Pen", "Ash", "Bro", "Cal", "Dun", "Elm", "Fen", "Gul",
                               "Hol", "Kin", "Lin", "Nor", "Old", "Rav", "Sal", "Ven", "Wyn", "Yar"};
    const char* endings[] = {"wick", "by", "ton", "mere", "holt", "ford", "stead", "moor", "ham", "field"};
    bool ok = sqlite3_exec(db, "PRAGMA foreign_keys=OFF; BEGIN; DELETE FROM Customer;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO Customer (Customer, Customer_Name, City, Region) VALUES (?, ?, ?, ?)", -1,
                                  &insert, nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= customers; ++i) {
        // The product in 64 bits: from 271,181 customers on it no longer fits an int.
        const int town = int(std::int64_t(i) * 7919 % 2000);
        const std::string city = std::string(syllables[town % 20]) + syllables[(town / 20) % 20] +
                                 endings[(town / 400) % 10] + (town >= 1000 ? " Vale" : "");
        const std::string name = "Customer " + std::to_string(i);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, city.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, syllables[i % 20], -1, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The session on a file of the given number of customers (each file generated once); one session at a
// time, the last one asked for.
Setup& setup(int customers)
{
    static std::unique_ptr<Setup> current;
    static int made = -1;
    if (current && made == customers)
        return *current;
    if (current) {
        if (current->session)
            current->session->CloseSession();
        if (current->profile)
            current->profile->Close();
        sqlite3_close(current->direct);
        current.reset();
    }
    made = customers;
    current = std::make_unique<Setup>();
    Setup& t = *current;
    const QString demo = QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb");
    t.path = folder().filePath(QStringLiteral("customers_%1.mdb").arg(customers));
    if (!QFile::exists(t.path)) {
        if (!QFile::copy(demo, t.path))
            return t;
        QFile(t.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!generate(t.path, customers))
            return t;
    }
    const QString sessionFolder = folder().filePath(QStringLiteral("session_%1").arg(customers));
    QDir().mkpath(sessionFolder);
    QFile::remove(QDir(sessionFolder).filePath(QStringLiteral("Profile.mdb")));
    // The demonstration file's query rules name the contacts library's classes: it is registered too.
    benchsession::Session opened;
    if (!benchsession::open(t.path, sessionFolder,
                            {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so")},
                            opened))
        return t;
    t.profile = opened.profile;
    t.session = opened.session;
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), t.profile);
    if (sqlite3_open_v2(t.path.toUtf8().constData(), &t.direct, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return t;
    t.ok = QX_LibGlobals::QX_Fields() && KGUI_ISelections::Current();
    return t;
}

const char* const kDirectSql = "SELECT DISTINCT City FROM Customer WHERE City LIKE ? ESCAPE '\\' ORDER BY City";

// Binds the typed pattern to every marker and steps as many rows as the framework's record set reads
// when it opens, reading each row's text; the first value.
std::string stepRows(sqlite3_stmt* statement)
{
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i)
        sqlite3_bind_text(statement, i, (std::string(kPrefix) + "%").c_str(), -1, SQLITE_TRANSIENT);
    std::string first;
    for (int row = 0; row < dao::Recordset::kFirstRows && sqlite3_step(statement) == SQLITE_ROW; ++row) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        if (row == 0 && text)
            first = text;
        benchmark::DoNotOptimize(text);
    }
    return first;
}

// The statement prepared, run (stepRows) and finalised; the first value.
std::string directFirst(Setup& s, const char* sql = kDirectSql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(s.direct, sql, -1, &statement, nullptr) != SQLITE_OK)
        return std::string();
    const std::string first = stepRows(statement);
    sqlite3_finalize(statement);
    return first;
}

// A statement prepared once and run again: reset, bound and stepped (stepRows).
struct KeptStatement {
    sqlite3_stmt* statement = nullptr;
    KeptStatement(Setup& s, const char* sql) { sqlite3_prepare_v2(s.direct, sql, -1, &statement, nullptr); }
    ~KeptStatement() { sqlite3_finalize(statement); }
    std::string run()
    {
        sqlite3_reset(statement);
        return statement ? stepRows(statement) : std::string();
    }
};

QString completionFirst(const QX_FieldPtr& city)
{
    const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(KGUI_ISelections::Current()->AutoCompleteList(
        city, QString::fromLatin1(kPrefix) + QLatin1Char('*'), nullptr, OP_Expressions::create()));
    return rs && !rs->Eof() ? rs->Fields()->item(1)->Value().toString() : QString();
}

// As after opening the database: the kept value lists dropped and the statements the connection keeps
// prepared pushed out by as many others as it keeps.
void forgetPrepared()
{
    KGUI_ISelections::Current()->ResetMode();
    const auto database = QX_LibGlobals::QX_DB();
    for (int i = 0; database && i < 32; ++i)
        database->OpenRecordset(QStringLiteral("SELECT %1 AS Other").arg(i), dao::Params(), dao::dbOpenSnapshot,
                                dao::dbSQLPassThrough);
}

// Times completions against the direct statement; cold: the first completion after opening.
void runCompletion(benchmark::State& state, bool cold)
{
    Setup& s = setup(int(state.range(0)));
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    const QX_FieldPtr city = QX_LibGlobals::QX_Fields()->item(QStringLiteral("City"));
    if (completionFirst(city).toStdString() != directFirst(s)) {
        state.SkipWithError("the completion and the statement disagree");
        return;
    }
    if (s.keptSql.empty()) {
        const auto selections = std::dynamic_pointer_cast<modSelections>(KGUI_ISelections::Current());
        const QStringList kept = selections ? selections->keptSql() : QStringList();
        if (kept.size() == 1)
            s.keptSql = kept.first().toStdString();
    }
    if (s.keptSql.empty() || directFirst(s, s.keptSql.c_str()) != directFirst(s)) {
        state.SkipWithError("no kept statement for the list, or it disagrees with the direct one");
        return;
    }
    KeptStatement direct(s, kDirectSql), same(s, s.keptSql.c_str());
    double frameworkTime = 0, directTime = 0, sameTime = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            forgetPrepared();
            state.ResumeTiming();
        }
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(completionFirst(city));
        const auto t1 = clock::now();
        state.PauseTiming();
        benchmark::DoNotOptimize(cold ? directFirst(s) : direct.run());
        const auto t2 = clock::now();
        benchmark::DoNotOptimize(cold ? directFirst(s, s.keptSql.c_str()) : same.run());
        const auto t3 = clock::now();
        state.ResumeTiming();
        frameworkTime += std::chrono::duration<double>(t1 - t0).count();
        directTime += std::chrono::duration<double>(t2 - t1).count();
        sameTime += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["ratio"] = directTime > 0 ? frameworkTime / directTime : 0;
    state.counters["sameRatio"] = sameTime > 0 ? frameworkTime / sameTime : 0;
}

const int kSmall = benchsmoke::size(10000, 500);
const int kLarge = benchsmoke::size(100000, 1000);
const int kHuge = benchsmoke::size(1000000, 2000);

void Completion(benchmark::State& state) { runCompletion(state, false); }
BENCHMARK(Completion)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge)->Unit(benchmark::kMillisecond);

void FirstCompletion(benchmark::State& state) { runCompletion(state, true); }
BENCHMARK(FirstCompletion)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge)->Unit(benchmark::kMillisecond);

void Direct(benchmark::State& state)
{
    Setup& s = setup(int(state.range(0)));
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(directFirst(s));
}
BENCHMARK(Direct)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv);
}
