// Planning a ten-item enquiry with a fixed clause and a break-by over a dictionary of 300 fields and
// 40 table rules: the whole extraction (expansion, user filter, planning), and the planner alone, cold
// (a new extraction each time) and with the plan cache of one extraction: reusing the kept
// translation, translating again (the kept translations made stale each time), and planning the same
// enquiry over and over within one extraction.
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_QR_Table.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/modExpand.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Locale.h"
#include <benchmark/benchmark.h>

namespace {

// 40 entities E00..E39, E<k> belonging to E<k/2>; table T<k> holds E<k>, its parent entity and six or
// seven measures F<k>_<j>: 300 fields in all.
const int kTables = 40;

QString entity(int k) { return QStringLiteral("E%1").arg(k, 2, 10, QLatin1Char('0')); }
QString measure(int k, int j) { return QStringLiteral("F%1_%2").arg(k).arg(j); }
int measures(int k) { return k < 20 ? 7 : 6; }

const QString kEnquiry = QStringLiteral(
    "get (F10_0, F10_1, F10_2, F10_3, F10_4, F10_5, F10_6, F10_0 + F10_1, F10_2 - F10_3, F10_4 * 2) "
    "@(E02 = 1, E05 = (1, 2, 3)) by (E01)");

class PlainRenderer : public OP_IToString {
public:
    QString toString(const OP_ExpressionPtr& ex) override { return ex ? ex->toString() : QString(); }
};

class PassThroughDatabase : public DB_IDatabase {
public:
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString&, const QString&) override
    {
        return Req;
    }
};

void addField(const QString& name, int type, bool isEntity)
{
    auto f = QX_Field::create();
    f->setName(name);
    f->setCaption(name);
    f->setDataType(std::int16_t(type));
    f->setIsEntity(isEntity);
    f->setVisible(true);
    f->setAggrMethod(isEntity ? QStringLiteral("NONE") : QStringLiteral("SUM"));
    QX_LibGlobals::QX_Fields()->Add(f, name);
    QX_LibGlobals::QX_Depends()->AddNew(name);
    if (isEntity) {
        QX_LibGlobals::QX_Entities()->Add(f, name);
        QX_LibGlobals::QX_Parents()->AddNew(name);
    }
}

void setUpDictionary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    rt::Locale::setCurrent(rt::Locale::englishUK());
    modGlobals::InitGlobals();
    modGlobals::setQXVersion(20108);
    QX_LibGlobals::setQX_GetSQLObj(std::make_shared<PlainRenderer>());
    QX_LibGlobals::setDB_Database(std::make_shared<PassThroughDatabase>());

    for (int k = 0; k < kTables; ++k)
        addField(entity(k), 4, true);
    for (int k = 0; k < kTables; ++k)
        for (int j = 0; j < measures(k); ++j)
            addField(measure(k, j), 7, false);

    auto rules = QX_QueryRules::create(QStringLiteral("All"));
    for (int k = 0; k < kTables; ++k) {
        QStringList columns{entity(k)};
        if (k > 0)
            columns << entity(k / 2);
        for (int j = 0; j < measures(k); ++j)
            columns << measure(k, j);
        auto table = DB_Table::create();
        table->setName(QStringLiteral("T%1").arg(k));
        auto row = rt::Collection::create();
        row->Add(rt::Variant(columns.join(QStringLiteral(", "))), QStringLiteral("fieldsList"));
        row->Add(rt::Variant(QStringLiteral("(") + entity(k) + QStringLiteral(")")), QStringLiteral("Uids"));
        table->Initialise(row);
        QX_LibGlobals::DB_Objects()->Add(table, table->Name());

        auto rule = QX_QR_Table::create();
        rule->setName(table->Name());
        rules->Add(rule, rule->Name());
        auto attrs = rt::Collection::create();
        attrs->Add(rt::Variant(table->Name()), QStringLiteral("DBObject"));
        attrs->Add(rt::Variant(entity(k)), QStringLiteral("entity"));
        attrs->Add(rt::Variant::null(), QStringLiteral("descript"));
        rule->Initialise(attrs);
    }
    rules->BuildHash();
    QX_LibGlobals::setQX_QueryRules(rules);
    QX_LibGlobals::setQX_Rule(rules);
    QX_Lib::QX_FinaliseDependancies();
}

