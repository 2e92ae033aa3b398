// Marking rows of a long list by keys on the Qt grid (offscreen), its rows served by bookmark as a list
// view serves them, with the new-record line below them as an editable list has it: a click on the
// first row, then Ctrl+Shift+End marks to the last record, and Shift+Up and Shift+Down reach back and
// forth from there. Sizes of 10,000, 100,000 and 1,000,000 rows.
//
//   MarkToEnd/N        Ctrl+Shift+End from the first row (the list back at its first row untimed).
//                      Baseline: CtrlEnd/N, the same move without Shift (onto the new-record line,
//                      nothing more marked).
//   ShiftUpDown/N      with every row from the first to the last marked, one press of Shift+Up or
//                      Shift+Down (they alternate). Baseline: UpDown/N, Up and Down alone at the end of
//                      the list. Goal: each press at most 10 ms at 1,000,000 rows.
//
// Counters: marked (rows marked after the press), marking_KiB (what the grid's marking holds, from the
// marking itself), rss_growth_MiB (the process's resident memory after the first Ctrl+Shift+End less
// before it). Goal: the marking holds at most 1 MiB whatever the range.
#include "BenchMain.h"
#include "BenchProcess.h"
#include "BenchSmoke.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using namespace benchproc;

// A grid of n rows of three columns; bookmarks are 1-based positions, cells are made as rows are read.
struct Bench {
    std::unique_ptr<SSDBGridWidget> widget;
    std::vector<rt::ScopedConnection> conns;

    explicit Bench(int rows)
    {
        widget = std::make_unique<SSDBGridWidget>(QStringLiteral("grdList"));
        widget->resize(800, 600);
        SSDBGridControl& g = widget->control();
        for (int c = 0; c < 3; ++c) {
            SSColumn& col = g.Columns().Add();
            col.setName(QStringLiteral("F%1").arg(c));
            col.setCaption(QStringLiteral("Field %1").arg(c));
        }
        g.setAllowUpdate(false);
        g.setAllowAddNew(true);
        conns.emplace_back(g.UnboundReadData.connect([rows](SSRowBuffer& buf, const rt::Variant& start, bool back) {
            int pos = start.isNull() ? (back ? rows : 1) : int(start.toLong()) + (back ? -1 : 1);
            int n = 0;
            while (n < buf.RowCount() && pos >= 1 && pos <= rows) {
                buf.setBookmark(n, pos);
                for (int c = 0; c < 3; ++c)
                    buf.setValue(n, c, QStringLiteral("r%1c%2").arg(pos).arg(c));
                ++n;
                pos += back ? -1 : 1;
            }
            buf.setRowCount(n);
        }));
        g.setRows(rows);
        widget->show();
        QApplication::processEvents();
        widget->setFocus();
        // The first row's cell clicked: the row current and marked, the anchor of the ranges.
        g.requestMove(0, 1);
        g.cellChosen(0, 0, false);
        QApplication::processEvents();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods)
    {
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(widget.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QCoreApplication::sendEvent(widget.get(), &up);
    }
    // The first row again, alone marked, as after the click.
    void home()
    {
        press(Qt::Key_Home, Qt::ControlModifier);
        widget->control().SelBookmarks().RemoveAll();
        widget->control().cellChosen(0, 0, false);
    }
    SSDBGridControl& grid() { return widget->control(); }
};

void sizes(benchmark::internal::Benchmark* b)
{
    for (long n : {10000L, 100000L, 1000000L})
        b->Arg(benchsmoke::rows(n));
}

void markToEnd(benchmark::State& state, Qt::KeyboardModifiers mods)
{
    const int rows = int(state.range(0));
    const double before = statusMiB("VmRSS:");
    Bench b(rows);
    double growth = -1;
    for (auto _ : state) {
        state.PauseTiming();
        b.home();
        const double rss = statusMiB("VmRSS:");
        state.ResumeTiming();
        b.press(Qt::Key_End, mods);
        state.PauseTiming();
        if (growth < 0)
            growth = statusMiB("VmRSS:") - rss;
        state.ResumeTiming();
    }
    (void)before;
    // Shift marks through the last record; Ctrl+End alone goes on to the new-record line.
    if (b.grid().currentRow() != ((mods & Qt::ShiftModifier) ? rows - 1 : rows))
        state.SkipWithError("the end of the list was not reached");
    state.counters["marked"] = double(b.grid().SelBookmarks().Count());
    state.counters["marking_KiB"] = double(b.grid().SelBookmarks().memoryBytes()) / 1024.0;
    state.counters["rss_growth_MiB"] = growth;
}

void BM_MarkToEnd(benchmark::State& state) { markToEnd(state, Qt::ControlModifier | Qt::ShiftModifier); }
void BM_CtrlEnd(benchmark::State& state) { markToEnd(state, Qt::ControlModifier); }
BENCHMARK(BM_MarkToEnd)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CtrlEnd)->Apply(sizes)->Unit(benchmark::kMillisecond);

void upDown(benchmark::State& state, Qt::KeyboardModifiers mods)
{
    const int rows = int(state.range(0));
    Bench b(rows);
    b.press(Qt::Key_End, Qt::ControlModifier | mods);
    bool up = true;
    for (auto _ : state) {
        b.press(up ? Qt::Key_Up : Qt::Key_Down, mods);
        up = !up;
    }
    state.counters["marked"] = double(b.grid().SelBookmarks().Count());
    state.counters["marking_KiB"] = double(b.grid().SelBookmarks().memoryBytes()) / 1024.0;
    if (b.grid().currentRow() < rows - 2)
        state.SkipWithError("the presses left the end of the list");
}

void BM_ShiftUpDown(benchmark::State& state) { upDown(state, Qt::ShiftModifier); }
void BM_UpDown(benchmark::State& state) { upDown(state, Qt::NoModifier); }
BENCHMARK(BM_ShiftUpDown)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpDown)->Apply(sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv);
}
