// The aggregate, value-at and nested-enquiry rules over the sales fixture: how they split an enquiry,
// what they claim to answer, and the figures the extractions deliver on SQLite (worked out by hand
// from the rows of fixtures/aggr.sql).
#include "AggrFixture.h"
#include "PlannerFixture.h"

using namespace aggrtest;

namespace {

struct FigureCase {
    const char* enquiry;
    const char* figures;
};

class AggrRuleTest : public AggrTest {};

// With the left-join rule, which puts together columns that different rules answer.
class AggrShareTest : public AggrTest {
protected:
    bool withLeftJoin() const override { return leftJoinAvailable(); }
};

QStringList ruleNames(const QX_QueryRulesPtr& set)
{
    QStringList out;
    if (set)
        for (const QX_IQueryRulePtr& rule : *set)
            out << rule->Name();
    return out;
}

}  // namespace

TEST_F(AggrRuleTest, TheSplittingRulesAreStandardRulesFoundByTheirItems)
{
    EXPECT_EQ(ruleNames(rules()->bucket("Aggr")), QStringList({"QX_QR_Aggr"}));
    EXPECT_EQ(ruleNames(rules()->bucket("@")), QStringList({"QX_QR_At"}));
    EXPECT_EQ(ruleNames(rules()->bucket("SUMM")), QStringList({"FN_Sum"}));
    // The histogram rule takes part because the rules table names its class.
    EXPECT_EQ(ruleNames(rules()->genericRules()), QStringList({"Hist", "QX_QR_DoubleDesc", "LastYear"}));
}

TEST_F(AggrRuleTest, ExtractionsGiveTheHandCheckedFigures)
{
    const FigureCase cases[] = {
        // The city total on every customer row, and the grand total when the customer is the only
        // break-down.
        {"get (Aggr Amount by (Customer)) by (City, Customer)", "Hull|4|30; Leeds|1|270; Leeds|3|270; York|2|100"},
        {"get (Aggr Amount by (Customer)) by (Customer)", "1|400; 2|400; 3|400; 4|400"},
        // A restriction on the listed entity limits the rows, not the total; other restrictions hold
        // for the total too (Hull has no sales in 2004, so no total to show).
        {"get (Aggr Amount by (Customer)) @(Customer = (1, 2)) by (City, Customer)", "Leeds|1|270; York|2|100"},
        {"get (Aggr Amount by (Customer)) @(Year = 2004) by (City, Customer)", "Leeds|1|210; Leeds|3|210; York|2|70"},
        // A listed entity that is not broken down only loses its restriction.
        {"get (Aggr Amount by (Customer)) @(Customer = 1) by (City)", "Hull|30; Leeds|270; York|100"},
        // Values at a point: restrictions of the column's own, alone or with the enquiry's.
        {"get (Amount @ (City = Leeds)) by (Salesperson)", "Ann|190; Bob|80"},
        {"get (Amount @ (City = Leeds), Quantity @ (City = Leeds)) by (Salesperson)", "Ann|190|4; Bob|80|4"},
        {"get (Amount @ (Year = 2004)) @(City = Leeds) by (Customer)", "1|150; 3|60"},
        // Nested enquiries: the inner filter and break-down join the outer ones.
        {"get (get (Amount) @(Year = 2004)) by (City)", "Leeds|210; York|70"},
        {"get (get (Amount, Quantity) by (Year)) @(City = Leeds)", "2003|60|2; 2004|210|6"},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.enquiry);
        EXPECT_EQ(figures(QString::fromLatin1(c.enquiry)), QString::fromLatin1(c.figures));
    }
}

TEST_F(AggrRuleTest, TheTotalIsJoinedToTheEntitiesOnTheirCommonColumns)
{
    const Extraction e = extract(QStringLiteral("get (Aggr Amount by (Customer)) by (City, Customer)"));
    EXPECT_EQ(e.names(), QStringList({"City", "Customer", "Amount"}));
    EXPECT_EQ(service->calls.mid(0, 3), QStringList({"DB_JoinInner:DB_View", "DB_JoinInner:DB_Table", "DB_JoinInner:DB_View"}));
    ASSERT_EQ(service->statements.size(), 3);
    // The total by city (a view), the customers with their cities (a table), joined on the city.
    EXPECT_TRUE(service->statements[0].contains("GROUP BY Customer.City")) << service->statements[0];
    EXPECT_EQ(service->statements[2].section(" AS ", 1),
              "SELECT TEMP_T_2.City AS City, TEMP_T_2.Customer AS Customer, TEMP_V_1.Amount_2 AS Amount "
              "FROM TEMP_V_1, TEMP_T_2 WHERE (TEMP_V_1.City = TEMP_T_2.City)");
}

