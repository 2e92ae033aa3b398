// The rule set as planner: choice by quality and cost, the index by first data item, Offline, the plan
// cache of one extraction, partial answers and the user's filter as a boundary. The rules here are
// stand-ins that answer with the scores a test gives them.
#include "PlannerFixture.h"

using namespace plannertest;

namespace {

// Answers every enquiry it is asked with a fixed score; its answer keeps the first `answers` data
// items (all when negative) and the fixed items not listed in `drops`.
class ScoredRule : public rt::Object, public QX_IQueryRule {
public:
    ScoredRule(QString name, QStringList provides, std::int32_t quality, std::int32_t cost)
        : quality(quality), cost(cost), name_(std::move(name)), provides_(std::move(provides))
    {
    }
    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    void Initialise(const rt::CollectionPtr&) override {}
    // A null answer marks a generic rule, one not tied to a first data item. With names in
    // `provides_`, each becomes a variable under which BuildHash can index the rule.
    OP_ExpressionsPtr Vars() const override
    {
        if (provides_.isEmpty())
            return nullptr;
        auto vars = OP_Expressions::create();
        for (const QString& p : provides_)
            vars->Add(OP_Variable::create(p), p);
        return vars;
    }
    // The scores are fixed, so the enquiry's content changes only the answer, not the quality or
    // cost. Trimming works on a copy, because the same enquiry is passed on to the next rule.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& q, std::int32_t& c) override
    {
        // Counting calls lets a test tell a reused plan, where one rule is asked, from a full
        // search, where all the indexed and generic ones are.
        ++assessed;
        descOut = std::static_pointer_cast<OP_Description>(desc->Copy());
        // Items are numbered from 1, so removing the one at Count() takes the last. With `answers`
        // = 1 and three items, items 3 and 2 go and item 1 stays.
        if (answers >= 0)
            while (descOut->Data()->Count() > answers)
                descOut->Data()->Remove(descOut->Data()->Count());
        const OP_ExpressionsPtr fixed = descOut->Fixed();
        // Runs backwards because Remove(i) shifts the later items down; going forwards would skip
        // the one after each removal. The name compared is the first argument of the fixed item,
        // City in City = Leeds.
        for (int i = fixed->Count(); i >= 1; --i)
            if (drops.contains(fixed->item(i)->Arguments()->item(1)->toString(), Qt::CaseInsensitive))
                fixed->Remove(i);
        q = quality;
        c = cost;
    }
    // Gives an empty object carrying the rule's name. The scores a test sets have no effect here.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr&) override
    {
        auto o = DB_Object::create();
        o->setName(name_);
        return o;
    }

