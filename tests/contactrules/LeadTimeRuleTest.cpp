// The lead-time rule: the date difference in each dialect (Jet's quoted date part, SQL Server's bare
// one, Oracle's truncated dates), totals over the lead times with the data items' aggregates, a lead
// time used only as a break-down, and enquiries without lead times answered by the inner rule alone.
#include "contactrules/RulesFixture.h"

namespace rulestest {
namespace {

class LeadTimeRuleTest : public RulesTest {
protected:
    std::shared_ptr<Clientbook::QX_QR_ByLeadTime> rule() { return loaded<Clientbook::QX_QR_ByLeadTime>("SaleLeadTime"); }
    // The dictionary gives a number without a method SUM: the field is told to have none.
    static void withoutAggregate(const QString& field) { QX_LibGlobals::QX_Fields()->item(field)->setAggrMethod(QString()); }
};

TEST_F(LeadTimeRuleTest, TheInnerRuleIsTheDescribedTableRuleOfTheSameRow)
{
    ASSERT_TRUE(rule());
    EXPECT_TRUE(std::dynamic_pointer_cast<QX_QR_Table2>(rule()->InnerRule()));
    EXPECT_EQ(rule()->Name(), QStringLiteral("SaleLeadTime"));
    // The statements measure from has_Com_Date to Sale_Date, so the rule must list this field
    // among its variables.
    EXPECT_TRUE(rule()->Vars()->item(QStringLiteral("has_Com_Date")));
    // Loading the rule also registers the three lead times as parents of Sale, in a collection
    // shared by all rules.
    const QX_FieldsPtr parents = QX_LibGlobals::QX_Parents()->item(QStringLiteral("Sale"));
    for (const char* name : {"LeadTime_Days", "LeadTime_Weeks", "LeadTime_Months"})
        EXPECT_TRUE(parents->item(QLatin1String(name))) << name;
}

TEST_F(LeadTimeRuleTest, TheStatementTotalsOverTheDateDifference)
{
    // The difference runs from has_Com_Date to Sale_Date: a sale ten days later gives 10 and
    // passes <= 30. Restrictions go into WHERE, before the totals, and GROUP BY repeats the whole
    // expression because SQL Server takes no select alias there. The view's columns end in a, as
    // in Amounta, and the outer alias restores the name asked for. Oracle's 'IW' cuts to Monday,
    // so adding a day makes weeks start on Sunday: from a Saturday to the next day gives 7 / 7 =
    // 1.
    struct Case {
        const char* type;
        const char* text;
        const char* sql;
    } const cases[] = {
        // The answer lists the inner rule's break-down first, then the lead times.
        {"ACCESS", "get (Amount) by (LeadTime_Weeks)",
         "SELECT DateDiff('ww',has_Com_Date,Sale_Date) AS LeadTime_Weeks, SUM(Amounta) AS Amount FROM TEMP_V_1 "
         "GROUP BY DateDiff('ww',has_Com_Date,Sale_Date)"},
        {"SQLSRV", "get (Amount) by (LeadTime_Weeks)",
         "SELECT DateDiff(ww,has_Com_Date,Sale_Date) AS LeadTime_Weeks, SUM(Amounta) AS Amount FROM TEMP_V_1 "
         "GROUP BY DateDiff(ww,has_Com_Date,Sale_Date)"},
        {"SQLSRV", "get (Amount) @(LeadTime_Days = <=30) by (LeadTime_Months)",
         "SELECT DateDiff(m,has_Com_Date,Sale_Date) AS LeadTime_Months, SUM(Amounta) AS Amount FROM TEMP_V_1 "
         "WHERE DateDiff(d,has_Com_Date,Sale_Date) <= 30 GROUP BY DateDiff(m,has_Com_Date,Sale_Date)"},
        {"ACCESS", "get (Amount) @(LeadTime_Days = <=30)",
         "SELECT SUM(Amounta) AS Amount FROM TEMP_V_1 WHERE DateDiff('d',has_Com_Date,Sale_Date) <= 30"},
        {"ORACLE", "get (Amount) @(LeadTime_Days = <=30) by (LeadTime_Weeks)",
         "SELECT ((TRUNC(Sale_Date + 1, 'IW') - TRUNC(has_Com_Date + 1, 'IW')) / 7) AS LeadTime_Weeks, "
         "SUM(Amounta) AS Amount FROM TEMP_V_1 WHERE (TRUNC(Sale_Date) - TRUNC(has_Com_Date)) <= 30 "
         "GROUP BY ((TRUNC(Sale_Date + 1, 'IW') - TRUNC(has_Com_Date + 1, 'IW')) / 7)"},
        {"ACCESS", "get (Amount, Tax_Amount, Quantity, Discount) by (LeadTime_Months, Customer)",
         "SELECT Customer, DateDiff('m',has_Com_Date,Sale_Date) AS LeadTime_Months, SUM(Amounta) AS Amount, "
         "AVG(Tax_Amounta) AS Tax_Amount, MIN(Quantitya) AS Quantity, MIN(Discounta) AS Discount FROM TEMP_V_1 "
         "GROUP BY Customer, DateDiff('m',has_Com_Date,Sale_Date)"},
    };
    // Must come before the loop: the last case expects MIN for Discount, which is what a field
    // without a method gets.
    withoutAggregate(QStringLiteral("Discount"));
    for (const Case& c : cases) {
        // Restarts the numbering of the views, so that every statement reads from TEMP_V_1.
        service->views = 0;
        QX_LibGlobals::setDB_DatabaseType(QLatin1String(c.type));
        EXPECT_EQ(translated(rule(), QLatin1String(c.text)), QLatin1String(c.sql)) << c.type << " " << c.text;
    }
}

TEST_F(LeadTimeRuleTest, TheAnswerIsTheInnerRulesWithTheLeadTimesKept)
{
    // The baseline is the same enquiry without its lead times, put to the inner rule. Equal
    // quality and cost below show that the lead times are neither charged for nor counted as
    // unanswered.
    const Assessment plain = assess(rule()->InnerRule(), QStringLiteral("get (Amount) @(Customer = 1)"));
    const Assessment a = assess(rule(), QStringLiteral("get (Amount) @(Customer = 1, LeadTime_Days = <=30) by (LeadTime_Months)"));
    EXPECT_EQ(a.quality, plain.quality);
    EXPECT_EQ(a.cost, plain.cost);
    ASSERT_TRUE(a.out);
    EXPECT_TRUE(a.out->BreakBy()->item(QStringLiteral("LeadTime_Months")));
    // Customer, which the inner rule answered, and LeadTime_Days, which was put back. The
    // translation needs the lead times in the answer to build its filter and grouping.
    EXPECT_EQ(a.out->Fixed()->Count(), 2);
    // Data that are not variables cannot be totalled over lead times.
    EXPECT_EQ(assess(rule(), QStringLiteral("get (Sale Details (Amount)) by (LeadTime_Months)")).quality, QX_CANNOT_DO);
}

TEST_F(LeadTimeRuleTest, WithoutLeadTimesTheInnerRuleAnswersAlone)
{
    const QString text = QStringLiteral("get (Amount) by (Customer)");
    // The answer of this one assessment is translated by both rules, so any difference between the
    // results comes from the translation.
    const Assessment a = assess(rule(), text);
    ASSERT_TRUE(a.out);
    freshExtraction();
    const DB_ObjectPtr ours = rule()->TranslateQuery(a.out);
    // The second translation also starts a new extraction, so it does not depend on anything the
    // first one left behind.
    freshExtraction();
    const DB_ObjectPtr inner = rule()->InnerRule()->TranslateQuery(a.out);
    ASSERT_TRUE(ours && inner);
    EXPECT_EQ(ours->className(), inner->className());
    EXPECT_EQ(fieldNames(ours), fieldNames(inner));
    // No call on the service is recorded, so no further view was laid over the inner rule's
    // result.
    EXPECT_TRUE(service->calls.isEmpty()) << service->calls.join(QLatin1Char(' ')).toStdString();
}

TEST_F(LeadTimeRuleTest, TheAggregateOfAField)
{
    struct Case {
        const char* field;
        const char* aggregate;
    } const cases[] = {{"Amount", "SUM"}, {"Tax_Amount", "AVG"}, {"Quantity", "MIN"}, {"Discount", "MIN"}};
    // Discount loses its method first, so its MIN is the fallback, while Amount and Tax_Amount
    // show methods taken from the dictionary.
    withoutAggregate(QStringLiteral("Discount"));
    for (const Case& c : cases)
        EXPECT_EQ(Clientbook::QX_QR_ByLeadTime::getAggrMethod(modOPLib::OP_FormVariable(QLatin1String(c.field))),
                  QLatin1String(c.aggregate)) << c.field;
}

}  // namespace
}  // namespace rulestest
