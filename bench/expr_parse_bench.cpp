// Parsing and printing typical enquiries: a details enquiry with an empty fixed clause, and a ten-item
// enquiry with a fixed clause and a break-by. The parse-and-print runs report enquiries per second.
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Parse.h"
#include "platform/runtime/Locale.h"
#include <benchmark/benchmark.h>

namespace {

// UserId and UserFilter are registered by setUpDictionary. A field name added to either enquiry
// text needs an entry in its table as well.
const QString kDetails = QStringLiteral("get (UserId Details (UserFilter)) @()");
// Eight plain fields and two calculated ones, while the fixed clause mixes a single value, a list,
// a date range and a comparison.
const QString kTenItems = QStringLiteral(
    "get (Sales, Count, Amount, Price, Qty, Cost, Discount, Tax, Sales - Cost, Sales / Count) "
    "@(Year = 2004, Region = (North, South), Date = 01/01/2004 - 31/12/2004, Amount >= 100) "
    "by (Region, Product)");

// The dictionary is global to the process, so the first benchmark to run fills it and later calls
// return at once. Each benchmark calls this before its timed loop, which keeps the set-up out of
// the figures.
void setUpDictionary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Fixes the locale instead of leaving it to the machine: 31/12/2004 in the ten-item enquiry is
    // a date only when the day comes first.
    rt::Locale::setCurrent(rt::Locale::englishUK());
    modGlobals::InitGlobals();
    struct F { const char* name; int type; bool entity; } defs[] = {
        {"UserId", 4, true}, {"UserFilter", 10, false}, {"Sales", 7, false}, {"Count", 4, false},
        {"Amount", 7, false}, {"Price", 7, false}, {"Qty", 4, false}, {"Cost", 7, false},
        {"Discount", 7, false}, {"Tax", 7, false}, {"Year", 4, false}, {"Region", 10, true},
        {"Date", 8, false}, {"Product", 4, true},
    };
    for (const auto& d : defs) {
        auto f = QX_Field::create();
        f->setName(d.name);
        f->setCaption(d.name);
        f->setDataType(std::int16_t(d.type));
        f->setIsEntity(d.entity);
        f->setVisible(true);
        QX_LibGlobals::QX_Fields()->Add(f, d.name);
    }
}

// A new OP_Parse is made for each call, so its construction and Initialise count in the parse
// times. Description hands the tree back through its reference argument, and the shared result
// outlives the parser.
OP_ExpressionPtr parse(const QString& text)
{
    OP_Parse p;
    p.Initialise(text);
    OP_ExpressionPtr result;
    p.Description(result);
    return result;
}

void BM_ParseDetails(benchmark::State& state)
{
    setUpDictionary();
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(kDetails));
}
BENCHMARK(BM_ParseDetails);

void BM_PrintDetails(benchmark::State& state)
{
    setUpDictionary();
    // Parsed once ahead of the loop, so that only toString is timed.
    auto tree = parse(kDetails);
    for (auto _ : state)
        benchmark::DoNotOptimize(tree->toString());
}
BENCHMARK(BM_PrintDetails);

void BM_ParseTenItems(benchmark::State& state)
{
    setUpDictionary();
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(kTenItems));
}
BENCHMARK(BM_ParseTenItems);

void BM_PrintTenItems(benchmark::State& state)
{
    setUpDictionary();
    auto tree = parse(kTenItems);
    for (auto _ : state)
        benchmark::DoNotOptimize(tree->toString());
}
BENCHMARK(BM_PrintTenItems);

void BM_ParsePrintTenItems(benchmark::State& state)
{
    setUpDictionary();
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(kTenItems)->toString());
    // One iteration handles one enquiry, so the items per second are enquiries per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePrintTenItems);

void BM_ParsePrintDetails(benchmark::State& state)
{
    setUpDictionary();
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(kDetails)->toString());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePrintDetails);

// Tokens and keywords dominate reading: a long list of names, and one of quoted texts and numbers.
void BM_ParseLongLists(benchmark::State& state)
{
    setUpDictionary();
    QStringList names, values;
    // Gives 40 equal calculated items, and 40 differing quoted texts from "Region 0" to "Region
    // 39".
    for (int i = 0; i < 40; ++i) {
        names << QStringLiteral("Sales + Cost * 2");
        values << QStringLiteral("\"Region %1\"").arg(i);
    }
    const QString text = QStringLiteral("get (") + names.join(QStringLiteral(", ")) + QStringLiteral(") @(Region = (") +
                         values.join(QStringLiteral(", ")) + QStringLiteral("))");
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(text));
    // An item here is the whole enquiry, not one of its 40 names or values.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseLongLists);

}  // namespace