    std::int32_t quality;
    std::int32_t cost;
    int answers = -1;
    QStringList drops;
    int assessed = 0;

private:
    QString name_;
    QStringList provides_;
};
using ScoredRulePtr = std::shared_ptr<ScoredRule>;

class RuleSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        // A log path already set in the environment is kept; only an empty one is pointed at the
        // temporary directory.
        if (qEnvironmentVariable("LogFileXX").isEmpty())
            qputenv("LogFileXX", QFile::encodeName(QDir::tempPath() + QStringLiteral("/datalib_tests_planner.log")));
        modGlobals::InitGlobals();
        // Customer and City are entities, Amount and Year are not. The fields must be in the
        // dictionary under their names before a test reads enquiries that use them.
        for (const char* name : {"Customer", "Amount", "City", "Year"}) {
            auto f = QX_Field::create();
            f->setName(QString::fromLatin1(name));
            f->setCaption(f->Name());
            f->setDataType(name == QLatin1String("City") ? 10 : 4);
            f->setIsEntity(name == QLatin1String("Customer") || name == QLatin1String("City"));
            QX_LibGlobals::QX_Fields()->Add(f, f->Name());
        }
        set = QX_QueryRules::create(QStringLiteral("All"));
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        // One above 20105, the version at which the plan cache is no longer used, so tests here
        // start with plan reuse switched on.
        modGlobals::setQXVersion(20106);
    }
    // The resources and globals are shared by the whole process, so they are reset to keep one
    // test's plans and fields out of the next.
    void TearDown() override
    {
        QX_LibGlobals::setQX_Resources(nullptr);
        modGlobals::InitGlobals();
    }
    // The index is rebuilt after each addition, so a rule can also be added halfway through a
    // test. The returned pointer stays shared with the set, which lets a test change the scores
    // later.
    ScoredRulePtr add(const char* name, QStringList provides, std::int32_t quality, std::int32_t cost)
    {
        auto r = std::make_shared<ScoredRule>(QString::fromLatin1(name), std::move(provides), quality, cost);
        set->Add(r, r->Name());
        set->BuildHash();
        return r;
    }
    static OP_DescriptionPtr enquiry(const QString& text)
    {
        return std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(text));
    }
    // The key of an enquiry's plan in QX_Resources.
    static QString key(const QString& text, bool partial = false)
    {
        // The text is parsed and printed again, because plans are filed under the printed form:
        // "get (Amount)" becomes "BestRule: get (Amount) @()". Partial plans have a prefix of
        // their own and cannot be mistaken for strict ones.
        return (partial ? QStringLiteral("BestRule1: ") : QStringLiteral("BestRule: ")) + enquiry(text)->toString();
    }
    struct Found {
        QString rule;
        std::int32_t quality = 0;
        std::int32_t cost = 0;
        OP_DescriptionPtr out;
    };
    // The text is parsed afresh on each call, so a plan found again was matched by its printed
    // text and not by the identity of the enquiry object.
    Found find(const QString& text, bool partial = false)
    {
        Found f;
        QX_IQueryRulePtr best;
        set->FindBest(enquiry(text), f.out, f.quality, f.cost, best, partial);
        f.rule = best ? best->Name() : QStringLiteral("<none>");
        return f;
    }

    QX_QueryRulesPtr set;
};

}  // namespace

TEST_F(RuleSetTest, QualityFirstThenCostThenTheRuleLoadedFirst)
{
    struct Rule {
        const char* name;
        std::int32_t quality, cost;
    };
    // Quality is compared before cost: 0 at cost 90000 beats -100 at cost 10. The two values
    // around the limit show that -99999 can still be chosen while -100000 cannot, even at the
    // lower cost.
    struct Case {
        const char* what;
        std::vector<Rule> rules;
        const char* winner;
    } cases[] = {
        {"higher quality at a much higher cost", {{"Cheap", -100, 10}, {"Dear", 0, 90000}}, "Dear"},
        {"equal quality, lower cost", {{"A", -1000, 300}, {"B", -1000, 200}}, "B"},
        {"full tie: loaded first", {{"First", 0, 200}, {"Second", 0, 200}}, "First"},
        {"the lowest usable quality", {{"Poor", -99999, 5}, {"Unusable", -100000, 1}}, "Poor"},
        {"nothing usable", {{"No", QX_CANNOT_DO, 1}}, "<none>"},
    };
    for (const Case& c : cases) {
        // Every case asks the same enquiry, so both the set and the plan cache start empty;
        // otherwise a plan from the case before could be found.
        set = QX_QueryRules::create(QStringLiteral("All"));
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        for (const Rule& r : c.rules)
            add(r.name, {QStringLiteral("Amount")}, r.quality, r.cost);
        EXPECT_EQ(find("get (Amount) by (Customer)").rule, c.winner) << c.what;
    }
    // Nothing usable leaves the caller's answer alone and keeps no plan.
    QX_IQueryRulePtr best;
    // `out` starts as a different enquiry so that the pointer comparison below can show it was not
    // replaced. The set still holds only the rule "No" from the last case.
    OP_DescriptionPtr out = enquiry("get (Year)");
    const OP_DescriptionPtr given = out;
    std::int32_t q = 0, cost = 0;
    set->FindBest(enquiry("get (Amount)"), out, q, cost, best, false);
    EXPECT_EQ(q, QX_CANNOT_DO);
    EXPECT_EQ(out, given);
    EXPECT_FALSE(best);
    EXPECT_FALSE(QX_LibGlobals::QX_Resources()->Exists(key("get (Amount)")));
}

