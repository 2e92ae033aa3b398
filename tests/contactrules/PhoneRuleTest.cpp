// The phone search rule: the columns it searches, the statement with the enquiry's other restrictions
// (the user's row filter among them) applied on the entity's columns, the quality and cost of its
// answer, and the enquiries it cannot answer.
#include "contactrules/RulesFixture.h"

namespace rulestest {
namespace {

// Runs the phone rule against enquiries written as text and checks both steps of its work.
// AssessQuery either refuses or gives back a description with a quality and a cost, and
// TranslateQuery turns such a description into a query whose SQL is compared. Some tests stop
// after the assessment, and one calls the translation directly to see the errors it raises.
// Assessments share the extraction's resource collection, where the name PhoneCustomer shows that
// the rule is already at work, so it matters when a test starts a fresh extraction.
class PhoneRuleTest : public RulesTest {
protected:
    std::shared_ptr<Clientbook::QX_QR_ByPhone> rule() { return loaded<Clientbook::QX_QR_ByPhone>("PhoneCustomer"); }
};

TEST_F(PhoneRuleTest, PhoneColumnsAreShortNamesHoldingPhone)
{
    const auto customer = QX_LibGlobals::DB_Objects()->item(QStringLiteral("Customer"));
    // The lists are compared position by position, so the order counts too; it is the order of the
    // OR terms in the statements below.
    EXPECT_EQ(Clientbook::QX_QR_ByPhone::PhoneColumns(customer),
              (QStringList{QStringLiteral("Phone"), QStringLiteral("Phone1"), QStringLiteral("MPhone")}));
    EXPECT_EQ(rule()->Vars()->toString(), QStringLiteral("Customer"));
    const QX_FieldsPtr parents = QX_LibGlobals::QX_Parents()->item(QStringLiteral("Customer"));
    ASSERT_TRUE(parents);
    EXPECT_TRUE(parents->item(QStringLiteral("Sys_Phone")));
}

TEST_F(PhoneRuleTest, TheStatementSearchesEveryPhoneColumnUnderTheOtherRestrictions)
{
    // With the phone as the only restriction the OR terms stand alone, but next to others they get
    // a pair of brackets of their own. AND binds tighter than OR, so without the brackets City =
    // 'Leeds' would limit only the MPhone term. The last case names Salesperson before Sys_Phone,
    // yet the phone terms still come first in the SQL.
    struct Case {
        const char* type;
        const char* text;
        const char* sql;
    } const cases[] = {
        {"ACCESS", "get (Customer, Customer_Name) @(Sys_Phone = \"07700 900123\")",
         "SELECT Customer AS Customer, Customer_Name AS Customer_Name FROM Customer WHERE "
         "(Customer.Phone = '07700 900123') OR (Customer.Phone1 = '07700 900123') OR (Customer.MPhone = '07700 900123')"},
        {"SQLSRV", "get (Customer, Customer_Name) @(Sys_Phone = \"07700 900123\")",
         "SELECT Customer AS Customer, Customer_Name AS Customer_Name FROM Customer WHERE "
         "(Customer.Phone = '07700 900123') OR (Customer.Phone1 = '07700 900123') OR (Customer.MPhone = '07700 900123')"},
        {"ACCESS", "get (Customer) @(Sys_Phone = \"07700 900123\", Salesperson = (Ann, Bob), City = Leeds)",
         "SELECT Customer AS Customer FROM Customer WHERE "
         "((Customer.Phone = '07700 900123') OR (Customer.Phone1 = '07700 900123') OR (Customer.MPhone = '07700 900123')) "
         "AND Customer.Salesperson IN ('Ann', 'Bob') AND Customer.City = 'Leeds'"},
        {"SQLSRV", "get (Customer) @(Salesperson = Ann, Sys_Phone = \"07700 900123\")",
         "SELECT Customer AS Customer FROM Customer WHERE "
         "((Customer.Phone = '07700 900123') OR (Customer.Phone1 = '07700 900123') OR (Customer.MPhone = '07700 900123')) "
         "AND Customer.Salesperson = 'Ann'"},
    };
    for (const Case& c : cases) {
        QX_LibGlobals::setDB_DatabaseType(QLatin1String(c.type));
        EXPECT_EQ(translated(rule(), QLatin1String(c.text)), QLatin1String(c.sql)) << c.type << " " << c.text;
    }
}

TEST_F(PhoneRuleTest, TheCostIs100WhateverThePlannerPassesAndTheOtherRestrictionsAreAnswered)
{
    // The largest cost goes in and 100 must come out, so the rule sets the cost itself and does
    // not keep or add to the value it was handed.
    const Assessment a = assess(rule(), QStringLiteral("get (Customer, Customer_Name) @(Sys_Phone = 1, Salesperson = Ann)"),
                                QX_COST_MAX);
    // The sum is -1100 for this enquiry, while the last test expects 0 for one output and the
    // phone restriction alone.
    EXPECT_EQ(a.quality, 100 - 1000 - 200);
    EXPECT_EQ(a.cost, 100);
    ASSERT_TRUE(a.out);
    // Both restrictions have to stay in the answer, because the answer is what TranslateQuery is
    // later given to build the WHERE clause from.
    EXPECT_TRUE(a.out->toString().contains(QLatin1String("Salesperson"))) << a.out->toString().toStdString();
    EXPECT_TRUE(a.out->toString().contains(QLatin1String("Sys_Phone"))) << a.out->toString().toStdString();
    // The rule reached its answer without putting an inner enquiry to the planner.
    EXPECT_TRUE(planner->assessed.isEmpty());
}

TEST_F(PhoneRuleTest, EnquiriesItCannotAnswer)
{
    for (const char* text : {
             "get (Customer) @(City = Leeds)",                        // no phone
             "get (Sale) @(Sys_Phone = 1)",                           // not the entity
             "get (Customer) @(Sys_Phone = 1, Amount = 5)",           // a restriction the customers cannot apply
             "get (Customer Details (City)) @(Sys_Phone = 1)",        // data that are not variables
         }) {
        const Assessment a = assess(rule(), QLatin1String(text));
        EXPECT_EQ(a.quality, QX_CANNOT_DO) << text;
        // A refusal must also take the rule's name out of the resources; left there, it would make
        // the next assessment in the same extraction refuse as well.
        EXPECT_FALSE(QX_LibGlobals::QX_Resources()->Exists(QStringLiteral("PhoneCustomer"))) << text;
    }
    // TranslateQuery is called without an assessment, since a refused enquiry leaves no answer to
    // translate.
    const auto missing = failure([&] { rule()->TranslateQuery(enquiry(QStringLiteral("get (Customer) @(City = Leeds)"))); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->number, 9898);
    EXPECT_EQ(missing->description, QStringLiteral("Parameter Sys_Phone not specified when calling QX_QR_ByPhone"));
    // Handed a restriction it cannot apply, the translation refuses rather than drop it.
    const auto dropped = failure([&] { rule()->TranslateQuery(enquiry(QStringLiteral("get (Customer) @(Sys_Phone = 1, Amount = 5)"))); });
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->number, 9897);
}

TEST_F(PhoneRuleTest, ASecondAssessmentDuringTheFirstCannotAnswer)
{
    // The fresh collection must come before the guard, or the guard's entry would sit in a
    // collection that has been replaced.
    freshExtraction();
    QX_ResourceGuard outer(QStringLiteral("PhoneCustomer"));
    OP_DescriptionPtr out;
    std::int32_t q = 0, c = 0;
    // AssessQuery is called directly because the assess helper starts a new extraction, which
    // would lose the guard's entry.
    rule()->AssessQuery(enquiry(QStringLiteral("get (Customer) @(Sys_Phone = 1)")), out, q, c);
    EXPECT_EQ(q, QX_CANNOT_DO);
    outer.release();
    // q still holds QX_CANNOT_DO from the first call, so the 0 checked next must have been set by
    // this one.
    rule()->AssessQuery(enquiry(QStringLiteral("get (Customer) @(Sys_Phone = 1)")), out, q, c);
    EXPECT_EQ(q, 0);
}

}  // namespace
}  // namespace rulestest
