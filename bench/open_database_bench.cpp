// Opening the demonstration database, against sqlite3 opening the same file, reading its schema and
// its first Customer row through the C API, in the same run and alternately (the shared machine moves
// single runs by a third: the fastest of each side is compared).
//
//   Open         clsDatabase::OpenDatabase of a copy of the demonstration file (the work file kept by the
//                last close taken again, its links and stored queries settled, the parameters read); the
//                close is untimed. Counters direct_ms (sqlite3's open + schema + first row, fastest) and
//                ratio = the fastest open / direct_ms. Goal: ratio at most 3.
//   OpenFreshWorkFile  the same with the work file copied from the template at every open (the first
//                open after a crash, or with no work file kept yet).
//   OpenMovedFile  the same with the kept work file last used for a copy of the file in another folder
//                (as at a start in a new folder): its links and kept queries are all made again.
//   SessionOpen  the framework's whole session opening of the same file (the open above, the data
//                dictionary, the user, the menus, the code tables and the start-up rows); the close is
//                untimed. Counter ratio as above.
//   DictionaryLoad  the data dictionary read again from the open session's file (QX_Initialise: fields,
//                objects, commands, query rules and their dependencies; the dictionary it replaces is
//                let go inside the timing). Counter share = its fastest / the fastest SessionOpen of
//                the same run.
//   Direct       the sqlite3 side alone.
#include "BenchMain.h"
#include "BenchSession.h"
#include "BenchSmoke.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/db/clsDatabase.h"
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

struct OpenSetup {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<dao::Database> profile;
    bool ok = false;
};

OpenSetup& openSetup()
{
    static OpenSetup s = [] {
        OpenSetup t;
        t.path = t.dir.filePath(QStringLiteral("demo.mdb"));
        if (!QFile::copy(QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb"), t.path))
            return t;
        QFile(t.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The session's libraries and application, as the program has them; no session open yet.
        benchsession::Session opened;
        if (!benchsession::open(QString(), t.dir.path(),
                                {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"),
                                 QStringLiteral("libClientbook.so")},
                                opened, false))
            return t;
        t.profile = opened.profile;
        t.ok = true;
        return t;
    }();
    return s;
}

// sqlite3's open of the file, its schema read and its first Customer row stepped to; seconds.
double directOpen(const QString& path)
{
    const auto t0 = Clock::now();
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* first = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "SELECT * FROM Customer LIMIT 1", -1, &first, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_step(first) == SQLITE_ROW;
    sqlite3_finalize(first);
    sqlite3_close(db);
    const auto t1 = Clock::now();
    return ok ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// keepWorkFile: the work file kept by the close is taken again by the next open (as the program does);
// otherwise its mark is removed after the close, so that every open copies the template afresh.
double frameworkOpen(const QString& path, bool keepWorkFile)
{
    const auto database = clsDatabase::create();
    const auto t0 = Clock::now();
    try {
        database->OpenDatabase(path);
    } catch (...) {
        return -1;
    }
    const auto t1 = Clock::now();
    const QString workFile = database->System_WorkFile;
    database->Close();
    if (!keepWorkFile)
        QFile::remove(workFile + QStringLiteral("-kept"));
    return std::chrono::duration<double>(t1 - t0).count();
}

double sessionOpen(const QString& path)
{
    const auto session = std::dynamic_pointer_cast<clsSession>(KGUI_ISession::Current());
    if (!session)
        return -1;
    const auto t0 = Clock::now();
    try {
        session->OpenSession(path);
    } catch (...) {
        return -1;
    }
    const auto t1 = Clock::now();
    const bool opened = FrameworkState::instance().TheDatabase != nullptr;
    session->CloseSession();
    return opened ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

template <class Open>
void againstDirect(benchmark::State& state, Open open)
{
    OpenSetup& s = openSetup();
    if (!s.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    double best = 1e9, bestDirect = 1e9;
    for (auto _ : state) {
        const double ours = open(s.path);
        const double direct = directOpen(s.path);
        if (ours < 0 || direct < 0) {
            state.SkipWithError(ours < 0 ? "the open failed" : "sqlite3 could not read the file");
            return;
        }
        state.SetIterationTime(ours);
        best = std::min(best, ours);
        bestDirect = std::min(bestDirect, direct);
    }
    state.counters["direct_ms"] = 1000 * bestDirect;
    state.counters["ratio"] = bestDirect > 0 ? best / bestDirect : 0;
}

void Open(benchmark::State& state) { againstDirect(state, [](const QString& path) { return frameworkOpen(path, true); }); }
BENCHMARK(Open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(30));

void OpenFreshWorkFile(benchmark::State& state)
{
    againstDirect(state, [](const QString& path) { return frameworkOpen(path, false); });
}
BENCHMARK(OpenFreshWorkFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(30));

// Each opening takes a copy of the file under a new name (made untimed), with the work file the
// previous one kept.
double movedOpen(const QString& path)
{
    static int n = 0;
    const QString moved = QFileInfo(path).absolutePath() + QStringLiteral("/moved%1.mdb").arg(++n % 2);
    QFile::remove(moved);
    if (!QFile::copy(path, moved))
        return -1;
    QFile(moved).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return frameworkOpen(moved, true);
}

void OpenMovedFile(benchmark::State& state) { againstDirect(state, movedOpen); }
BENCHMARK(OpenMovedFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(30));

void SessionOpen(benchmark::State& state) { againstDirect(state, sessionOpen); }
BENCHMARK(SessionOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(15));

void DictionaryLoad(benchmark::State& state)
{
    OpenSetup& s = openSetup();
    const auto session = std::dynamic_pointer_cast<clsSession>(KGUI_ISession::Current());
    if (!s.ok || !session) {
        state.SkipWithError("set-up failed");
        return;
    }
    double bestSession = 1e9;
    for (int i = 0; i < benchsmoke::size(3, 1); ++i)
        bestSession = std::min(bestSession, sessionOpen(s.path));
    try {
        session->OpenSession(s.path);
    } catch (...) {
        state.SkipWithError("the session did not open");
        return;
    }
    double best = 1e9;
    bool failed = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        try {
            QX_Lib::QX_Initialise(QX_LibGlobals::QX_DB(), QStringLiteral("ZuRez_"));
        } catch (...) {
            failed = true;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (failed || !QX_LibGlobals::QX_Fields() || QX_LibGlobals::QX_Fields()->Count() == 0) {
            state.SkipWithError("the dictionary did not load");
            break;
        }
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    session->CloseSession();
    state.counters["share"] = bestSession > 0 && !failed ? best / bestSession : 0;
}
BENCHMARK(DictionaryLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(30));

void Direct(benchmark::State& state)
{
    OpenSetup& s = openSetup();
    if (!s.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(directOpen(s.path));
}
BENCHMARK(Direct)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(30));

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv, [] {
        if (const auto profile = openSetup().profile)
            profile->Close();
    });
}
