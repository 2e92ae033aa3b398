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
