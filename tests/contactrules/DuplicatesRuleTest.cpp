// The duplicates rule: the statement over the materialised table in both dialects, with and without a
// break-down that must differ; the "DuplField" value side as one field, a list, a member that is no
// constant and a name that is no dictionary field (text typed into an enquiry must never become SQL);
// enquiries without "DuplField" never reach the rule set; the re-entrancy guard.
#include "contactrules/RulesFixture.h"

namespace rulestest {
namespace {

// The statement tests start from enquiry text. The value-side test uses withDuplicates instead,
// because it has to hand the rule expressions it has built itself, such as a range inside a list.
class DuplicatesRuleTest : public RulesTest {
protected:
    std::shared_ptr<Clientbook::QX_QR_Duplicates> rule() { return loaded<Clientbook::QX_QR_Duplicates>("Duplicates"); }
    // An enquiry with its "DuplField" item on the given value side.
    static OP_DescriptionPtr withDuplicates(const QString& text, const OP_ExpressionPtr& values)
    {
        // The item joins whatever restrictions were parsed from the text, so the text passed in
        // leaves "DuplField" out.
        const OP_DescriptionPtr desc = enquiry(text);
        desc->Fixed()->AddFast(modOPLib::OP_FormFixedItem(modOPLib::OP_FormVariable(QStringLiteral("DuplField")), values));
        return desc;
    }
};

TEST_F(DuplicatesRuleTest, TheStatementJoinsEveryFieldAndTheDifferingBreakDown)
{
    // The compared fields also have to be selected. Customer_Name is already among the data of the
    // first enquiry, so City alone is added, as a.[City]; with "get (Customer)" both are added.
    // The inequality on Salesperson appears when the enquiry has a break-down, so a record counts
    // as a duplicate there only if its twin belongs to another salesperson. Without a break-down
    // the EXISTS condition ends after the field comparisons.
    struct Case {
        const char* type;
        const char* text;
        const char* sql;
    } const cases[] = {
        {"ACCESS", "get (Customer, Customer_Name) @(DuplField = (Customer_Name, City)) by (Salesperson)",
         "SELECT a.Salesperson, a.Customer, a.Customer_Name, a.[City] FROM TEMP_T_1 a WHERE EXISTS (SELECT 1 FROM TEMP_T_1 b WHERE "
         "a.[Customer_Name] = b.[Customer_Name]\r\n AND a.[City] = b.[City]\r\n AND (a.Salesperson<>b.Salesperson) )"},
        {"SQLSRV", "get (Customer, Customer_Name) @(DuplField = (Customer_Name, City)) by (Salesperson)",
         "SELECT a.Salesperson, a.Customer, a.Customer_Name, a.[City] FROM TEMP_T_1 a WHERE EXISTS (SELECT 1 FROM TEMP_T_1 b WHERE "
         "a.[Customer_Name] = b.[Customer_Name]\r\n AND a.[City] = b.[City]\r\n AND (a.Salesperson<>b.Salesperson) )"},
        {"ACCESS", "get (Customer) @(DuplField = (Customer_Name, City))",
         "SELECT a.Customer, a.[Customer_Name], a.[City] FROM TEMP_T_1 a WHERE EXISTS (SELECT 1 FROM TEMP_T_1 b WHERE "
         "a.[Customer_Name] = b.[Customer_Name]\r\n AND a.[City] = b.[City]\r\n )"},
        {"SQLSRV", "get (Customer) @(DuplField = (Customer_Name, City))",
         "SELECT a.Customer, a.[Customer_Name], a.[City] FROM TEMP_T_1 a WHERE EXISTS (SELECT 1 FROM TEMP_T_1 b WHERE "
         "a.[Customer_Name] = b.[Customer_Name]\r\n AND a.[City] = b.[City]\r\n )"},
        {"ORACLE", "get (Customer) @(DuplField = Customer_Name)",
         "SELECT a.Customer, a.\"Customer_Name\" FROM TEMP_T_1 a WHERE EXISTS (SELECT 1 FROM TEMP_T_1 b WHERE "
         "a.\"Customer_Name\" = b.\"Customer_Name\"\r\n )"},
    };
    for (const Case& c : cases) {
        // Materialised tables are numbered by this counter. Setting it back lets every case expect
        // TEMP_T_1, whatever ran before it.
        service->tables = 0;
        QX_LibGlobals::setDB_DatabaseType(QLatin1String(c.type));
        EXPECT_EQ(translated(rule(), QLatin1String(c.text)), QLatin1String(c.sql)) << c.type << " " << c.text;
    }
    // The fields named only for the comparison are asked of the rule set with the enquiry's data.
    EXPECT_TRUE(planner->translated.last().startsWith(QLatin1String("get (Customer, Customer_Name)")))
        << planner->translated.last().toStdString();
}

TEST_F(DuplicatesRuleTest, TheAnswerIsTheRuleSetsWithTheFieldsKeptAndACostOf100More)
{
    // The rule set's quality passes through unchanged, here -200, while the cost grows by a fixed
    // 100: 40 becomes 140.
    planner->answerQuality = -200;
    planner->answerCost = 40;
    const Assessment a = assess(rule(), QStringLiteral("get (Customer) @(DuplField = Customer_Name, City = Leeds)"));
    EXPECT_EQ(a.quality, -200);
    EXPECT_EQ(a.cost, 140);
    ASSERT_TRUE(a.out);
    // The rule set is asked without "DuplField", which is this rule's own business, and gets the
    // City restriction alone. The answer must still carry the item, because TranslateQuery reads
    // the compared fields from it and raises 9433 when it is absent.
    EXPECT_EQ(planner->assessed, QStringList{QStringLiteral("get (Customer) @(City=\"Leeds\")")});
    EXPECT_TRUE(a.out->Fixed()->item(QStringLiteral("DuplField")));

    // The rule has no table to compare without the rule set's answer, so a refusal there is a
    // refusal here.
    planner->refuse = true;
    EXPECT_EQ(assess(rule(), QStringLiteral("get (Customer) @(DuplField = Customer_Name)")).quality, QX_CANNOT_DO);
}

TEST_F(DuplicatesRuleTest, WithoutAFixedDuplFieldTheRuleCannotAnswer)
{
    // The three ways to fail: no "DuplField" at all, "DuplField" as a break-down instead of a
    // restriction, and a proper restriction on data that are not plain variables.
    for (const char* text : {"get (Customer) @(City = Leeds)", "get (Customer) by (DuplField)",
                             "get (Customer Details (Customer_Name)) @(DuplField = Customer_Name)"}) {
        // Cleared for each text, so that the emptiness checked below shows that this very enquiry
        // was turned down before the rule set was asked.
        planner->assessed.clear();
        EXPECT_EQ(assess(rule(), QLatin1String(text)).quality, QX_CANNOT_DO) << text;
        EXPECT_TRUE(planner->assessed.isEmpty()) << text;
    }
    // Without any "DuplField" the guard is not even taken.
    freshExtraction();
    OP_DescriptionPtr out;
    std::int32_t q = 0, c = 0;
    rule()->AssessQuery(enquiry(QStringLiteral("get (Customer)")), out, q, c);
    EXPECT_FALSE(QX_LibGlobals::QX_Resources()->Exists(QStringLiteral("Duplicates")));
}

TEST_F(DuplicatesRuleTest, TheValueSideMustNameDictionaryFieldsAsConstants)
{
    const auto text = [](const char* s) { return modOPLib::OP_FormConstant(rt::Variant(QString::fromUtf8(s)), 10); };
    // Builds the value side as the bracketed list of an enquiry would give it, but with members of
    // any expression type, in the order given.
    auto list = [](std::initializer_list<OP_ExpressionPtr> items) {
        auto members = OP_Expressions::create();
        for (const auto& i : items)
            members->AddFast(i);
        return OP_ExpressionPtr(OP_List::create(members));
    };
    // An error of 0 marks a case that must translate, and join is then the expected end of its
    // statement. The typed "customer_name" comes out as Customer_Name, so the statement carries
    // the dictionary's spelling and not the typed text. A list keeps its order: City is compared
    // before Customer_Name.
    struct Case {
        const char* what;
        OP_ExpressionPtr values;
        int error;
        const char* join;
    } const cases[] = {
        {"one name", text("customer_name"), 0, "a.[Customer_Name] = b.[Customer_Name]\r\n )"},
        {"a list", list({text("City"), text("Customer_Name")}), 0, "a.[City] = b.[City]\r\n AND a.[Customer_Name] = b.[Customer_Name]\r\n )"},
        {"a range member", list({text("City"), OP_Range::create(text("A"), text("B"))}), 9434, ""},
        {"a range", OP_Range::create(text("A"), text("B")), 9434, ""},
        {"an injected name", text("City] = b.[City] OR 1=1 --"), 9434, ""},
        {"a name outside the dictionary", text("Nonexistent"), 9434, ""},
        {"a name the table lacks", text("Telephone"), 9434, ""},
    };
    // Telephone stands for a field that is left out of the rule set's table. Such a name must fail
    // like an unknown one, since the statement would otherwise compare a column that does not
    // exist.
    planner->omitted << QStringLiteral("Telephone");
    for (const Case& c : cases) {
        service->tables = 0;
        freshExtraction();
        DB_ObjectPtr result;
        // The lambda assigns result by reference. When the translation raises, the assignment does
        // not happen and result stays null, which is why the error branch leaves the loop before
        // the statement is read.
        const auto f = failure([&] { result = rule()->TranslateQuery(withDuplicates(QStringLiteral("get (Customer)"), c.values)); });
        if (c.error) {
            ASSERT_TRUE(f) << c.what;
            EXPECT_EQ(f->number, c.error) << c.what;
            EXPECT_EQ(f->description, QStringLiteral("Expected OP_Constant-s")) << c.what;
            continue;
        }
        ASSERT_FALSE(f) << c.what << ": " << f->description.toStdString();
        // Only the tail is compared, since it holds the whole join; with no break-down in the
        // enquiry it closes right after the last field.
        EXPECT_TRUE(sqlOf(result).endsWith(QLatin1String(c.join))) << c.what << ": " << sqlOf(result).toStdString();
    }
}

TEST_F(DuplicatesRuleTest, ATranslationWithoutDuplFieldRaises9433)
{
    // The translation is called without an assessment before it, so it has to check for the item
    // itself and cannot lean on AssessQuery having refused.
    const auto f = failure([&] { rule()->TranslateQuery(enquiry(QStringLiteral("get (Customer) @(City = Leeds)"))); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 9433);
    EXPECT_EQ(f->description, QStringLiteral("Parameter 'DuplField' not specified where expected"));
}

TEST_F(DuplicatesRuleTest, ASecondAssessmentDuringTheFirstCannotAnswerAndTheRuleIsUsableAfterwards)
{
    std::int32_t inner = 0;
    // The hook runs while the outer AssessQuery is waiting for the rule set, so the nested call
    // meets the rule with its guard taken. It asks about another field, City, to show that the
    // guard goes by the rule and not by the enquiry.
    planner->onAssess = [&] {
        OP_DescriptionPtr out;
        std::int32_t c = 0;
        rule()->AssessQuery(enquiry(QStringLiteral("get (Customer) @(DuplField = City)")), out, inner, c);
    };
    // Called once for both outer assessments. The guard is an entry in QX_Resources under the
    // rule's name, so one left behind by the first assessment would make the second refuse.
    freshExtraction();
    OP_DescriptionPtr out;
    std::int32_t q = 0, c = 0;
    rule()->AssessQuery(enquiry(QStringLiteral("get (Customer) @(DuplField = Customer_Name)")), out, q, c);
    EXPECT_EQ(inner, QX_CANNOT_DO);
    EXPECT_EQ(q, 0);
    EXPECT_FALSE(QX_LibGlobals::QX_Resources()->Exists(QStringLiteral("Duplicates")));
    // The same extraction: the rule answers again.
    rule()->AssessQuery(enquiry(QStringLiteral("get (Customer) @(DuplField = City)")), out, q, c);
    EXPECT_EQ(q, 0);
}

}  // namespace
}  // namespace rulestest