TEST_F(AggrRuleTest, SplitAggrLeavesOutTheListedEntitiesAndJoinsThemBackAsTheVersionSays)
{
    const OP_DescriptionPtr desc =
        expanded(QStringLiteral("get (Aggr Amount by (Customer), Aggr Quantity by (Customer), Aggr Price by (City)) "
                                "@(Customer = 1, Year = 2004) by (City)"));
    OP_DescriptionPtr d1;
    OP_DescriptionPtr d2;
    ASSERT_TRUE(QX_QR_Aggr::SplitAggr(desc, d1, d2));
    // Later Aggr columns over the same list come along; the one over another list does not.
    EXPECT_EQ(d1->toString(), "get (Amount, Quantity) @(Year=2004) by (City)");
    EXPECT_EQ(d2->toString(), "get () @(Customer=1, Year=2004) by (City)");

    // Before version 20106 every listed entity is joined back, broken down or not.
    modGlobals::setQXVersion(20105);
    ASSERT_TRUE(QX_QR_Aggr::SplitAggr(desc, d1, d2));
    EXPECT_EQ(d1->toString(), "get (Amount, Quantity) @(Year=2004) by (City)");
    EXPECT_EQ(d2->toString(), "get (Customer) @(Customer=1, Year=2004) by (City)");

    EXPECT_FALSE(QX_QR_Aggr::SplitAggr(expanded(QStringLiteral("get (Amount) by (City)")), d1, d2));
    EXPECT_FALSE(d1);
    EXPECT_FALSE(d2);
}

TEST_F(AggrRuleTest, QualitiesCountTheColumnsLeftUnanswered)
{
    // The Aggr rule answers its first column: 1000 less for every other one.
    Answer a = assess("QX_QR_Aggr", expanded(QStringLiteral("get (Aggr Amount by (Customer), Quantity) by (City, Customer)")));
    EXPECT_EQ(a.quality, -1000);
    ASSERT_TRUE(a.out);
    EXPECT_EQ(a.out->toString(), "get (Amount) @() by (City, Customer)");
    a = assess("QX_QR_Aggr", expanded(QStringLiteral("get (Amount) by (City)")));
    EXPECT_EQ(a.quality, QX_CANNOT_DO);
    EXPECT_FALSE(a.out);

    // Two @ columns with the same restrictions are answered together; another restriction is not.
    a = assess("QX_QR_At", expanded(QStringLiteral("get (Amount @ (City = Leeds), Quantity @ (City = Leeds)) by (Customer)")));
    EXPECT_EQ(a.quality, 0);
    EXPECT_EQ(a.cost, assess("Sale", expanded(QStringLiteral("get (Amount, Quantity) @(City = Leeds) by (Customer)"))).cost + 40);
    a = assess("QX_QR_At", expanded(QStringLiteral("get (Amount @ (City = Leeds), Quantity @ (City = York)) by (Customer)")));
    EXPECT_EQ(a.quality, -1000);
    ASSERT_TRUE(a.out);
    EXPECT_EQ(a.out->Data()->Count(), 1);

    // A nested enquiry is worth what the merged enquiry is worth.
    const Answer nested = assess("QX_QR_DoubleDesc", expanded(QStringLiteral("get (get (Amount) @(Year = 2004)) by (City)")));
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    OP_DescriptionPtr out;
    std::int32_t q = 0;
    std::int32_t c = 0;
    QX_LibGlobals::QX_Rule()->AssessQuery(enquiry(QStringLiteral("get (Amount) @(Year = 2004) by (City)")), out, q, c);
    EXPECT_EQ(nested.quality, q);
    EXPECT_EQ(nested.cost, c);
    EXPECT_EQ(assess("QX_QR_DoubleDesc", expanded(QStringLiteral("get (Amount) by (City)"))).quality, QX_CANNOT_DO);
}

TEST_F(AggrRuleTest, AnAggrColumnOnlyLeadsWhenItIsTheFirstDataItem)
{
    // The planner offers the aggregate rule only enquiries whose first item is an Aggr column: here
    // the sales rule answers the quantities and, with no rule to put the two columns together (that
    // needs the left-join rule), the total is left out.
    const Extraction e = extract(QStringLiteral("get (Quantity, Aggr Amount by (Customer)) by (City, Customer)"));
    EXPECT_EQ(e.names(), QStringList({"City", "Customer", "Quantity"}));
    EXPECT_EQ(figures(e), "Hull|4|3; Leeds|1|4; Leeds|3|4; York|2|2");
}

TEST_F(AggrShareTest, SharesDivideByTheTotalOverTheListedEntities)
{
    if (!leftJoinAvailable())
        GTEST_SKIP() << "the left-join rule is not built";
    const Extraction e = extract(QStringLiteral("get (share Amount by (Customer)) by (City, Customer)"));
    // The share is a formula over the two fetched columns: the customer's amount and the city total.
    QStringList columns;
    for (const OP_ExpressionPtr& f : *e.dbo->Fields())
        columns << nameOf(std::dynamic_pointer_cast<OP_Variable>(f));
    EXPECT_EQ(columns, QStringList({"City", "Customer", "Amount", "Amount_1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT City, Customer, Amount, Amount_1, ROUND(100 * Amount / Amount_1) FROM ") + e.dbo->Name()),
              "Hull|4|30|30|100; Leeds|1|190|270|70; Leeds|3|80|270|30; York|2|100|100|100");
}
