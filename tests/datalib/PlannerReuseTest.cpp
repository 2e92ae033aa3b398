// A plan reused within one extraction gives a copy of the translation it made before instead of
// translating again; the copy is the user's own, and whatever plans depend on makes the kept
// translation go.
#include "PlannerFixture.h"

using namespace plannertest;

namespace {

// A rule that counts its translations and otherwise lets the rule it wraps answer.
class CountingRule : public rt::Object, public QX_IQueryRule {
public:
    explicit CountingRule(QX_IQueryRulePtr inner) : inner_(std::move(inner)) {}
    QString Name() const override { return inner_->Name(); }
    void setName(const QString& v) override { inner_->setName(v); }
    void Initialise(const rt::CollectionPtr& attr) override { inner_->Initialise(attr); }
    OP_ExpressionsPtr Vars() const override { return inner_->Vars(); }
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& out, std::int32_t& q, std::int32_t& c) override
    {
        inner_->AssessQuery(desc, out, q, c);
    }
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override
    {
        ++translations;
        return inner_->TranslateQuery(desc);
    }
    int translations = 0;

private:
    QX_IQueryRulePtr inner_;
};

const QString kEnquiry = QStringLiteral("get (Amount, Tax_Amount) @(Salesperson = Anne) by (City) Sort by (City DESC)");

class PlannerReuseTest : public PlannerTest {
protected:
    void SetUp() override
    {
        PlannerTest::SetUp();
        loadWith();
        modGlobals::setQXVersion(20108);
        // The sale rule answers the enquiry and joins customers' rows for the city and salesperson.
        sale = std::make_shared<CountingRule>(rules()->item("Sale"));
        rules()->Remove(rt::Variant(QStringLiteral("Sale")));
        rules()->Add(sale, QStringLiteral("Sale"));
        rules()->BuildHash();
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
    }
    static DB_ObjectPtr translate(const OP_DescriptionPtr& desc) { return QX_LibGlobals::QX_Rule()->TranslateQuery(desc); }
    // Everything of a translated join that its SQL is made from.
    static QStringList contents(const DB_ObjectPtr& dbo)
    {
        auto j = std::dynamic_pointer_cast<DB_JoinInner>(dbo);
        if (!j)
            return {QStringLiteral("<not a join>")};
        return QStringList{fromNames(j).join(','), columns(j).join(','), conditions(j).join(','), j->whereClause(),
                           j->groupClause(), j->orderClause(), keys(j).join(';')};
    }

    std::shared_ptr<CountingRule> sale;
};

}  // namespace