TEST_F(RuleSetTest, TheFirstDataItemChoosesTheRulesAsked)
{
    // Equal in quality and ten times cheaper, CityRule would win if it were asked. Its count of 0
    // shows that the index left it out, while the generic rule is asked beside AmountRule and
    // loses on quality.
    auto amount = add("AmountRule", {QStringLiteral("Amount")}, 0, 100);
    auto city = add("CityRule", {QStringLiteral("City")}, 0, 10);
    auto generic = add("Generic", {}, -500, 1);
    EXPECT_EQ(find("get (Amount, City)").rule, "AmountRule");
    EXPECT_EQ(city->assessed, 0);
    EXPECT_EQ(generic->assessed, 1);
    // A formula variable is indexed by its formula: a call by the function's name.
    auto formula = enquiry("get (Amount)");
    std::static_pointer_cast<OP_Variable>(formula->Data()->item(1))
        ->setExpr(modExpand::FunctionItem(QStringLiteral("LastYear"), {OP_Variable::create("City")}));
    // LastYearRule costs 500 against AmountRule's 100 at the same quality. It can win only because
    // the column is looked up as LastYear, although it is still named Amount.
    auto lastYear = add("LastYearRule", {QStringLiteral("LastYear")}, 0, 500);
    QX_IQueryRulePtr best;
    OP_DescriptionPtr out;
    std::int32_t q = 0, c = 0;
    set->FindBest(formula, out, q, c, best, false);
    EXPECT_EQ(best, lastYear);
    // A constant first: only the generic rules; without them nothing answers.
    EXPECT_EQ(find("get (2, Amount)").rule, "Generic");
    set->Remove(rt::Variant(QStringLiteral("Generic")));
    set->BuildHash();
    // The cache holds a plan for this same text that names the removed Generic rule, so it is
    // replaced before asking again.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    auto err = failure([&] { set->TranslateQuery(enquiry("get (2, Amount)")); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 15205);
    EXPECT_EQ(err->description, "Cannot report get (2, Amount) @()");
    (void)amount;
}

TEST_F(RuleSetTest, OfflineRulesAreNeverChosenNotEvenFromThePlanCache)
{
    auto best = add("Best", {QStringLiteral("Amount")}, 0, 10);
    auto other = add("Other", {QStringLiteral("Amount")}, -100, 10);
    EXPECT_EQ(find("get (Amount)").rule, "Best");
    ASSERT_TRUE(QX_LibGlobals::QX_Resources()->Exists(key("get (Amount)")));
    // The name is given in lower case here and as "Best" in the next check: rules are found
    // regardless of case.
    set->setOnline(QStringLiteral("best"), false);
    EXPECT_FALSE(set->Online(QStringLiteral("Best")));
    // The cached plan names Best, whose scores have not changed, so being offline must be enough
    // to reject it. The search then files Other's plan in its place, which the later check relies
    // on.
    EXPECT_EQ(find("get (Amount)").rule, "Other");
    // Back online: the plan of this extraction stands while its rule answers as well; the next
    // extraction plans afresh.
    set->setOnline(QStringLiteral("Best"), true);
    EXPECT_EQ(find("get (Amount)").rule, "Other");
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    EXPECT_EQ(find("get (Amount)").rule, "Best");
    (void)best;
    (void)other;
}

TEST_F(RuleSetTest, APlanIsReusedWhileItsRuleAnswersAsWell)
{
    auto first = add("First", {QStringLiteral("Amount")}, 0, 50);
    auto second = add("Second", {QStringLiteral("Amount")}, -100, 10);
    // The first search asks both rules and keeps First's plan with quality 0 and cost 50. Later
    // answers are measured against these two values.
    find("get (Amount)");
    EXPECT_EQ(first->assessed, 1);
    EXPECT_EQ(second->assessed, 1);

    // Reused: only the cached rule is asked again.
    EXPECT_EQ(find("get (Amount)").rule, "First");
    EXPECT_EQ(first->assessed, 2);
    EXPECT_EQ(second->assessed, 1);

    // Worse than when cached: a full search.
    first->cost = 60;
    // Cost 60 is above the cached 50, so Second is asked again. First still wins, as its quality
    // of 0 beats -100 whatever the cost.
    EXPECT_EQ(find("get (Amount)").rule, "First");
    EXPECT_EQ(second->assessed, 2);
    // Now quality falls below the cached 0, and in the new search Second's -100 beats -200.
    first->quality = -200;
    EXPECT_EQ(find("get (Amount)").rule, "Second");

    // At version 20105 and below no plan is reused.
    modGlobals::setQXVersion(20105);
    const int before = second->assessed;
    find("get (Amount)");
    find("get (Amount)");
    EXPECT_EQ(second->assessed, before + 2);
}

