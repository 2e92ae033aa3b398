// The rules that hand an enquiry on to the rule set: the month-free rule, the materialising table rule
// and the rule of the values behind a has-flag; and the dictionary load that makes every application
// rule from its row.
#include "contactrules/RulesFixture.h"

namespace rulestest {
namespace {

// The tests fetch rules by name from the loaded dictionary and, after the first test, give them
// enquiries to see what each passes on. The planner notes the enquiries that reach it as text, in
// its assessed and translated lists, and replies with the quality and cost a test sets. A test can
// also make it refuse, or run code in the middle of an assessment through onAssess. Where a
// translation should produce something, freshExtraction is called first.
class DelegatingRulesTest : public RulesTest {};

TEST_F(DelegatingRulesTest, TheDictionaryLoadMakesEachRuleFromItsRow)
{
    struct Case {
        const char* rule;
        const char* className;
    } const cases[] = {{"Duplicates", "QX_QR_Duplicates"}, {"PhoneCustomer", "QX_QR_ByPhone"}, {"HasCustomer", "QX_QR_hasIt"},
                       {"ListOfHas", "QX_QR_ListOfHas"},   {"NoMonth", "QX_QR_NoMonth"},     {"GenTable", "QX_QR_GenTable"},
                       {"SaleLeadTime", "QX_QR_ByLeadTime"}};
    for (const Case& c : cases) {
        // The lookup uses the rule's name and the check its class, and the two can differ:
        // PhoneCustomer has to come out as QX_QR_ByPhone.
        const auto rule = std::dynamic_pointer_cast<rt::Object>(QX_LibGlobals::QX_QueryRules()->item(QLatin1String(c.rule)));
        ASSERT_TRUE(rule) << c.rule;
        EXPECT_EQ(rule->className(), QLatin1String(c.className)) << c.rule;
    }
    EXPECT_EQ(loaded<Clientbook::QX_QR_hasIt>("HasCustomer")->Vars()->toString(), QStringLiteral("Customer"));
    // A rule may have no Vars at all: the result is null, not an empty list, so code reading it
    // has to test first.
    EXPECT_EQ(loaded<Clientbook::QX_QR_Duplicates>("Duplicates")->Vars(), nullptr);
}

TEST_F(DelegatingRulesTest, TheMonthFreeRuleLeavesOutTheCalendar)
{
    const auto rule = loaded<Clientbook::QX_QR_NoMonth>("NoMonth");
    EXPECT_EQ(rule->Vars()->toString(), QStringLiteral("__Nonsence"));
    planner->answerQuality = -7;
    planner->answerCost = 33;
    // Month and year go from the filter and Week from the grouping, while City and Customer stay.
    // The planner's -7 and 33 must come back unaltered.
    const Assessment a = assess(rule, QStringLiteral("get (Amount) @(Month = 5, City = Leeds, year = 2024) by (Week, Customer)"));
    EXPECT_EQ(planner->assessed, QStringList{QStringLiteral("get (Amount) @(City=\"Leeds\") by (Customer)")});
    EXPECT_EQ(a.quality, -7);
    EXPECT_EQ(a.cost, 33);
    freshExtraction();
    // Translation gets the raw enquiry here, so it must strip the month itself. With its one
    // condition gone, the filter remains as an empty @().
    rule->TranslateQuery(enquiry(QStringLiteral("get (Amount) @(Month = 5) by (Customer)")));
    EXPECT_EQ(planner->translated, QStringList{QStringLiteral("get (Amount) @() by (Customer)")});

    // Planned again from within its own assessment, it cannot answer.
    std::int32_t inner = 0;
    // The callback re-enters the same rule while its outer assessment is still running. Without a
    // refusal there, a rule that hands on to the rule set could be chosen again without end.
    planner->onAssess = [&] {
        OP_DescriptionPtr out;
        std::int32_t c = 0;
        rule->AssessQuery(enquiry(QStringLiteral("get (Amount)")), out, inner, c);
    };
    assess(rule, QStringLiteral("get (Amount)"));
    EXPECT_EQ(inner, QX_CANNOT_DO);
}

TEST_F(DelegatingRulesTest, TheTableRuleMaterialisesTheAnswer)
{
    const auto rule = loaded<Clientbook::QX_QR_GenTable>("GenTable");
    auto nonsense = OP_Expressions::create();
    nonsense->Add(OP_Variable::create(QStringLiteral("__Nonsence")));
    OP_DescriptionPtr out;
    std::int32_t q = 0, c = 0;
    rule->AssessQuery(modOPLib::OP_FormDescription(nonsense, nullptr, nullptr, nullptr), out, q, c);
    EXPECT_EQ(q, QX_CANNOT_DO);
    // The refusal comes before the planner is asked anything.
    EXPECT_TRUE(planner->assessed.isEmpty());
    EXPECT_EQ(assess(rule, QStringLiteral("get (Amount) by (Customer)")).quality, 0);

    freshExtraction();
    const OP_DescriptionPtr desc = enquiry(QStringLiteral("get (Amount) by (Customer)"));
    const DB_ObjectPtr table = rule->TranslateQuery(desc);
    EXPECT_EQ(sqlOf(table), QStringLiteral("<DB_Table TEMP_T_1>"));
    // TranslateQuery rewrites the enquiry it is given, so desc is kept to show its variables now
    // naming the new table's columns.
    EXPECT_EQ(std::dynamic_pointer_cast<OP_Variable>(desc->Data()->item(1))->ComputeExpr(), QStringLiteral("TEMP_T_1.Amount"));
    EXPECT_EQ(std::dynamic_pointer_cast<OP_Variable>(desc->BreakBy()->item(1))->ComputeExpr(), QStringLiteral("TEMP_T_1.Customer"));
}

TEST_F(DelegatingRulesTest, TheValuesBehindAFlagAreTheUnderlyingValuesUnderTheFlagsName)
{
    const auto rule = loaded<Clientbook::QX_QR_ListOfHas>("ListOfHas");
    for (const char* flag : {"has_Num_Sale", "hasNot_Num_Sale", "has_Num_Communication"})
        EXPECT_TRUE(rule->Vars()->item(QLatin1String(flag))) << flag;
    // The prefix is recognised whatever its case.
    EXPECT_EQ(Clientbook::QX_QR_ListOfHas::UnderlyingName(QStringLiteral("HASNOT_Num_Sale")), QStringLiteral("Num_Sale"));

    planner->answerQuality = -100;
    const Assessment a = assess(rule, QStringLiteral("get (has_Num_Sale, City) @(has_Num_Sale = >=1)"));
    ASSERT_TRUE(a.out);
    // City is dropped and the flag becomes Num_Sale in both data and filter; the condition's value
    // is ">=1", hence "=>=".
    EXPECT_EQ(planner->assessed.last(), QStringLiteral("get (Num_Sale) @(Num_Sale=>=1)"));
    // This comes to -1100.
    EXPECT_EQ(a.quality, -100 - 2000 + 1000);
    EXPECT_EQ(a.out->Data()->toString(), QStringLiteral("has_Num_Sale"));
    EXPECT_EQ(a.out->Fixed()->Count(), 1);

    freshExtraction();
    // The description returned by the assessment is translated, not the original enquiry, which
    // still asks for City.
    const DB_ObjectPtr q = rule->TranslateQuery(a.out);
    EXPECT_EQ(sqlOf(q), QStringLiteral("SELECT * FROM TEMP_V_1"));
    EXPECT_EQ(fieldNames(q), QStringList{QStringLiteral("has_Num_Sale=has_Num_Sale")});
    const auto query = std::dynamic_pointer_cast<DB_Query>(q);
    ASSERT_TRUE(query && query->uses());
    EXPECT_EQ(query->uses()->Count(), 1);

    planner->refuse = true;
    EXPECT_EQ(assess(rule, QStringLiteral("get (has_Num_Sale)")).quality, QX_CANNOT_DO);
    EXPECT_EQ(assess(rule, QStringLiteral("get (City)")).quality, QX_CANNOT_DO);
    // Without a flag the translation gives null and raises no error.
    EXPECT_EQ(rule->TranslateQuery(enquiry(QStringLiteral("get (City)"))), nullptr);
}

}  // namespace
}  // namespace rulestest