TEST_F(PlannerReuseTest, ATranslationIsReusedAsACopyWithinAnExtraction)
{
    const OP_DescriptionPtr desc = named(kEnquiry);
    const DB_ObjectPtr first = translate(desc);
    const QStringList expected = contents(first);
    ASSERT_EQ(expected, QStringList({"Sale,Customer", "Amount=SUM(Sale.Amount),Tax_Amount=AVG(Sale.Tax_Amount),City=Customer.City",
                                     "Sale.Customer = Customer.Customer", "(Customer.Salesperson = \"Anne\")",
                                     "Customer.City", "Customer.City DESC", "City"}));
    EXPECT_EQ(sale->translations, 1);

    // The same enquiry again: no new translation, each time a copy.
    const DB_ObjectPtr second = translate(desc);
    const DB_ObjectPtr third = translate(desc);
    EXPECT_EQ(sale->translations, 1);
    EXPECT_NE(second, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(contents(second), expected);
    EXPECT_EQ(contents(third), expected);
    // The dictionary's objects are shared as in every translation; the columns are the copy's own and
    // its key holds its own columns.
    auto j = std::dynamic_pointer_cast<DB_JoinInner>(second);
    EXPECT_EQ(j->fromItems()->item("Sale"), QX_LibGlobals::DB_Objects()->item("Sale"));
    EXPECT_NE(j->Fields()->item(1), first->Fields()->item(1));
    EXPECT_EQ(j->Uids()->Item(1).as<OP_Expressions>()->item(1), j->Fields()->item("City"));

    // What users do with their objects reaches neither the kept translation nor the next copy.
    for (const DB_ObjectPtr& used : {first, second}) {
        auto u = std::dynamic_pointer_cast<DB_JoinInner>(used);
        u->setWhereClause(QStringLiteral("changed"));
        u->setGroupClause(QString());
        std::dynamic_pointer_cast<OP_Variable>(u->Fields()->item(1))->setComputeExpr(QStringLiteral("changed"));
        std::dynamic_pointer_cast<OP_Variable>(u->joinItems()->item(1)->Arguments()->item(2))->setComputeExpr(QStringLiteral("x"));
        u->fromItems()->Add(DB_Table::create(), QStringLiteral("Extra"));
        u->Fields()->Remove(2);
        u->Uids()->Clear();
    }
    EXPECT_EQ(contents(translate(desc)), expected);
    EXPECT_EQ(sale->translations, 1);

    // The same text read afresh within the extraction gets columns named apart from the first ones,
    // so it is translated again, with those names.
    const QStringList renamed = contents(translate(named(kEnquiry)));
    EXPECT_EQ(sale->translations, 2);
    EXPECT_EQ(renamed[1], "Amount_1=SUM(Sale.Amount),Tax_Amount_1=AVG(Sale.Tax_Amount),City_1=Customer.City");

    // A new extraction translates afresh.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    EXPECT_EQ(contents(translate(named(kEnquiry))), expected);
    EXPECT_EQ(sale->translations, 3);
}

TEST_F(PlannerReuseTest, WhatPlansDependOnMakesTheKeptTranslationGo)
{
    struct Case {
        const char* change;
        std::function<void()> apply;
    } cases[] = {
        {"rules indexed again", [] { rules()->BuildHash(); }},
        {"a rule set offline", [] { rules()->setOnline(QStringLiteral("Contact"), false); }},
        {"the Offline list replaced", [] { rules()->setOffline(rt::Collection::create()); }},
        {"the Offline list changed in place", [] { rules()->Offline()->Add(rt::Variant(QStringLiteral("Contact")), QStringLiteral("Contact")); }},
        {"a rule added", [] { rules()->Add(std::make_shared<CountingRule>(rules()->item("Contact")), QStringLiteral("Another")); }},
        {"a rule removed", [] { rules()->Remove(rt::Variant(QStringLiteral("Another"))); }},
        {"the dictionary version", [] { modGlobals::setQXVersion(20108); }},
        {"the dictionary's fields", [] { QX_LibGlobals::setQX_Fields(QX_LibGlobals::QX_Fields()); }},
        {"the entities' parents", [] { QX_LibGlobals::setQX_Parents(QX_LibGlobals::QX_Parents()); }},
        {"the database objects", [] { QX_LibGlobals::setDB_Objects(QX_LibGlobals::DB_Objects()); }},
        {"the SQL renderer", [] { QX_LibGlobals::setQX_GetSQLObj(std::make_shared<PlainSqlRenderer>()); }},
        {"the database kind", [] { QX_LibGlobals::setDB_DatabaseType(QStringLiteral("ACCESS")); }},
        {"the database service", [] { QX_LibGlobals::setDB_Database(QX_LibGlobals::DB_Database()); }},
        {"the planner", [] { QX_LibGlobals::setQX_Rule(QX_LibGlobals::QX_Rule()); }},
        {"a rule loaded again", [] {
             auto attrs = rt::Collection::create();
             attrs->Add(rt::Variant(QStringLiteral("Contact")), QStringLiteral("DBObject"));
             attrs->Add(rt::Variant(QStringLiteral("Contact")), QStringLiteral("entity"));
             attrs->Add(rt::Variant::null(), QStringLiteral("descript"));
             rule("Contact")->Initialise(attrs);
         }},
    };
    const OP_DescriptionPtr desc = named(kEnquiry);
    const QStringList expected = contents(translate(desc));
    for (const Case& c : cases) {
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        const int before = sale->translations;
        translate(desc);
        translate(desc);
        ASSERT_EQ(sale->translations, before + 1) << c.change;
        c.apply();
        EXPECT_EQ(contents(translate(desc)), expected) << c.change;
        EXPECT_EQ(sale->translations, before + 2) << c.change;
        rules()->Offline()->Clear();
    }
}

TEST_F(PlannerReuseTest, AJoinedRuleSwitchedOffIsNotReusedFromTheKeptTranslation)
{
    const OP_DescriptionPtr desc = named(kEnquiry);
    ASSERT_EQ(contents(translate(desc))[0], "Sale,Customer");
    // The plan's own rule still answers as well, so the plan stands; the customers' rows it joined
    // are no longer to be had, and the translation says so.
    rule("Customer")->setOnline(false);
    const QStringList without = contents(translate(desc));
    EXPECT_EQ(sale->translations, 2);
    EXPECT_EQ(without[0], "Sale");
    rule("Customer")->setOnline(true);
}

TEST_F(PlannerReuseTest, AnAnswerWithOtherColumnNamesIsTranslatedAgain)
{
    translate(named(kEnquiry));
    // The same text, whose amount column has a name of its own.
    const OP_DescriptionPtr renamed = enquiry(kEnquiry);
    std::dynamic_pointer_cast<OP_Variable>(renamed->Data()->item(1))->setDBName(rt::Variant(QStringLiteral("Total")));
    modOPLib::OP_AssignFieldNames(renamed);
    const QStringList c = contents(translate(renamed));
    EXPECT_EQ(sale->translations, 2);
    EXPECT_TRUE(c[1].startsWith("Total=SUM(Sale.Amount),")) << c[1].toStdString();
}

TEST_F(PlannerReuseTest, NothingIsReusedWhereNoPlanIs)
{
    // Up to version 20105 plans are not reused, and so neither are their translations.
    modGlobals::setQXVersion(20105);
    const OP_DescriptionPtr desc = named(kEnquiry);
    translate(desc);
    translate(desc);
    EXPECT_EQ(sale->translations, 2);

    // Without QX_Resources kept between the calls (as every extraction starts), each plans afresh.
    modGlobals::setQXVersion(20108);
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    translate(desc);
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    translate(desc);
    EXPECT_EQ(sale->translations, 4);
}
