// Baseline costs of Variant comparison and conversion, and of reading dates through the locale.
#include "platform/runtime/Locale.h"
#include "platform/runtime/Variant.h"
#include <benchmark/benchmark.h>

using namespace rt;

namespace {

void compareNumbers(benchmark::State& state)
{
    // The two values differ only in the fraction, so a comparison that cut the double to a whole
    // number would find them equal.
    const Variant a = 12345, b = 12345.5;
    // DoNotOptimize makes the result count as used; without it the compiler could drop the
    // comparison and time an empty loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(compareValues(a, b));
}
BENCHMARK(compareNumbers);

void compareTexts(benchmark::State& state)
{
    // The texts differ only in case: a case-sensitive comparison can stop at the second character,
    // one that ignores case must read all 22.
    const Variant a = QStringLiteral("Smith and Partners Ltd"), b = QStringLiteral("SMITH AND PARTNERS LTD");
    for (auto _ : state)
        benchmark::DoNotOptimize(compareValues(a, b));
}
BENCHMARK(compareTexts);

void compareMixed(benchmark::State& state)
{
    const Variant values[] = {Variant(), 1, 2.5, QStringLiteral("abc"), true, Variant::date(43835.5),
                              Variant::currency(9.99), QStringLiteral("12")};
    for (auto _ : state)
        for (const Variant& a : values)
            for (const Variant& b : values)
                benchmark::DoNotOptimize(compareValues(a, b));
    // The 8 values give 8 x 8 = 64 ordered pairs a pass, each value also against itself; change 64
    // with the array.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(compareMixed);

void toStringDouble(benchmark::State& state)
{
    const Variant v = 1234.5678;
    for (auto _ : state)
        benchmark::DoNotOptimize(v.toString());
}
BENCHMARK(toStringDouble);

void toStringDate(benchmark::State& state)
{
    const Variant v = Variant::date(43835.5625);
    for (auto _ : state)
        benchmark::DoNotOptimize(v.toString());
}
BENCHMARK(toStringDate);

void toInvariantStringDouble(benchmark::State& state)
{
    // The same number as in toStringDouble, so the two timings can be set side by side.
    const Variant v = 1234.5678;
    for (auto _ : state)
        benchmark::DoNotOptimize(v.toInvariantString());
}
BENCHMARK(toInvariantStringDouble);

void toDoubleFromText(benchmark::State& state)
{
    // The comma groups thousands, so the conversion meets more than digits and a decimal point.
    const Variant v = QStringLiteral("1,234.5678");
    for (auto _ : state)
        benchmark::DoNotOptimize(v.toDouble());
}
BENCHMARK(toDoubleFromText);

void toLongFromDouble(benchmark::State& state)
{
    // Exactly halfway between 2 and 3, so the result depends on the rounding rule; it is timed,
    // not checked.
    const Variant v = 2.5;
    for (auto _ : state)
        benchmark::DoNotOptimize(v.toLong());
}
BENCHMARK(toLongFromDouble);

void toLongFromText(benchmark::State& state)
{
    const Variant v = QStringLiteral("12345");
    for (auto _ : state)
        benchmark::DoNotOptimize(v.toLong());
}
BENCHMARK(toLongFromText);

void parseDate(benchmark::State& state)
{
    // Made before the loop, so building the locale is not timed.
    const Locale uk = Locale::englishUK();
    const QString texts[] = {QStringLiteral("05/01/2020"), QStringLiteral("2020-01-05 13:30:15"),
                             QStringLiteral("5 January 2020"), QStringLiteral("1:30 PM")};
    for (auto _ : state)
        for (const QString& t : texts)
            benchmark::DoNotOptimize(uk.parseDate(t));
    // Four texts are parsed a pass, so the item rate is per text while the reported time covers
    // all four.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(parseDate);

}  // namespace
