// What the fresh-process benchmarks share: the data folder, the process's own peak memory and
// processor time, and a copy of the benchmark program started as a child ("--child mode rows file")
// whose standard output the parent reads back. Include it from one benchmark source only per program.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace benchproc {

// Where generated database files go: CB_BENCH_DATA keeps them between runs, else a temporary folder.
inline QString dataFolder()
{
    if (const char* d = std::getenv("CB_BENCH_DATA"); d && *d) {
        QDir().mkpath(QString::fromLocal8Bit(d));
        return QString::fromLocal8Bit(d);
    }
    static QTemporaryDir dir;
    return dir.path();
}

// The process's processor time (user and system, page faults included), in seconds: on a shared
// machine a steadier measure than the clock on the wall.
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A memory figure of this process's own address space from /proc ("VmHWM:" peak, "VmRSS:" now), in
// MiB. ru_maxrss is not used: a child started with posix_spawn (vfork) inherits the parent's peak
// through execve.
inline double statusMiB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kib = 0;
    const size_t len = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, len) == 0)
            kib = std::atof(line + len);
    std::fclose(f);
    return kib / 1024.0;
}
inline double peakMiB() { return statusMiB("VmHWM:"); }

inline std::string& selfPath()
{
    static std::string p;
    return p;
}

// Remembers this program's own path for the children; call first thing in main.
inline void setSelfPath(const char* argv0)
{
    char self[4096];
    const ssize_t k = readlink("/proc/self/exe", self, sizeof self - 1);
    selfPath() = k > 0 ? std::string(self, size_t(k)) : std::string(argv0);
}

// Runs "<self> --child mode rows file" and gives its standard output; ok when it exited with 0.
inline std::string runSelf(const char* mode, long rows, const std::string& file, bool& ok)
{
    ok = false;
    const std::string count = std::to_string(rows);
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);  // the child's chatter
    std::vector<char*> argv{const_cast<char*>(selfPath().c_str()), const_cast<char*>("--child"),
                            const_cast<char*>(mode), const_cast<char*>(count.c_str()), const_cast<char*>(file.c_str()),
                            nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, selfPath().c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return {};
    }
    std::string out;
    char buf[256];
    for (ssize_t k; (k = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(k));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// One child per iteration: run() gives a result with ok, seconds and peakMiB; the seconds are the
// iteration's time and the highest peak is reported as peak_MiB.
template <class Run>
void timeChildren(benchmark::State& state, Run run)
{
    double peak = 0;
    for (auto _ : state) {
        const auto r = run();
        if (!r.ok) {
            state.SkipWithError("the child failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.peakMiB);
    }
    state.counters["peak_MiB"] = peak;
}

// The main of a benchmark with children: "--child mode rows file" runs child(mode, rows, file) and
// gives its exit code; anything else runs the benchmarks.
template <class Child>
int mainWithChildren(int argc, char** argv, Child child)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], std::atol(argv[3]), argv[4]);
    setSelfPath(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchproc
