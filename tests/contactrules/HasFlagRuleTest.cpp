// The has-flag rule: the descript it reads, the inner enquiry it asks for (the entity among the data
// when records without related rows must be listed), the filter over the computed values in the iif
// and COALESCE forms, a break-down by a flag, the consistency check and the re-entrancy guard.
#include "contactrules/RulesFixture.h"

namespace rulestest {
namespace {

class HasFlagRuleTest : public RulesTest {
protected:
    std::shared_ptr<Clientbook::QX_QR_hasIt> rule() { return loaded<Clientbook::QX_QR_hasIt>("HasCustomer"); }
    // Builds the dictionary row that Initialise reads. Add takes the value first and the key
    // second.
    static rt::CollectionPtr row(const QString& entity, const QString& descript)
    {
        auto attr = rt::Collection::create();
        attr->Add(rt::Variant(QStringLiteral("H")), QStringLiteral("QueryRule"));
        attr->Add(rt::Variant(entity), QStringLiteral("Entity"));
        attr->Add(rt::Variant(descript), QStringLiteral("Descript"));
        return attr;
    }
    // The translation of an enquiry handed straight to the rule.
    QString translation(const QString& text)
    {
        // The enquiry goes to TranslateQuery without an assessment, so the tests see how the rule
        // treats text that AssessQuery might have trimmed or refused.
        freshExtraction();
        return sqlOf(rule()->TranslateQuery(enquiry(text)));
    }
};

TEST_F(HasFlagRuleTest, TheDescriptGrammar)
{
    // The keyword is read in any case and gives the flag its prefix: Has makes has_Num_Sale,
    // HasNot makes hasNot_Num_Sale. Commas are optional between variables and between groups, and
    // one may stand before the closing bracket. A missing keyword raises 9901 and a malformed
    // bracket 9903. The entity raises 9301 both when the dictionary lacks it and when the field
    // found is no entity.
    struct Case {
        const char* entity;
        const char* descript;
        int error;
        const char* message;
        const char* groups;  // per group: "+" Has or "-" HasNot, then its flag names
    } const cases[] = {
        {"Customer", "Has(Num_Sale)", 0, "", "+has_Num_Sale"},
        {"Customer", "hasnot (Num_Sale), HAS(Num_Sale Num_Communication)", 0, "",
         "-hasNot_Num_Sale;+has_Num_Sale,has_Num_Communication"},
        {"Customer", "HasNot(Num_Sale) Has(Num_Communication,)", 0, "", "-hasNot_Num_Sale;+has_Num_Communication"},
        {"Customer", "Has(Amount)", 0, "", "+has_Amount"},
        {"Customer", "Has(Num_Sale, Amount)", 9902, "Field has_Amount is not in data dictionary", ""},
        {"Customer", "Num_Sale", 9901, "Invalid syntax in descript, expected HAS or HASNOT", ""},
        {"Customer", "Has Num_Sale", 9903, "Invalid syntax in descript, expected list of variables in brackets", ""},
        {"Customer", "Has(Num_Sale", 9903, "Invalid syntax in descript, expected list of variables in brackets", ""},
        {"Customer", "Has(Num_Sale,", 9903, "Invalid syntax in descript, expected list of variables in brackets", ""},
        {"Customer", "Has(Num_Sale; Num_Communication)", 9903, "Invalid syntax in descript, expected list of variables in brackets", ""},
        {"Customer", "Has(Num_Sale, 5)", 9903, "Invalid syntax in descript, expected list of variables in brackets", ""},
        {"Customer", "Has((Num_Sale))", 9903, "Invalid syntax in descript, expected list of variables in brackets", ""},
        {"Amount", "Has(Num_Sale)", 9301, "Amount is not an entity", ""},
        {"Nothing", "Has(Num_Sale)", 9301, "Field Nothing not found", ""},
    };
    for (const Case& c : cases) {
        // A new rule for every row, so that the groups compared below come from this descript
        // alone.
        auto r = Clientbook::QX_QR_hasIt::create();
        const auto f = failure([&] { r->Initialise(row(QLatin1String(c.entity), QLatin1String(c.descript))); });
        if (c.error) {
            ASSERT_TRUE(f) << c.descript;
            EXPECT_EQ(f->number, c.error) << c.descript;
            EXPECT_EQ(f->description, QLatin1String(c.message)) << c.descript;
            // Errors in the descript name Initialise as their source, while 9301, which concerns
            // the entity, carries none.
            EXPECT_EQ(f->source, c.error == 9301 ? QString() : QStringLiteral("QX_QR_HasIt::Initialise")) << c.descript;
            continue;
        }
        ASSERT_FALSE(f) << c.descript << ": " << f->description.toStdString();
        QStringList groups;
        for (const auto& g : r->Groups()) {
            QStringList keys;
            // The collection counts from 1, so the last key is at Count() itself.
            for (int i = 1; i <= g.vars->Count(); ++i)
                keys << g.vars->KeyAt(i);
            // Flags are joined by commas and groups by semicolons, so a HasNot group followed by a
            // Has group of two reads "-hasNot_Num_Sale;+has_Num_Sale,has_Num_Communication".
            groups << (g.hasNot ? QStringLiteral("-") : QStringLiteral("+")) + keys.join(QLatin1Char(','));
        }
        EXPECT_EQ(groups.join(QLatin1Char(';')), QLatin1String(c.groups)) << c.descript;
    }
    // The flags found become parents of the entity.
    EXPECT_TRUE(QX_LibGlobals::QX_Parents()->item(QStringLiteral("Customer"))->item(QStringLiteral("hasNot_Num_Sale")));
}

TEST_F(HasFlagRuleTest, TheFilterTakesTheNullReplacementOfTheDialect)
{
    // The filter is put on the computed value, so has_Num_Sale becomes a condition on Num_Sale. A
    // customer without sales has no row in TEMP_V_1, and the left join gives it a null. A null is
    // not equal to 0, so without the replacement "has_Num_Sale = 0" would drop the very records it
    // asks for. A flag used only as a break-down still gets a filter, >= 1, and its column is
    // renamed to the flag.
    struct Case {
        const char* type;
        const char* text;
        const char* sql;
    } const cases[] = {
        {"ACCESS", "get (Customer) @(has_Num_Sale = >=1)", "SELECT Customer FROM TEMP_V_1 WHERE iif(Num_Sale is null,0,Num_Sale) >= 1"},
        {"SQLSRV", "get (Customer) @(has_Num_Sale = >=1)", "SELECT Customer FROM TEMP_V_1 WHERE COALESCE(Num_Sale, 0) >= 1"},
        {"ORACLE", "get (Customer) @(has_Num_Sale = >=1)", "SELECT Customer FROM TEMP_V_1 WHERE COALESCE(Num_Sale, 0) >= 1"},
        // Records without related rows come from the entity's own object, the computed values joined.
        {"ACCESS", "get (Customer, City) @(has_Num_Sale = 0, has_Num_Communication = >=2, Salesperson = Ann)",
         "SELECT Customer.Customer AS Customer, Customer.Customer AS City FROM Customer LEFT JOIN TEMP_V_1 ON "
         "Customer.Customer = TEMP_V_1.Customer WHERE Customer.Salesperson = 'Ann' AND "
         "iif(TEMP_V_1.Num_Sale is null,0,TEMP_V_1.Num_Sale) = 0 AND "
         "iif(TEMP_V_1.Num_Communication is null,0,TEMP_V_1.Num_Communication) >= 2"},
        {"SQLSRV", "get (Customer) @(hasNot_Num_Sale = 0) by (Customer)",
         "SELECT Customer.Customer AS Customer, Customer.Customer AS Customer FROM Customer LEFT JOIN TEMP_V_1 ON "
         "Customer.Customer = TEMP_V_1.Customer WHERE COALESCE(TEMP_V_1.Num_Sale, 0) = 0"},
        // A restriction the entity's object cannot carry: the rule set's answer alone.
        {"ACCESS", "get (Customer) @(has_Num_Sale = 0, Amount = >=5)",
         "SELECT Customer FROM TEMP_V_1 WHERE iif(Num_Sale is null,0,Num_Sale) = 0"},
        {"SQLSRV", "get (Customer) by (has_Num_Sale)",
         "SELECT Num_Sale AS has_Num_Sale, Customer FROM TEMP_V_1 WHERE COALESCE(Num_Sale, 0) >= 1"},
    };
    for (const Case& c : cases) {
        // View names are numbered from this counter, so each case can expect TEMP_V_1.
        service->views = 0;
        QX_LibGlobals::setDB_DatabaseType(QLatin1String(c.type));
        EXPECT_EQ(translation(QLatin1String(c.text)), QLatin1String(c.sql)) << c.type << " " << c.text;
    }
}

TEST_F(HasFlagRuleTest, ValuesThatAdmitZeroListTheRecordsWithoutRelatedRowsToo)
{
    // entityInInner tells whether the inner enquiry must have the entity among its data. What
    // counts is whether 0 satisfies the restriction: it lies in 0-2, in the list (3, 0) and under
    // <=2, but not in (1, 2) or >=1. ShowAll = 1 forces it even for >=1. For a hasNot flag, the
    // value 1 or a bare break-down is enough.
    struct Case {
        const char* text;
        bool entityInInner;
    } const cases[] = {
        {"get (Customer) @(has_Num_Sale = 0)", true},
        {"get (Customer) @(has_Num_Sale = (3, 0))", true},
        {"get (Customer) @(has_Num_Sale = 0-2)", true},
        {"get (Customer) @(has_Num_Sale = <=2)", true},
        {"get (Customer) @(ShowAll = 1, has_Num_Sale = >=1)", true},
        {"get (Customer) @(hasNot_Num_Sale = 1)", true},
        {"get (Customer) by (hasNot_Num_Sale)", true},
        {"get (Customer) @(has_Num_Sale = 1)", false},
        {"get (Customer) @(has_Num_Sale = (1, 2))", false},
        {"get (Customer) @(has_Num_Sale = >=1)", false},
        {"get (Customer) by (has_Num_Sale)", false},
    };
    for (const Case& c : cases) {
        // Cleared before each translation, so the size of 1 below proves that exactly one inner
        // enquiry was made for this text. The statement itself is not looked at here.
        planner->translated.clear();
        translation(QLatin1String(c.text));
        ASSERT_EQ(planner->translated.size(), 1) << c.text;
        const QString inner = planner->translated[0];
        // The comma in the prefix matters: the entity has to come first with further data behind
        // it. The break-down by Customer is expected in either case, because the computed values
        // are counted per customer.
        EXPECT_EQ(inner.startsWith(QLatin1String("get (Customer, ")), c.entityInInner) << c.text << ": " << inner.toStdString();
        EXPECT_TRUE(inner.contains(QLatin1String("by (Customer)"))) << inner.toStdString();
    }
}

TEST_F(HasFlagRuleTest, ShowAllAloneListsEveryRecord)
{
    // No flag is restricted: the inner enquiry lists every record, and its result is the table.
    EXPECT_EQ(translation(QStringLiteral("get (Customer) @(ShowAll = 1)")), QStringLiteral("<DB_Table TEMP_T_1>"));
    // The inner enquiry carries a restriction on the entity itself in place of a flag.
    EXPECT_TRUE(planner->translated.last().startsWith(QLatin1String("get (Customer) @(Customer="))) << planner->translated.last().toStdString();
    EXPECT_TRUE(translation(QStringLiteral("get (Customer) @(ShowAll = 1, Amount = >=5)")).startsWith(QLatin1String("<DB_Table ")));
    // With a flag restricted the records without related rows still come from the entity's own object.
    EXPECT_TRUE(translation(QStringLiteral("get (Customer) @(ShowAll = 1, has_Num_Sale = >=1)")).contains(QLatin1String(" LEFT JOIN ")));
}

TEST_F(HasFlagRuleTest, TwoRestrictionsOnOneComputedValueRaise9888)
{
    // Both restrictions lead to the same Num_Sale, so the two counts the rule compares no longer
    // agree, and it raises an error instead of choosing one of them.
    const auto f = failure([&] { translation(QStringLiteral("get (Customer) @(has_Num_Sale = 1, has_Num_Sale = 2)")); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 9888);
    EXPECT_EQ(f->description, QStringLiteral("comp.Count<>data.Count in queryrule HasCustomer(type QX_QR_HasIt)"));
    // City is asked for without the entity, and the rule needs Customer among the data.
    const auto noEntity = failure([&] { translation(QStringLiteral("get (City) @(has_Num_Sale = 1)")); });
    ASSERT_TRUE(noEntity);
    EXPECT_EQ(noEntity->number, 9878);
}

TEST_F(HasFlagRuleTest, TheAssessmentAnswersOwnFlagsAndHandsTheRestToTheRuleSet)
{
    planner->answerQuality = -50;
    // City is both a datum and a restriction here. The answer lists Customer but not City, and its
    // quality is 1000 below the rule set's: -50 becomes -1050. The cost is the rule set's 10 plus
    // 200, making 210. Both restrictions stay in the answer, the flag as the rule's own and City
    // as the rule set's.
    const Assessment a = assess(rule(), QStringLiteral("get (Customer, City) @(has_Num_Sale = 1, City = Leeds)"));
    EXPECT_EQ(a.quality, -50 - 1000);
    EXPECT_EQ(a.cost, 10 + 100 + 100);
    ASSERT_TRUE(a.out);
    EXPECT_EQ(a.out->Data()->toString(), QStringLiteral("Customer"));
    EXPECT_EQ(a.out->Fixed()->Count(), 2);

    // A refusal by the rule set does not end the assessment, unlike in the duplicates rule. The
    // flag is still answered, at quality -100 and cost 200, and the City restriction is missing
    // from the answer, leaving one fixed item.
    planner->refuse = true;
    const Assessment refused = assess(rule(), QStringLiteral("get (Customer) @(has_Num_Sale = 1, City = Leeds)"));
    EXPECT_EQ(refused.quality, -100);
    EXPECT_EQ(refused.cost, 200);
    ASSERT_TRUE(refused.out);
    EXPECT_EQ(refused.out->Fixed()->Count(), 1);

    // The first text has no flag at all; the second has one, but its data are not plain variables.
    for (const char* text : {"get (Customer) @(City = Leeds)", "get (Customer Details (City)) @(has_Num_Sale = 1)"})
        EXPECT_EQ(assess(rule(), QLatin1String(text)).quality, QX_CANNOT_DO) << text;
}

TEST_F(HasFlagRuleTest, ASecondAssessmentDuringTheFirstCannotAnswerAndTheRuleIsUsableAfterwards)
{
    std::int32_t inner = 0;
    // The outer enquiry has a City restriction to hand to the rule set, and this hook runs during
    // that request. The nested call then finds the guard taken.
    planner->onAssess = [&] {
        OP_DescriptionPtr out;
        std::int32_t c = 0;
        rule()->AssessQuery(enquiry(QStringLiteral("get (Customer) @(has_Num_Sale = 1, City = York)")), out, inner, c);
    };
    freshExtraction();
    OP_DescriptionPtr out;
    std::int32_t q = 0, c = 0;
    rule()->AssessQuery(enquiry(QStringLiteral("get (Customer) @(has_Num_Sale = 1, City = Leeds)")), out, q, c);
    EXPECT_EQ(inner, QX_CANNOT_DO);
    EXPECT_EQ(q, 0);
    // No new extraction is started in between, so a guard not released by the first call would
    // still be there to refuse this one.
    rule()->AssessQuery(enquiry(QStringLiteral("get (Customer) @(has_Num_Sale = 1)")), out, q, c);
    EXPECT_EQ(q, 0);
    EXPECT_FALSE(QX_LibGlobals::QX_Resources()->Exists(QStringLiteral("HasCustomer")));
}

}  // namespace
}  // namespace rulestest
