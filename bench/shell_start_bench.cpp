// Starting the desktop shell on the demonstration database: from starting the Orvo process to the
// main window shown with its menus built from the menu table and its home screen open (with the
// department pictures), as the shell reports once its event loop runs. Each run works on fresh
// copies of the shipped settings, databases and pictures in a folder of its own, under the offscreen
// platform. The baseline, in the same run and started the same way: this program as a bare Qt window
// (a main window with a menu bar and a table of a few rows) reporting once its event loop runs.
//
//   ShellStart   wall time from process start to "ready" (the session is then ended and the process
//                waited for, untimed), the shell and the bare window started alternately; counters
//                bare_ms (the bare window's mean) and ratio = the shell's mean / the bare window's.
//                The program's cache folder is the run's own, filled by one untimed start first (the
//                dictionary's kept dependencies, as at every start after the first). Goal: ratio at
//                most 1.5.
//   ShellStartColdCache  the same with an empty cache folder at every start (the first start after
//                the program or the dictionary changed).
#include "BenchSmoke.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

QString binDir()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

bool copyShipped(const QString& from, const QString& to)
{
    QDir().mkpath(to + "/Database");
    for (const char* f : {"TBK.INI", "Profile.mdb", "Blank.mdb", "Database/VurAvazeDevu.mdb"})
        if (!QFile::copy(from + "/" + f, to + "/" + f))
            return false;
    // The home screen's department pictures, read from the data folder: the first window shows them.
    QDir().mkpath(to + "/Pictures");
    for (const QFileInfo& picture : QDir(from + "/Pictures").entryInfoList(QDir::Files))
        if (!QFile::copy(picture.filePath(), to + "/Pictures/" + picture.fileName()))
            return false;
    return true;
}

// The bare window of the baseline, run in a child process of this program.
int bareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"));
    file->addAction(QStringLiteral("E&xit"));
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    QStandardItemModel model(20, 4);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 4; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("Row %1 column %2").arg(r).arg(c)));
    QTableView table;
    table.setModel(&model);
    window.setCentralWidget(&table);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        window.close();
    });
    return app.exec();
}

// Starts the program with the arguments in folder and waits for "ready"; the seconds it took, or -1.
double timeToReady(const QString& program, const QStringList& arguments, const QString& folder,
                   const QString& cacheFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", cacheFolder);
    // A data folder of the run's own: the first start makes its own copy of the demonstration database.
    env.insert("XDG_DATA_HOME", folder + "/data");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVO_REPORT_READY", "1");
    env.insert("LogFileXX", folder + "/TBKLog.txt");
    env.remove("CB_BENCH_SMOKE");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(folder);
    child.setProgram(program);
    child.setArguments(arguments);

    QElapsedTimer t;
    t.start();
    child.start();
    bool ready = false;
    while (!ready && child.waitForReadyRead(60000))
        ready = child.readAllStandardOutput().contains("ready");
    const double seconds = t.nsecsElapsed() / 1e9;
    if (!ready) {
        child.kill();
        child.waitForFinished(10000);
        return -1;
    }
    child.waitForFinished(60000);
    return seconds;
}

void shellStarts(benchmark::State& state, bool coldCache)
{
    const QString bin = binDir();
    if (!QFile::exists(bin + "/Orvo")) {
        state.SkipWithError("build the Orvo target first");
        return;
    }
    auto startShell = [&](const QString& cacheFolder) {
        QTemporaryDir dir;
        if (!copyShipped(bin, dir.path()))
            return -2.0;
        return timeToReady(bin + "/Orvo", {QStringLiteral("\"Tallybook\" TBK Path=\"%1\"").arg(dir.path())}, dir.path(),
                           cacheFolder);
    };
    QTemporaryDir cache;
    if (!coldCache && startShell(cache.path()) < 0) {
        state.SkipWithError("the warming start failed");
        return;
    }
    double shellTotal = 0, bareTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir fresh;
        const QString cacheFolder = coldCache ? fresh.path() : cache.path();
        const double shell = startShell(cacheFolder);
        if (shell == -2.0) {
            state.SkipWithError("build the shipped_databases target first");
            return;
        }
        QTemporaryDir dir;
        const double bare =
            timeToReady(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-window")}, dir.path(), cacheFolder);
        if (shell < 0 || bare < 0) {
            state.SkipWithError(shell < 0 ? "the shell did not report ready" : "the bare window did not report ready");
            return;
        }
        state.SetIterationTime(shell);
        shellTotal += shell;
        bareTotal += bare;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = n > 0 ? 1000 * bareTotal / n : 0;
    state.counters["ratio"] = bareTotal > 0 ? shellTotal / bareTotal : 0;
}

void ShellStart(benchmark::State& state) { shellStarts(state, false); }
void ShellStartColdCache(benchmark::State& state) { shellStarts(state, true); }

}  // namespace

BENCHMARK(ShellStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(10));
BENCHMARK(ShellStartColdCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(10));

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return bareWindow(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
