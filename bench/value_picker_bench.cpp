// The value picker's list of values over 100,000 values with 20 of them selected, on the headless
// grid. The rows come from an in-memory record set (reading a database is measured elsewhere).
//
//   ControllerShow    the list controller alone: Show of the value list with every row read
//                     (CompleteFill) and the first screen drawn; the list's whole length is what the
//                     picker must walk to mark its values.
//   ControllerFirst   the list controller's Show alone, first slice only, for reference.
//   PickerReady       the list-of-values control: the offer written, the 20 values written, so the
//                     list shown with every row read and the 20 rows marked, first screen drawn.
//   ReadyAgainstShow  both in the same run, alternately; counters controller_ms, picker_ms and
//                     ratio (picker / controller). Goal: ratio at most 1.5.
#include "BenchSmoke.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/clauses/Edit_ListOfValuesPresenter.h"
#include "framework/views/KGUI_ListEdit.h"
#include "platform/runtime/Locale.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <deque>

namespace {

const int kValues = benchsmoke::rows(100000);
constexpr int kSelected = 20;

QApplication& pickerApplication()
{
    static int argc = 1;
    static char name[] = "value_picker_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

QString townName(int i) { return QStringLiteral("Town %1").arg(i, 6, 10, QLatin1Char('0')); }

// The value list's rows, made once: one text column of distinct values in order.
std::shared_ptr<QX_RSEdit> towns()
{
    static std::shared_ptr<QX_RSEdit> rs = [] {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        modGlobals::InitGlobals();
        auto f = QX_Field::create();
        f->setName(QStringLiteral("Town"));
        f->setCaption(QStringLiteral("Town"));
        f->setDataType(10);
        f->setAggrMethod(QStringLiteral("NONE"));
        f->setVisible(true);
        QX_LibGlobals::QX_Fields()->Add(f, QStringLiteral("Town"));
        auto r = QX_RSEdit::create();
        r->Fields()->AddNew(QStringLiteral("Town"));
        for (int i = 0; i < kValues; ++i)
            r->AddValues({townName(i)});
        return r;
    }();
    rs->MoveFirst();
    return rs;
}

void installOpener()
{
    KGUI_ListEdit::setDefaultRecordSetOpener([](const OP_DescriptionPtr&, OP_ExpressionsPtr& fieldsList) {
        auto v = OP_Lib::OP_FormVariable(QStringLiteral("Town"));
        v->setDBName(QStringLiteral("Town"));
        fieldsList->Add(v, QStringLiteral("Town"));
        return std::static_pointer_cast<QX_IRecordset>(towns());
    });
    // The rest of a long fill would wait for the event loop; here nothing waits.
    KGUI_ListEdit::setDefaultScheduler([](std::function<void()>) {});
}

OP_DescriptionPtr valueList()
{
    return std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (Town) @()")));
}

// 20 values spread over the list.
OP_ExpressionPtr chosenTowns()
{
    auto values = OP_Expressions::create();
    for (int k = 0; k < kSelected; ++k)
        values->Add(OP_Constant::create(rt::Variant(townName(k * (kValues / kSelected) + 37))));
    return OP_Lib::OP_FormList(values);
}

void controllerShow(const OP_DescriptionPtr& desc, bool allRows)
{
    auto grid = FakeSSDBGrid::create();
    grid->setViewSize(5415, 5775);
    auto list = KGUI_ListEdit::create();
    list->Initialise(grid);
    list->ErrorIfEmpty = true;
    list->NoClicks = true;
    list->Show(desc);
    if (allRows)
        list->CompleteFill();
    grid->paint();
    benchmark::DoNotOptimize(grid->Rows());
    list->Disconnect();
}

int pickerReady(const OP_DescriptionPtr& desc, const OP_ExpressionPtr& chosen)
{
    auto grid = FakeSSDBGrid::create();
    grid->setViewSize(5415, 5775);
    auto picker = Edit_ListOfValuesPresenter::create(grid);
    picker->setSelectType(QStringLiteral("List"));
    picker->setDataDisplayed(desc);
    picker->setDataSelected(chosen);
    grid->paint();
    const int marked = grid->SelBookmarks().Count();
    picker->setDataDisplayed(nullptr);
    return marked;
}

void BM_ControllerShow(benchmark::State& state)
{
    pickerApplication();
    towns();
    installOpener();
    const OP_DescriptionPtr desc = valueList();
    for (auto _ : state)
        controllerShow(desc, true);
}
BENCHMARK(BM_ControllerShow)->Unit(benchmark::kMillisecond);

void BM_ControllerFirst(benchmark::State& state)
{
    pickerApplication();
    towns();
    installOpener();
    const OP_DescriptionPtr desc = valueList();
    for (auto _ : state)
        controllerShow(desc, false);
}
BENCHMARK(BM_ControllerFirst)->Unit(benchmark::kMillisecond);

void BM_PickerReady(benchmark::State& state)
{
    pickerApplication();
    towns();
    installOpener();
    const OP_DescriptionPtr desc = valueList();
    const OP_ExpressionPtr chosen = chosenTowns();
    int marked = 0;
    for (auto _ : state)
        marked = pickerReady(desc, chosen);
    state.counters["marked"] = marked;
}
BENCHMARK(BM_PickerReady)->Unit(benchmark::kMillisecond);

void BM_ReadyAgainstShow(benchmark::State& state)
{
    pickerApplication();
    towns();
    installOpener();
    const OP_DescriptionPtr desc = valueList();
    const OP_ExpressionPtr chosen = chosenTowns();
    using clock = std::chrono::steady_clock;
    double controllerSeconds = 0, pickerSeconds = 0;
    int marked = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        controllerShow(desc, true);
        const auto t1 = clock::now();
        marked = pickerReady(desc, chosen);
        const auto t2 = clock::now();
        controllerSeconds += std::chrono::duration<double>(t1 - t0).count();
        pickerSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["controller_ms"] = controllerSeconds / n * 1000;
    state.counters["picker_ms"] = pickerSeconds / n * 1000;
    state.counters["ratio"] = controllerSeconds > 0 ? pickerSeconds / controllerSeconds : 0;
    state.counters["marked"] = marked;
}
BENCHMARK(BM_ReadyAgainstShow)->Unit(benchmark::kMillisecond);

}  // namespace
