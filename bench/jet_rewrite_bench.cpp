// Rewriting a typical statement of the old dialect (about 500 characters, as the system's SQL
// renderer writes them) into SQLite's SQL. Goal: under 20 microseconds.
#include "platform/dao/JetSqlRewriter.h"

#include <benchmark/benchmark.h>

namespace {

// Mixes two date literal forms, nested IIF/IsNull calls, & joins, a * wildcard and a bracketed
// join, so one call meets many constructs of the dialect.
const QString kStatement = QStringLiteral(
    "SELECT CLng(Customers.CustomerId) AS CustomerId, Customers.Name & ' ' & Customers.Town AS Label, "
    "IIF(IsNull(Sales.Amount),0,Sales.Amount)+IIF(IsNull(Sales.Tax),0,Sales.Tax) AS Total, "
    "Format(Sales.Sale_Date,'yyyy-mm-dd') AS SaleDay, DateDiff('d',#01-Jan-1980#,Sales.Sale_Date) AS DayNo "
    "FROM (Customers LEFT JOIN Sales ON Customers.CustomerId = Sales.CustomerId) "
    "WHERE Customers.Name LIKE 'Jo*' AND Sales.Sale_Date >= #2024/3/5# AND Sales.Active = True "
    "AND (Customers.Town='York' OR Customers.Town='Leeds') ORDER BY Customers.Name");

void BM_RewriteTypicalStatement(benchmark::State& state)
{
    for (auto _ : state) {
        auto r = dao::JetSqlRewriter::rewrite(kStatement);
        // The rewritten text is otherwise unused; handing its pointer to the library keeps the
        // optimiser from dropping the work. The result is destroyed inside the loop, so freeing it
        // is timed too.
        benchmark::DoNotOptimize(r.sql.constData());
    }
    state.counters["chars"] = double(kStatement.size());
}
BENCHMARK(BM_RewriteTypicalStatement)->Unit(benchmark::kMicrosecond);

// With no functions, dates or joins to convert, this shows the cost a call has even for a simple
// statement.
void BM_RewriteShortLookup(benchmark::State& state)
{
    // Made before the loop so that only the rewrite is timed.
    const QString sql = QStringLiteral("SELECT * FROM ZuRez_Users WHERE UserId='jsmith'");
    for (auto _ : state) {
        auto r = dao::JetSqlRewriter::rewrite(sql);
        benchmark::DoNotOptimize(r.sql.constData());
    }
}
BENCHMARK(BM_RewriteShortLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
