// Showing an enquiry of 100,000 rows in a list view: from an opened record set to a view that shows
// its first screen and scrolls. The rows come from an in-memory record set (reading a database is
// measured by dao_snapshot_bench), grouped by Region and City with subtotals by Region.
//
//   FirstScreen   Show and the first screen drawn, on the headless grid; the rest of the rows are
//                 read afterwards in slices (not timed). Goal: independent of the list's length.
//   AllRows       Show, every row read with its totals, first and last screens drawn.
//   QtFirstScreen the same on the Qt grid (offscreen platform), until the first paint is done.
//
// Counters: rows shown, rows drawn, the process's peak resident memory (VmHWM) and its resident memory
// before any list (the application and the 100,000 source rows), in MiB.
//
//   FreshFirstScreen/N  a copy of this program started for each iteration (--child) on a database file
//                       of N rows (10,000, 100,000, 1,000,000): the time is the child's own, from
//                       opening the file through parsing and running the enquiry to the list window's
//                       first screen painted offscreen. Goal for 1M rows: at most 300 ms.
//   FreshAllRows/N      the same, then every row read with its totals and the last screen painted.
//                       peak_MiB is the child's peak resident memory (its own VmHWM: ru_maxrss of a
//                       spawned child carries the parent's peak through execve).
#include "BenchMain.h"
#include "BenchSmoke.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmResults.h"
#include "datalib/engine/QX_RecordSet.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/Locale.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <deque>
#include <map>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

#include "bench/BenchListSource.h"
#include "bench/BenchProcess.h"
#include "bench/BenchTableFile.h"

namespace {

using namespace benchproc;

const int kRows = benchsmoke::rows(100000);
const QStringList kColumns{"Region", "City", "Customer", "Qty", "Amount"};

// Resident memory once the application and the opened record set exist, before any list.
double& baselineMiB()
{
    static double v = 0;
    return v;
}

QApplication& application()
{
    static int argc = 1;
    static char name[] = "list_view_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

void setUpDictionary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    benchlist::dictionary({{"Region", 10, "", "NONE"},
                           {"City", 10, "", "NONE"},
                           {"Customer", 10, "", "NONE"},
                           {"Qty", 4, "", "SUM"},
                           {"Amount", 7, "", "SUM"}});
}

// The opened record set of the enquiry, made once: rows ordered by Region and City.
std::shared_ptr<QX_RSEdit> source()
{
    static std::shared_ptr<QX_RSEdit> rs = [] {
        setUpDictionary();
        auto r = QX_RSEdit::create();
        for (const QString& c : kColumns)
            r->Fields()->AddNew(c);
        for (int i = 0; i < kRows; ++i) {
            const int region = i * 4 / kRows;
            const int city = i * 40 / kRows;
            r->AddValues({QStringLiteral("Region %1").arg(region), QStringLiteral("City %1").arg(city),
                          QStringLiteral("Customer number %1").arg(i), rt::Variant(i % 50), rt::Variant((i % 1000) * 1.25)});
        }
        baselineMiB() = statusMiB("VmRSS:");
        return r;
    }();
    rs->MoveFirst();
    return rs;
}

KGUI_ListEdit::RecordSetOpener opener()
{
    return [](const OP_DescriptionPtr&, OP_ExpressionsPtr& fieldsList) {
        for (const QString& n : kColumns) {
            auto v = OP_Lib::OP_FormVariable(n);
            v->setDBName(n);
            fieldsList->Add(v, n);
        }
        return std::static_pointer_cast<QX_IRecordset>(source());
    };
}

OP_DescriptionPtr enquiry()
{
    return std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription(QStringLiteral("get (Customer, Qty, Amount) by (Region, City)")));
}

// Slices of a long fill wait here instead of on the event loop.
std::deque<std::function<void()>>& later()
{
    static std::deque<std::function<void()>> q;
    return q;
}

