// Wrapping long texts: the time per character stays flat from 10,000 to 160,000 characters
// (80,000 characters once took seconds). The complexity report should read O(N).
#include "common/Proc.h"
#include <benchmark/benchmark.h>

namespace {

QString words(int length)
{
    QString s(length, QLatin1Char('x'));
    for (int i = 7; i < length; i += 9)
        s[i] = QLatin1Char(' ');
    return s;
}

void wrapText(benchmark::State& state)
{
    const QString text = words(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Proc::WrapText(text, 40));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(wrapText)->RangeMultiplier(2)->Range(10000, 160000)->Complexity();

void wrapLongText(benchmark::State& state)
{
    const QString text = words(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Proc::WrapLongText(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(wrapLongText)->RangeMultiplier(2)->Range(10000, 160000)->Complexity();

// No blanks at all: every line is a hard break.
void wrapLongTextWithoutBlanks(benchmark::State& state)
{
    const QString text(int(state.range(0)), QLatin1Char('x'));
    for (auto _ : state)
        benchmark::DoNotOptimize(Proc::WrapLongText(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(wrapLongTextWithoutBlanks)->RangeMultiplier(2)->Range(10000, 160000)->Complexity();

}  // namespace
