// Starting the desktop shell on the demonstration database: from starting the Orvo process to the
// main window shown with its menus built from the menu table and the start-up enquiry (the customer
// list) opened, as the shell reports once its event loop runs. Each run works on fresh copies of the
// shipped settings and databases in a folder of its own, under the offscreen platform.
//
//   ShellStart   wall time from process start to "ready" (the session is then ended and the process
//                waited for, untimed).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
    return true;
}

void ShellStart(benchmark::State& state)
{
    const QString bin = binDir();
    if (!QFile::exists(bin + "/Orvo")) {
        state.SkipWithError("build the Orvo target first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        if (!copyShipped(bin, dir.path())) {
            state.SkipWithError("build the shipped_databases target first");
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORVO_REPORT_READY", "1");
        env.insert("LogFileXX", dir.filePath("TBKLog.txt"));
        QProcess shell;
        shell.setProcessEnvironment(env);
        shell.setWorkingDirectory(dir.path());
        shell.setProgram(bin + "/Orvo");
        shell.setArguments({QStringLiteral("\"Tallybook\" TBK Path=\"%1\"").arg(dir.path())});
        state.ResumeTiming();

        QElapsedTimer t;
        t.start();
        shell.start();
        bool ready = false;
        while (!ready && shell.waitForReadyRead(60000))
            ready = shell.readAllStandardOutput().contains("ready");
        const double seconds = t.nsecsElapsed() / 1e9;

        state.PauseTiming();
        if (!ready) {
            shell.kill();
            state.SkipWithError("the shell did not report ready");
            return;
        }
        shell.waitForFinished(60000);
        state.SetIterationTime(seconds);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(ShellStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
