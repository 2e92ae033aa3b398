// Printing a long list: the print document's layout of a 100,000-row, 6-column table against the time
// QFontMetricsF alone needs to measure every cell of it, and painting a page deep in the document
// against painting the first.
//
//   LayoutList   per iteration, in the same run: every cell measured with QFontMetricsF (measure_ms),
//                then the whole table laid out by PrintDocument (layout_ms); ratio = layout / measure.
//                Goal: ratio at most 4.
//   PaintPage    page 1 and page 1000 of the laid-out list painted into a 96 dpi image (page1_ms,
//                page1000_ms); ratio = page 1000 / page 1. Goal: ratio at most 1.5. The smoke run paints
//                its last page in place of page 1000.
#include "BenchMain.h"
#include "BenchSmoke.h"
#include "platform/widgets/PrintDocument.h"
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QVector>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

const int kRows = benchsmoke::rows(100000);
constexpr int kCols = 6;

QGuiApplication& printBenchApp()
{
    static int argc = 1;
    static char name[] = "print_list_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// A customer list as a list window shows it: number, name, town, phone, e-mail, amount; every tenth
// name is long enough to wrap in its column.
const QVector<QStringList>& printBenchRows()
{
    static const QVector<QStringList> rows = [] {
        const char* towns[] = {"Thornwick", "Oldmoor", "Gullhaven", "Eastmere", "Marrowby", "Kingsholt", "Penhallow"};
        const char* names[] = {"Ashworth", "Bramblecote", "Cindermoor", "Driftwood", "Emberline", "Foxglove", "Gorsebrook"};
        QVector<QStringList> out;
        out.reserve(kRows);
        for (int i = 1; i <= kRows; ++i) {
            QString name = QStringLiteral("%1 %2 Ltd").arg(QLatin1String(names[i % 7])).arg(i);
            if (i % 10 == 0)
                name += QStringLiteral(" Removals, Storage and Furniture Restoration");
            out.append({QString::number(i), name, QLatin1String(towns[i % 7]), QStringLiteral("01632 %1").arg(960000 + i % 1000),
                        QStringLiteral("info%1@example.test").arg(i), QString::number(i * 1.25, 'f', 2)});
        }
        return out;
    }();
    return rows;
}

const QVector<PrintDocument::Column>& printBenchColumns()
{
    static const QVector<PrintDocument::Column> cols = {
        {800, PrintDocument::AlignRight}, {2600, PrintDocument::AlignLeft}, {1400, PrintDocument::AlignLeft},
        {1400, PrintDocument::AlignLeft}, {2000, PrintDocument::AlignLeft}, {1000, PrintDocument::AlignRight}};
    return cols;
}

const QStringList& printBenchHeader()
{
    static const QStringList header = {"Customer", "Name", "City", "Phone", "E-mail", "Amount"};
    return header;
}

void printBenchLayout(PrintDocument& doc)
{
    doc.Font = PrintFont{QStringLiteral("Arial"), 8.25, false, false, 0};
    doc.Footer = QStringLiteral("Larkspur & Finch Trading||Printed on 14/12/2026");
    doc.StartDoc();
    doc.StartTable(printBenchColumns(), printBenchHeader());
    for (const QStringList& row : printBenchRows())
        doc.AddRow(row);
    doc.EndTable();
    doc.EndDoc();
}

double printBenchMs(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_LayoutList(benchmark::State& state)
{
    printBenchApp();
    const auto& rows = printBenchRows();
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    const QFontMetricsF metrics(font);
    double measureTotal = 0, layoutTotal = 0;
    int pages = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        double sum = 0;
        for (const QStringList& row : rows)
            for (const QString& cell : row)
                sum += metrics.horizontalAdvance(cell);
        benchmark::DoNotOptimize(sum);
        const auto t1 = std::chrono::steady_clock::now();
        PrintDocument doc;
        printBenchLayout(doc);
        const auto t2 = std::chrono::steady_clock::now();
        pages = doc.PageCount();
        measureTotal += printBenchMs(t0, t1);
        layoutTotal += printBenchMs(t1, t2);
    }
    const double n = double(state.iterations());
    state.counters["measure_ms"] = measureTotal / n;
    state.counters["layout_ms"] = layoutTotal / n;
    state.counters["ratio"] = layoutTotal / measureTotal;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_LayoutList)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(3));

void BM_PaintPage(benchmark::State& state)
{
    printBenchApp();
    static PrintDocument* doc = [] {
        auto* d = new PrintDocument;
        printBenchLayout(*d);
        return d;
    }();
    // The smoke run's short list has few pages: its last stands for the deep one.
    const int deepPage = benchsmoke::on() ? doc->PageCount() : 1000;
    if (doc->PageCount() < deepPage || deepPage < 1) {
        state.SkipWithError("fewer than 1000 pages");
        return;
    }
    const double dpi = 96;
    QImage img(int(doc->PageWidth() * dpi / 1440) + 1, int(doc->PageHeight() * dpi / 1440) + 1, QImage::Format_RGB32);
    double first = 0, deep = 0;
    for (auto _ : state) {
        for (double* total : {&first, &deep}) {
            const int page = total == &first ? 1 : deepPage;
            img.fill(Qt::white);
            const auto t0 = std::chrono::steady_clock::now();
            QPainter p(&img);
            doc->PaintPage(page, p, dpi);
            p.end();
            const auto t1 = std::chrono::steady_clock::now();
            *total += printBenchMs(t0, t1);
        }
    }
    const double n = double(state.iterations());
    state.counters["page1_ms"] = first / n;
    state.counters["page1000_ms"] = deep / n;
    state.counters["ratio"] = deep / first;
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(50));

}  // namespace

int main(int argc, char** argv) { benchmain::runThenExit(argc, argv); }
