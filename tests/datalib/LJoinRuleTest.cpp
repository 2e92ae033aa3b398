// The left-join rule on the fixture database: how it splits an enquiry among the loaded rules, what it
// says it answers, and the joins it builds (a left join onto a grid, a part serving as the grid, grand
// totals written in as literals, constants read from ZuRez_Dummy, a full join when no grid can be
// made), with the rows they give.
#include "datalib/LJoinFixture.h"

namespace ljointest {
namespace {

TEST_F(LJoinTest, TheRuleIsLoadedAsAStandardRuleAndProvidesTheDummyObject)
{
    ASSERT_TRUE(ljoin());
    EXPECT_FALSE(ljoin()->Vars());
    ASSERT_TRUE(QX_LibGlobals::DB_Objects()->item("ZuRez_Dummy"));

    // Without the object in the dictionary the rule adds a plain one.
    QX_LibGlobals::DB_Objects()->Remove(rt::Variant(QStringLiteral("ZuRez_Dummy")));
    QX_QR_LJoin::create()->Initialise(rt::Collection::create());
    const DB_ObjectPtr dummy = QX_LibGlobals::DB_Objects()->item("ZuRez_Dummy");
    ASSERT_TRUE(dummy);
    EXPECT_EQ(dummy->className(), "DB_Object");
    EXPECT_EQ(dummy->Name(), "ZuRez_Dummy");
}

TEST_F(LJoinTest, TheDataItemsAreSplitAmongTheBestRulesMostConnectedFirst)
{
    // The customer (an entity the enquiry breaks down by) is planned first, then the amount and the
    // minutes by the number of fields depending on them.
    const auto plan = ljoin()->PreparePlan(enquiry(QStringLiteral("get (Minutes, Amount, Customer) by Customer")));
    ASSERT_TRUE(plan);
    QStringList chosen;
    for (const auto& e : plan->entries)
        chosen << e.rule->Name() + QLatin1Char(':') + e.out->toString();
    EXPECT_EQ(chosen, QStringList({"Customer:get (Customer) @() by (Customer)", "Sale:get (Amount) @() by (Customer)",
                                   "TypeMinutes:get (Minutes) @() by (Customer)"}));
    std::int32_t cost = 0;
    for (const auto& e : plan->entries)
        cost += e.cost + 100;
    EXPECT_EQ(plan->cost, cost);
}

TEST_F(LJoinTest, AssessmentAnswersOnlyWhatNoSingleRuleAnswers)
{
    struct Case {
        const char* enquiry;
        std::int32_t quality;
        const char* out;
    } cases[] = {
        {"get (Amount, Minutes) by Customer", 0, "get (Amount, Minutes) @() by (Customer)"},
        // A constraint no part covers costs 100; a fixed item a part keeps is kept.
        {"get (Amount, Visit_Minutes) @(Customer = 1) by Period", -100, "get (Amount, Visit_Minutes) @() by (Period)"},
        {"get (Amount, Minutes) @(Customer = (1, 2)) by City", 0, "get (Amount, Minutes) @(Customer=(1, 2)) by (City)"},
        // One data item, or items one rule answers whole: never this rule.
        {"get (Amount) by Customer", QX_CANNOT_DO, ""},
        {"get (Amount, Discount) by Customer", QX_CANNOT_DO, ""},
    };
    for (const Case& c : cases) {
        OP_DescriptionPtr out;
        std::int32_t quality = 0, cost = 0;
        ljoin()->AssessQuery(enquiry(QLatin1String(c.enquiry)), out, quality, cost);
        EXPECT_EQ(quality, c.quality) << c.enquiry;
        EXPECT_EQ(out ? out->toString() : QString(), QLatin1String(c.out)) << c.enquiry;
    }
}

TEST_F(LJoinTest, PartsBrokenDownAlikeAreLeftJoinedOntoTheGridOfTheirBreakDown)
{
    const DB_ObjectPtr result = planned(QStringLiteral("get (Amount, Minutes) by Customer"));
    auto join = std::dynamic_pointer_cast<DB_JoinInner>(result);
    ASSERT_TRUE(join) << (result ? result->className().toStdString() : "nothing");
    EXPECT_TRUE(join->isLeftJoin());
    // The planner's grid of customers (the customers' table itself) and both parts, each made a table.
    EXPECT_EQ(fromNames(join->fromItems()), QStringList({"Customer", "TEMP_T_1", "TEMP_T_2"}));
    EXPECT_EQ(conditions(join), QStringList({"Customer.Customer = TEMP_T_1.Customer", "Customer.Customer = TEMP_T_2.Customer"}));
    EXPECT_EQ(columns(join), QStringList({"Customer=Customer.Customer", "Amount=TEMP_T_1.Amount", "Minutes=TEMP_T_2.Minutes"}));
    EXPECT_EQ(service->calls, QStringList({"DB_JoinInner:DB_Table", "DB_JoinInner:DB_Table"}));
    // Customer 5 has neither sales nor calls: rows where every item is null are left out.
    EXPECT_EQ(join->whereClause(), "(TEMP_T_1.Amount IS NOT NULL OR TEMP_T_2.Minutes IS NOT NULL)");
    EXPECT_EQ(rowsOf(join), "1|150|90;2|70|5;3|60|NULL;4|NULL|15");
}

TEST_F(LJoinTest, WithTheOldDictionaryTheGridIsTranslatedWithoutAssessment)
{
    modGlobals::setQXVersion(20105);
    const DB_ObjectPtr result = planned(QStringLiteral("get (Amount, Minutes) by Customer"));
    auto join = std::dynamic_pointer_cast<DB_JoinInner>(result);
    ASSERT_TRUE(join);
    EXPECT_TRUE(join->isLeftJoin());
    EXPECT_EQ(rowsOf(join), "1|150|90;2|70|5;3|60|NULL;4|NULL|15");
}

TEST_F(LJoinTest, APartThatDeliversTheOthersBreakDownIsTheGrid)
{
    const DB_ObjectPtr result = planned(QStringLiteral("get (Customer, Amount) by Customer"));
    auto join = std::dynamic_pointer_cast<DB_JoinInner>(result);
    ASSERT_TRUE(join);
    EXPECT_TRUE(join->isLeftJoin());
    ASSERT_EQ(join->fromItems()->Count(), 2);
    EXPECT_EQ(conditions(join).size(), 1);
    EXPECT_EQ(rowsOf(join), "1|150;2|70;3|60");
}

TEST_F(LJoinTest, GrandTotalsAreReadOnceAndWrittenInAsLiterals)
{
    // The target has no break-down: it is read and joins nothing; every row has it, so no row is
    // left out for null data.
    DB_ObjectPtr result = planned(QStringLiteral("get (Amount, Target) by City"));
    auto join = std::dynamic_pointer_cast<DB_JoinInner>(result);
    ASSERT_TRUE(join);
    EXPECT_FALSE(join->isLeftJoin());
    EXPECT_EQ(columns(join), QStringList({"City=TEMP_T_1.City", "Amount=TEMP_T_1.Amount", "Target=500"}));
    EXPECT_EQ(join->whereClause(), "");
    EXPECT_EQ(rowsOf(join), "Leeds|210|500;York|70|500");
    EXPECT_EQ(service->calls.filter(QStringLiteral("QX_RecordSet")).size(), 1);

    // A null total, or none at all, is written as NULL and the null rows are left out again.
    for (const char* change : {"UPDATE Targets SET Target = NULL", "DELETE FROM Targets"}) {
        db->Execute(QLatin1String(change));
        join = std::dynamic_pointer_cast<DB_JoinInner>(planned(QStringLiteral("get (Amount, Target) by City")));
        ASSERT_TRUE(join);
        EXPECT_EQ(columns(join).last(), "Target=NULL") << change;
        const QString amount = columns(join)[1].mid(int(qstrlen("Amount=")));
        EXPECT_EQ(join->whereClause(), "(" + amount + " IS NOT NULL)") << change;
        EXPECT_EQ(rowsOf(join), "Leeds|210|NULL;York|70|NULL") << change;
    }
}

TEST_F(LJoinTest, OnlyConstantPartsAreSelectedFromTheDummyTable)
{
    const DB_ObjectPtr result = planned(QStringLiteral("get (Amount, Target)"));
    auto join = std::dynamic_pointer_cast<DB_JoinInner>(result);
    ASSERT_TRUE(join);
    EXPECT_EQ(fromNames(join->fromItems()), QStringList({"ZuRez_Dummy"}));
    EXPECT_EQ(columns(join), QStringList({"Amount=280", "Target=500"}));
    EXPECT_EQ(sqlOf(join), "SELECT 280 AS Amount, 500 AS Target FROM ZuRez_Dummy");
    EXPECT_EQ(rowsOf(join), "280|500");
}

TEST_F(LJoinTest, WithoutAGridThePartsAreFullyJoined)
{
    // No rule lists the periods by themselves: every period of either part is there once, the two
    // equal visits of January both counted.
    const DB_ObjectPtr result = planned(QStringLiteral("get (Amount, Visit_Minutes) by Period"));
    auto full = std::dynamic_pointer_cast<DB_FullJoin>(result);
    ASSERT_TRUE(full) << (result ? result->className().toStdString() : "nothing");
    EXPECT_EQ(fromNames(full->fromItems()), QStringList({"TEMP_T_1", "TEMP_T_2"}));
    ASSERT_EQ(full->joinItems()->Count(), 2);
    EXPECT_EQ(full->joinItems()->Item(rt::Variant(1)).as<OP_Expressions>()->toString(), "Period");
    EXPECT_EQ(std::static_pointer_cast<OP_Variable>(full->joinItems()->Item(rt::Variant(2)).as<OP_Expressions>()->item(1))->ComputeExpr(),
              "TEMP_T_2.Period");
    EXPECT_EQ(columns(full), QStringList({"Period=TEMP_T_1.Period", "Amount=TEMP_T_1.Amount",
                                          "Visit_Minutes=TEMP_T_2.Visit_Minutes"}));
    EXPECT_EQ(rowsOf(full), "2024-01|170|60;2024-02|50|NULL;2024-03|60|NULL;2024-04|NULL|45");
}

}  // namespace
}  // namespace ljointest
