// The left-join rule when the grid cannot be had: a grid the planner cannot make cheaply, or whose
// making fails, gives a full join instead, but a user's stop and a broken connection end the enquiry;
// a part lacking its own break-down or a column it claimed; and the rule asked again for the enquiry
// it is planning.
#include "datalib/LJoinFixture.h"

namespace ljointest {
namespace {

const QString kFallback = QStringLiteral("Error ocurred while building grid, we will attempt to build full join");

TEST_F(LJoinTest, AFailingGridGivesAFullJoinButAStopOrABrokenConnectionEndsTheEnquiry)
{
    auto planner = std::make_shared<RefusingPlanner>();
    planner->rules = rules();
    QX_LibGlobals::setQX_Rule(planner);  // what the rules ask the planner for; the enquiry goes to the rule set

    planner->number = 3021;
    const DB_ObjectPtr result = rules()->TranslateQuery(enquiry(QStringLiteral("get (Amount, Minutes) by Customer")));
    ASSERT_TRUE(std::dynamic_pointer_cast<DB_FullJoin>(result)) << (result ? result->className().toStdString() : "nothing");
    EXPECT_TRUE(logged().contains(kFallback));
    // Customer 5 has no row in either part, so a full join does not list it.
    EXPECT_EQ(rowsOf(result), "1|150|90;2|70|5;3|60|NULL;4|NULL|15");

    for (int number : {18000, 19000}) {
        planner->number = number;
        logStart = QFile(logFile).size();
        const auto f = failure([&] { rules()->TranslateQuery(enquiry(QStringLiteral("get (Amount, Minutes) by Customer"))); });
        ASSERT_TRUE(f) << number;
        EXPECT_EQ(f->number, number);
        EXPECT_FALSE(logged().contains(kFallback)) << number;
    }
}

TEST_F(LJoinTest, AGridThePlannerMakesOnlyDearlyGivesAFullJoinAtOnce)
{
    // Customers' rule made dear: the grid of customers would cost more than 100 per part.
    db->Execute(QStringLiteral("UPDATE ZuRez_QueryRules SET Cost0 = 500 WHERE QueryRule = 'Customer'"));
    QX_Lib::QX_Initialise(db, QStringLiteral("ZuRez_"));
    QX_LibGlobals::setQX_Rule(rules());
    DB_ObjectPtr result = planned(QStringLiteral("get (Amount, Minutes) by Customer"));
    ASSERT_TRUE(std::dynamic_pointer_cast<DB_FullJoin>(result));
    EXPECT_FALSE(logged().contains(kFallback));
    EXPECT_EQ(rowsOf(result), "1|150|90;2|70|5;3|60|NULL;4|NULL|15");

    // The old dictionary does not weigh the grid.
    modGlobals::setQXVersion(20105);
    result = planned(QStringLiteral("get (Amount, Minutes) by Customer"));
    auto join = std::dynamic_pointer_cast<DB_JoinInner>(result);
    ASSERT_TRUE(join);
    EXPECT_TRUE(join->isLeftJoin());
}

TEST_F(LJoinTest, APartWithoutItsOwnBreakDownCannotBeJoinedToTheGrid)
{
    // The minutes come from a rule whose object does not carry the customer.
    for (const char* name : {"Calls", "TypeMinutes"})
        rules()->setOnline(QString::fromLatin1(name), false);
    auto calls = DB_Table::create();
    calls->setName(QStringLiteral("Calls"));
    for (const char* column : {"Call", "Minutes", "Call_Type"}) {
        auto v = modOPLib::OP_FormVariable(QString::fromLatin1(column));
        v->setComputeExpr(QStringLiteral("Calls.") + v->Name());
        calls->Fields()->Add(v, v->Name());
    }
    auto broken = std::make_shared<CannedRule>(QStringLiteral("Broken"), QStringList({"Minutes", "Call_Type"}), calls);
    rules()->Add(broken, broken->Name());
    rules()->BuildHash();

    modGlobals::setQXVersion(20105);
    const struct {
        const char* enquiry;
        const char* message;
    } cases[] = {
        {"get (Amount, Minutes) by Customer", "Cannot report on Minutes because it is not associated with Customer"},
        {"get (Amount, Minutes, Call_Type) by Customer",
         "Cannot report on Minutes, Call Type because they are not associated with Customer"},
    };
    for (const auto& c : cases) {
        const auto f = failure([&] { planned(QLatin1String(c.enquiry)); });
        ASSERT_TRUE(f) << c.enquiry;
        EXPECT_EQ(f->number, 18898) << c.enquiry;
        EXPECT_EQ(f->source, "QX_QR_LJoin::TranslateQuery");
        EXPECT_EQ(f->description, QLatin1String(c.message));
    }
    EXPECT_TRUE(logged().contains("Rule #2, Broken didn't report breakdown by Customer as was expected for "));

    // With the planner's grid the failure turns into a full join, the minutes joined on nothing.
    modGlobals::setQXVersion(20108);
    const DB_ObjectPtr result = planned(QStringLiteral("get (Amount, Minutes) by Customer"));
    auto full = std::dynamic_pointer_cast<DB_FullJoin>(result);
    ASSERT_TRUE(full);
    EXPECT_TRUE(logged().contains(kFallback));
    const auto minutesColumns = full->joinItems()->Item(rt::Variant(2)).as<OP_Expressions>();
    ASSERT_EQ(minutesColumns->Count(), 1);
    EXPECT_FALSE(minutesColumns->item(1));
}

TEST_F(LJoinTest, AColumnNoPartDeliversIsReported)
{
    for (const char* name : {"Calls", "TypeMinutes"})
        rules()->setOnline(QString::fromLatin1(name), false);
    auto calls = DB_Table::create();
    calls->setName(QStringLiteral("Calls"));
    auto customer = modOPLib::OP_FormVariable(QStringLiteral("Customer"));
    calls->Fields()->Add(customer, customer->Name());
    auto broken = std::make_shared<CannedRule>(QStringLiteral("Broken"), QStringList({"Minutes"}), calls);
    rules()->Add(broken, broken->Name());
    rules()->BuildHash();
    for (int version : {20105, 20108}) {
        modGlobals::setQXVersion(version);
        const auto f = failure([&] { planned(QStringLiteral("get (Amount, Minutes) by Customer")); });
        ASSERT_TRUE(f) << version;
        EXPECT_EQ(f->number, 13200);
        EXPECT_EQ(f->source, "QX_QR_LJoin");
        EXPECT_EQ(f->description, "Cannot report requested field Minutes");
    }
}

TEST_F(LJoinTest, TheRuleAskedAgainForTheEnquiryItIsPlanningAnswersNothing)
{
    const OP_DescriptionPtr desc = enquiry(QStringLiteral("get (Amount, Minutes) by Customer"));
    QX_LibGlobals::QX_Resources()->Add(rt::Variant(true), desc->toString() + QStringLiteral(": QX_QR_LJoin"));
    EXPECT_FALSE(ljoin()->PreparePlan(desc));
    OP_DescriptionPtr out;
    std::int32_t quality = 0, cost = 0;
    ljoin()->AssessQuery(desc, out, quality, cost);
    EXPECT_EQ(quality, QX_CANNOT_DO);
    EXPECT_FALSE(out);
    EXPECT_FALSE(ljoin()->TranslateQuery(desc));
}

}  // namespace
}  // namespace ljointest