OP_DescriptionPtr enquiry() { return std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(kEnquiry)); }

// The expanded enquiry, as the planner receives it.
OP_DescriptionPtr expanded()
{
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    OP_ExpressionsPtr output, breakBy;
    OP_DescriptionPtr out;
    modExpand::KGUI_ExpandDesc(enquiry(), output, breakBy, out);
    return out;
}

void BM_ExtractCold(benchmark::State& state)
{
    setUpDictionary();
    for (auto _ : state) {
        auto fields = OP_Expressions::create();
        DB_ObjectPtr dbo;
        QX_Lib::QX_ExtractData(enquiry(), QStringLiteral("DB_View"), fields, dbo, false);
        benchmark::DoNotOptimize(dbo);
    }
}
BENCHMARK(BM_ExtractCold)->Unit(benchmark::kMicrosecond);

void BM_PlanCold(benchmark::State& state)
{
    setUpDictionary();
    const OP_DescriptionPtr desc = expanded();
    for (auto _ : state) {
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        auto dbo = QX_LibGlobals::QX_Rule()->TranslateQuery(desc);
        benchmark::DoNotOptimize(dbo);
    }
}
BENCHMARK(BM_PlanCold)->Unit(benchmark::kMicrosecond);

// A copy of the scratch entries one planning left, as a repeated planning within one extraction starts
// from them. The column-name register is the extraction's own: a copy, so that names do not pile up.
rt::CollectionPtr copyOf(const rt::CollectionPtr& planned)
{
    auto resources = rt::Collection::create();
    for (int i = 1; i <= planned->Count(); ++i) {
        rt::Variant entry = planned->Item(i);
        if (planned->KeyAt(i) == QLatin1String("Names")) {
            auto names = rt::Collection::create(rt::Collection::Policy::Lenient);
            for (int n = 1; n <= entry.as<rt::Collection>()->Count(); ++n)
                names->Add(entry.as<rt::Collection>()->Item(n), entry.as<rt::Collection>()->KeyAt(n));
            entry = rt::Variant(names);
        }
        resources->Add(entry, planned->KeyAt(i));
    }
    return resources;
}

void BM_PlanWithCache(benchmark::State& state)
{
    setUpDictionary();
    const OP_DescriptionPtr desc = expanded();
    // The plans one planning of the enquiry leaves in QX_Resources; every timed planning starts from
    // them, as a repeated planning within one extraction does.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    QX_LibGlobals::QX_Rule()->TranslateQuery(desc);
    const rt::CollectionPtr planned = QX_LibGlobals::QX_Resources();
    for (auto _ : state) {
        QX_LibGlobals::setQX_Resources(copyOf(planned));
        auto dbo = QX_LibGlobals::QX_Rule()->TranslateQuery(desc);
        benchmark::DoNotOptimize(dbo);
    }
}
BENCHMARK(BM_PlanWithCache)->Unit(benchmark::kMicrosecond);

// As above, but every kept translation is stale (as after a change of the rules), so the cached plan's
// rule translates again: the planner's cached time without the kept translation.
void BM_PlanWithCacheTranslatingAgain(benchmark::State& state)
{
    setUpDictionary();
    const OP_DescriptionPtr desc = expanded();
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    QX_LibGlobals::QX_Rule()->TranslateQuery(desc);
    const rt::CollectionPtr planned = QX_LibGlobals::QX_Resources();
    for (auto _ : state) {
        QX_LibGlobals::setQX_Resources(copyOf(planned));
        QX_LibGlobals::InvalidatePlans();
        auto dbo = QX_LibGlobals::QX_Rule()->TranslateQuery(desc);
        benchmark::DoNotOptimize(dbo);
    }
}
BENCHMARK(BM_PlanWithCacheTranslatingAgain)->Unit(benchmark::kMicrosecond);

// The same enquiry planned again and again within one extraction.
void BM_PlanRepeatedInOneExtraction(benchmark::State& state)
{
    setUpDictionary();
    const OP_DescriptionPtr desc = expanded();
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    for (auto _ : state) {
        auto dbo = QX_LibGlobals::QX_Rule()->TranslateQuery(desc);
        benchmark::DoNotOptimize(dbo);
    }
}
BENCHMARK(BM_PlanRepeatedInOneExtraction)->Unit(benchmark::kMicrosecond);

}  // namespace
