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
#include "framework/views/frmListView.h"
#include "platform/runtime/Locale.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <deque>

namespace {

constexpr int kRows = 100000;
const QStringList kColumns{"Region", "City", "Customer", "Qty", "Amount"};

// A memory figure of the process from /proc ("VmHWM:" peak, "VmRSS:" now), in MiB.
double statusMiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
double peakMiB() { return statusMiB("VmHWM:"); }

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
    rt::Locale::setCurrent(rt::Locale::englishUK());
    modGlobals::InitGlobals();
    const struct {
        const char* name;
        int type;
        const char* aggr;
    } defs[] = {{"Region", 10, "NONE"}, {"City", 10, "NONE"}, {"Customer", 10, "NONE"}, {"Qty", 4, "SUM"}, {"Amount", 7, "SUM"}};
    for (const auto& d : defs) {
        auto f = QX_Field::create();
        f->setName(d.name);
        f->setCaption(d.name);
        f->setDataType(std::int16_t(d.type));
        f->setAggrMethod(d.aggr);
        f->setVisible(true);
        QX_LibGlobals::QX_Fields()->Add(f, d.name);
    }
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
        auto* form = new frmListView;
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

}  // namespace