void BM_FirstScreen(benchmark::State& state)
{
    application();
    source();
    KGUI_ListEdit::setDefaultScheduler([](std::function<void()> f) { later().push_back(std::move(f)); });
    const OP_DescriptionPtr desc = enquiry();
    long shown = 0, drawn = 0;
    for (auto _ : state) {
        auto grid = FakeSSDBGrid::create();
        grid->setViewSize(9000, 6000);
        auto list = KGUI_ListEdit::create();
        list->Initialise(grid);
        list->setRecordSetOpener(opener());
        list->setTotalsText(QStringLiteral("(Region)"));
        list->Show(desc);
        grid->paint();
        benchmark::DoNotOptimize(grid->text(0, 3));
        state.PauseTiming();
        shown = grid->Rows();
        drawn = grid->rowsDrawnCount();
        later().clear();
        list->Disconnect();
        state.ResumeTiming();
    }
    KGUI_ListEdit::setDefaultScheduler(nullptr);
    state.counters["rows_at_first_screen"] = double(shown);
    state.counters["rows_drawn"] = double(drawn);
    state.counters["peak_MiB"] = peakMiB();
    state.counters["baseline_MiB"] = baselineMiB();
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond);

void BM_AllRows(benchmark::State& state)
{
    application();
    source();
    const OP_DescriptionPtr desc = enquiry();
    long shown = 0, drawn = 0;
    for (auto _ : state) {
        auto grid = FakeSSDBGrid::create();
        grid->setViewSize(9000, 6000);
        auto list = KGUI_ListEdit::create();
        list->Initialise(grid);
        list->setRecordSetOpener(opener());
        list->setTotalsText(QStringLiteral("(Region)"));
        list->Show(desc);
        list->CompleteFill();
        grid->paint();
        grid->MoveLast();
        grid->paint();
        benchmark::DoNotOptimize(grid->text(grid->Rows() - 1, 1));
        state.PauseTiming();
        shown = grid->Rows();
        drawn = grid->rowsDrawnCount();
        list->Disconnect();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(shown);
    state.counters["rows_drawn"] = double(drawn);
    state.counters["peak_MiB"] = peakMiB();
    state.counters["baseline_MiB"] = baselineMiB();
}
BENCHMARK(BM_AllRows)->Unit(benchmark::kMillisecond);

void BM_QtFirstScreen(benchmark::State& state)
{
    application();
    source();
    KGUI_ListEdit::setDefaultScheduler([](std::function<void()> f) { later().push_back(std::move(f)); });
    const OP_DescriptionPtr desc = enquiry();
    long shown = 0, drawn = 0;
    for (auto _ : state) {
        auto* form = new frmResults;
        form->resize(800, 600);
        form->ctlObject()->setRecordSetOpener(opener());
        form->ctlObject()->setTotalsText(QStringLiteral("(Region)"));
        form->show();
        form->ShowEnquiry(desc);
        form->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        shown = form->Grid()->control().Rows();
        drawn = form->Grid()->control().rowsDrawnCount();
        later().clear();
        delete form;
        state.ResumeTiming();
    }
    KGUI_ListEdit::setDefaultScheduler(nullptr);
    state.counters["rows_at_first_screen"] = double(shown);
    state.counters["rows_drawn"] = double(drawn);
    state.counters["peak_MiB"] = peakMiB();
    state.counters["baseline_MiB"] = baselineMiB();
}
BENCHMARK(BM_QtFirstScreen)->Unit(benchmark::kMillisecond);

// ---- Fresh processes on a database file --------------------------------------------------------------

const char* kListSelect = "SELECT Region, City, Customer, Qty, Amount FROM Sale ORDER BY Region, City";

// The file of n rows, grouped as the in-memory source is, with an index that serves the enquiry's order.
QString dataFile(long n)
{
    static std::map<long, QString> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    const QString p = dataFolder() + QStringLiteral("/list_%1.db").arg(n);
    if (QFileInfo::exists(p))
        return made[n] = p;
    benchfile::make(p, QStringLiteral("Sale"),
                    {{"Region", dao::dbText, 30}, {"City", dao::dbText, 30}, {"Customer", dao::dbText, 50}, {"Qty", dao::dbLong, 0},
                     {"Amount", dao::dbDouble, 0}},
                    n,
                    [n](sqlite3_stmt* ins, long i) {
                        char region[32], city[32], customer[48];
                        std::snprintf(region, sizeof region, "Region %ld", i * 4 / n);
                        std::snprintf(city, sizeof city, "City %ld", i * 40 / n);
                        std::snprintf(customer, sizeof customer, "Customer number %ld", i);
                        sqlite3_bind_text(ins, 1, region, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_text(ins, 2, city, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_text(ins, 3, customer, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_int(ins, 4, int(i % 50));
                        sqlite3_bind_double(ins, 5, double(i % 1000) * 1.25);
                    },
                    "CREATE INDEX SaleByCity ON Sale (Region, City)");
    return made[n] = p;
}

// One list window in a fresh process: prints the seconds from opening the database file to the first
// screen painted (mode "first"), or to the last screen painted after every row was read ("all").
int runChild(const char* mode, long n, const char* path)
{
    application();
    setUpDictionary();
    const bool all = std::strcmp(mode, "all") == 0;
    if (!all)
        KGUI_ListEdit::setDefaultScheduler([](std::function<void()> f) { later().push_back(std::move(f)); });
    const auto t0 = std::chrono::steady_clock::now();
    auto db = dao::DBEngine::instance().OpenDatabase(QString::fromUtf8(path));
    const KGUI_ListEdit::RecordSetOpener open = benchlist::opener(db, kColumns, kListSelect);
    auto* form = new frmResults;
    form->resize(800, 600);
    form->ctlObject()->setRecordSetOpener(open);
    form->ctlObject()->setTotalsText(QStringLiteral("(Region)"));
    form->show();
    form->ShowEnquiry(enquiry());
    if (all) {
        form->ctlObject()->CompleteFill();
        form->Grid()->control().MoveLast();
    }
    form->repaint();
    QApplication::processEvents();
    const auto t1 = std::chrono::steady_clock::now();
    const long rows = form->ctlObject()->RecordCount();
    std::printf("%.9f %.3f\n", std::chrono::duration<double>(t1 - t0).count(), peakMiB());
    std::fflush(stdout);
    // The process ends here: tearing the window and a million rows down is not part of the figure.
    std::_Exit(rows >= (all ? n : std::min(n, 100L)) && form->Grid()->control().rowsDrawnCount() > 0 ? 0 : 1);
}

struct ChildResult {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

ChildResult spawnChild(const char* mode, long n)
{
    ChildResult r;
    const std::string out = runSelf(mode, n, dataFile(n).toStdString(), r.ok);
    double secs = 0, peak = 0;
    r.ok = r.ok && std::sscanf(out.c_str(), "%lf %lf", &secs, &peak) == 2;
    r.seconds = secs;
    r.peakMiB = peak;
    return r;
}

void fresh(benchmark::State& state, const char* mode)
{
    const long n = state.range(0);
    dataFile(n);
    timeChildren(state, [&] { return spawnChild(mode, n); });
}

// The sizes of the fresh-process runs; the smoke run starts one child of each kind.
void freshSizes(benchmark::internal::Benchmark* b)
{
    if (benchsmoke::on()) {
        b->Arg(100);
        return;
    }
    for (long n : {10000L, 100000L, 1000000L})
        b->Arg(n);
}

void BM_FreshFirstScreen(benchmark::State& state) { fresh(state, "first"); }
BENCHMARK(BM_FreshFirstScreen)->Apply(freshSizes)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FreshAllRows(benchmark::State& state) { fresh(state, "all"); }
BENCHMARK(BM_FreshAllRows)->Apply(freshSizes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], std::atol(argv[3]), argv[4]);
    setSelfPath(argv[0]);
    benchmain::runThenExit(argc, argv);
}
