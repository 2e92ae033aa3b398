// The main of a benchmark program that needs a Qt application: offscreen unless a platform is set, the
// registered benchmarks run, then what they opened is closed while the application still runs, and the
// program ends without running the libraries' global destructors (their order is not the program's).
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace benchmain {

// The registered benchmarks run, then the program ends without the libraries' global destructors
// (their order is not the program's) and without the font library's unreleased caches reported as
// leaks. For benchmarks that make their own application object.
[[noreturn]] inline void runThenExit(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const bool unknown = benchmark::ReportUnrecognizedArguments(argc, argv);
    if (!unknown) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::fflush(nullptr);
    std::_Exit(unknown ? 1 : 0);
}

[[noreturn]] inline void runInQtApplication(int argc, char** argv, const std::function<void()>& closeAfter = {})
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (closeAfter)
        closeAfter();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace benchmain