TEST_F(RuleSetTest, AFormulaColumnNamedLikeAFieldDoesNotTakeTheFieldsPlan)
{
    // Providing no variables makes the rule generic, so it is asked for the plain field and for
    // the formula column alike.
    auto plain = add("Plain", {}, 0, 10);
    EXPECT_EQ(find("get (Amount)").rule, "Plain");
    EXPECT_EQ(plain->assessed, 1);

    // The same text with a formula behind the column: searched afresh and cached apart.
    OP_DescriptionPtr formula = enquiry("get (Amount)");
    auto column = std::dynamic_pointer_cast<OP_Variable>(formula->Data()->item(1));
    ASSERT_TRUE(column);
    column->setExpr(modOPLib::OP_ReadExpression("Amount * 2"));
    OP_DescriptionPtr out;
    std::int32_t quality = 0, cost = 0;
    QX_IQueryRulePtr best;
    set->FindBest(formula, out, quality, cost, best, false);
    // Two entries mean that the formula's plan got a key of its own beside the plain field's.
    EXPECT_EQ(QX_LibGlobals::QX_Resources()->Count(), 2);
}

TEST_F(RuleSetTest, PartialAnswersTradeQualityForCost)
{
    // The strict search passes on -2000 and 10 as they are. With partial answers welcome the same
    // rule comes back as quality 0 and cost 110: the shortfall is lifted and 100 is added to the
    // cost.
    auto partial = add("Partial", {QStringLiteral("Amount")}, -2000, 10);
    partial->answers = 1;
    const Found strict = find("get (Amount, City, Year)");
    EXPECT_EQ(strict.quality, -2000);
    EXPECT_EQ(strict.cost, 10);
    const Found welcome = find("get (Amount, City, Year)", true);
    EXPECT_EQ(welcome.rule, "Partial");
    EXPECT_EQ(welcome.quality, 0);
    EXPECT_EQ(welcome.cost, 110);
    ASSERT_TRUE(welcome.out);
    EXPECT_EQ(welcome.out->Data()->Count(), 1);
    EXPECT_TRUE(QX_LibGlobals::QX_Resources()->Exists(key("get (Amount, City, Year)", true)));
}

TEST_F(RuleSetTest, APlanThatDropsAnItemOfTheUsersFilterIsRefused)
{
    // Leaky is better in both quality and cost, so only the boundary can make Careful win. With
    // none set, the first search accepts Leaky although it drops City.
    auto leaky = add("Leaky", {QStringLiteral("Amount")}, 0, 10);
    leaky->drops = QStringList{QStringLiteral("City")};
    auto careful = add("Careful", {QStringLiteral("Amount")}, -100, 900);
    const QString text = QStringLiteral("get (Amount) @(City = Leeds, Year = 2001)");
    EXPECT_EQ(find(text).rule, "Leaky");

    // Replacing the resources removes the plan just made for this text. The boundary is set
    // afterwards, before the next search, and names only City, so Year is not protected.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    QX_QueryRules::setBoundary(enquiry("get (Amount) @(City = Leeds)")->Fixed());
    EXPECT_EQ(find(text).rule, "Careful");
    // Dropping a filter item that is not the user's stays allowed.
    leaky->drops = QStringList{QStringLiteral("Year")};
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    QX_QueryRules::setBoundary(enquiry("get (Amount) @(City = Leeds)")->Fixed());
    EXPECT_EQ(find(text).rule, "Leaky");
    // With no rule keeping the filter nothing is planned.
    leaky->drops = careful->drops = QStringList{QStringLiteral("City")};
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    QX_QueryRules::setBoundary(enquiry("get (Amount) @(City = Leeds)")->Fixed());
    EXPECT_EQ(find(text).rule, "<none>");
}
