// Translation by the described-table rule: joins in what the rule's entity belongs to and what
// belongs to it through the planner (or the sub-translate rule), the planner's refusals, the user's
// stop and a broken connection, the plain table, the materialised result, the keys and order, and
// enquiries planned among the loaded rules and run on the fixture database.
#include "datalib/Table2Fixture.h"

namespace table2test {
namespace {

TEST_F(Table2Test, AChildConstraintIsJoinedThroughTheEntity)
{
    // Which customer made sale 3: the sales' rule gives the sale's customer, joined on the customer.
    planner->target = loaded("Sale");
    const Assessment a = assess(loaded("Customer"), QStringLiteral("get (Customer, Phone) @(Sale = 3)"));
    EXPECT_EQ(a.quality, 0);
    EXPECT_EQ(a.cost, 240);
    ASSERT_TRUE(a.out);
    EXPECT_EQ(a.out->toString().toStdString(), "get (Customer, Phone) @(Sale=3)");
    const QString sql = sqlOf(loaded("Customer")->TranslateQuery(a.out));
    EXPECT_EQ(sql, "SELECT Customer.Customer AS Customer, Customer.Phone AS Phone FROM Customer, Sale "
                   "WHERE (Customer.Customer = Sale.Customer) AND (Sale.Sale = 3)");
    EXPECT_EQ(rows(sql), "2|NULL");
    EXPECT_EQ(planner->assessed.join(QLatin1Char(';')).toStdString(), "get (Customer) @(Sale=3)");
}

TEST_F(Table2Test, AGroupedSubResultIsMaterialisedAndJoinedOnItsColumns)
{
    // The planner answers the customers of each town with a grouping rule: its join is made a table
    // once, and the sales are joined to that table.
    planner->target = rule(QStringLiteral("Customer"), QStringLiteral("Customer"), QStringLiteral("GROUP"), QStringLiteral("Grouped"));
    auto sales = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QString());
    EXPECT_EQ(translated(sales, QStringLiteral("get Amount by City")),
              "SELECT SUM(Sale.Amount) AS Amount, TEMP_T_1.City AS City FROM Sale, TEMP_T_1 "
              "WHERE (Sale.Customer = TEMP_T_1.Customer) GROUP BY TEMP_T_1.City");
    EXPECT_EQ(service->calls, QStringList({"DB_JoinInner:DB_Table"}));
}

TEST_F(Table2Test, TheSubTranslateRuleIsAskedInsteadOfThePlanner)
{
    auto r = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QStringLiteral("SUB-TRANSLATE VIA Customer"));
    EXPECT_EQ(translated(r, QStringLiteral("get Amount by City")),
              "SELECT SUM(Sale.Amount) AS Amount, Customer.City AS City FROM Sale, Customer "
              "WHERE (Sale.Customer = Customer.Customer) GROUP BY Customer.City");
    EXPECT_TRUE(planner->assessed.isEmpty());

    // Gone from the rule set by the time of translation.
    const Assessment a = assess(r, QStringLiteral("get Amount by City"));
    QX_LibGlobals::QX_QueryRules()->Remove(rt::Variant(QStringLiteral("Customer")));
    const auto f = failure([&] { r->TranslateQuery(a.out); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 9566);
    EXPECT_EQ(f->description, "Sub-Translate rule Customer does not exist");
}

TEST_F(Table2Test, APlannerFailureLeavesTheConstraintUnjoinedButAStopOrABrokenConnectionEndsTheEnquiry)
{
    auto r = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QString());
    planner->target = loaded("Customer");
    planner->failWith = 3021;
    EXPECT_EQ(translated(r, QStringLiteral("get Amount by City")), "SELECT SUM(Sale.Amount) AS Amount FROM Sale");
    EXPECT_EQ(planner->assessed.size(), 2);  // the customer's and the sale's own way to the city
    for (int number : {18000, 19000}) {
        planner->failWith = number;
        const auto f = failure([&] { translated(r, QStringLiteral("get Amount by City")); });
        ASSERT_TRUE(f);
        EXPECT_EQ(f->number, number);
        EXPECT_FALSE(QX_LibGlobals::QX_Resources()->Exists(QStringLiteral("R")));
    }
}

TEST_F(Table2Test, AUserFilterNoJoinCouldApplyIsNeverDropped)
{
    auto r = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QString());
    planner->failWith = 3021;
    freshExtraction();
    QX_QueryRules::setBoundary(enquiry(QStringLiteral("get Amount @(City = Leeds)"))->Fixed());
    const OP_DescriptionPtr desc = enquiry(QStringLiteral("get Amount @(City = Leeds)"));
    OP_DescriptionPtr out;
    std::int32_t q = 0, cost = 0;
    r->AssessQuery(desc, out, q, cost);
    ASSERT_TRUE(out);
    const auto f = failure([&] { r->TranslateQuery(out); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 15205);
}

TEST_F(Table2Test, AResultOfOtherColumnNamesIsAJoinAndReturnTableMaterialisesIt)
{
    auto customers = loaded("Customer");
    OP_DescriptionPtr desc = enquiry(QStringLiteral("get (City, Phone) by Customer"));
    std::static_pointer_cast<OP_Variable>(desc->Data()->item(2))->setDBName(rt::Variant(QStringLiteral("Tel")));
    OP_DescriptionPtr out;
    std::int32_t q = 0, cost = 0;
    customers->AssessQuery(desc, out, q, cost);
    EXPECT_EQ(sqlOf(customers->TranslateQuery(out)),
              "SELECT Customer.City AS City, Customer.Phone AS Tel, Customer.Customer AS Customer FROM Customer");

    // RETURN TABLE: a join comes back as a table made of it; the plain table stays the object itself.
    auto r = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QStringLiteral("RETURN TABLE"));
    Assessment a = assess(r, QStringLiteral("get Amount by Customer"));
    DB_ObjectPtr table = r->TranslateQuery(a.out);
    EXPECT_EQ(service->calls, QStringList({"DB_JoinInner:DB_Table"}));
    EXPECT_EQ(sqlOf(table), "SELECT TEMP_T_1.Amount, TEMP_T_1.Customer FROM TEMP_T_1");
    ASSERT_EQ(table->Uids()->Count(), 1);
    EXPECT_EQ(table->Uids()->Item(rt::Variant(1)).as<OP_Expressions>()->toString(), "Customer");

    a = assess(r, QStringLiteral("get (Amount, Customer) by Sale"));
    table = r->TranslateQuery(a.out);
    auto plain = std::dynamic_pointer_cast<DB_Table>(table);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Name(), "Sale");
    EXPECT_FALSE(plain->isTemporary());
    EXPECT_EQ(sqlOf(plain), "SELECT Sale.Amount, Sale.Customer, Sale.Sale FROM Sale");
    EXPECT_EQ(service->calls.size(), 1);
}

TEST_F(Table2Test, KeysGroupingAndOrder)
{
    auto r = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QString());
    // Grouped: the break-down is the key; a descending sort is written as such.
    Assessment a = assess(r, QStringLiteral("get Amount by Customer Sort By Customer DESC"));
    DB_ObjectPtr result = r->TranslateQuery(a.out);
    const QString sql = sqlOf(result);
    EXPECT_EQ(sql, "SELECT SUM(Sale.Amount) AS Amount, Sale.Customer AS Customer FROM Sale GROUP BY Sale.Customer "
                   "ORDER BY Sale.Customer DESC");
    QString ordered;
    auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext())
        ordered += rs->value(1).toInvariantString();
    rs->Close();
    EXPECT_EQ(ordered, "321");
    EXPECT_EQ(result->Uids()->Item(rt::Variant(1)).as<OP_Expressions>()->toString(), "Customer");

    // Rows of the entity: the entity's column is the key.
    a = assess(r, QStringLiteral("get (Sale, Amount) @(Customer = 1)"));
    result = r->TranslateQuery(a.out);
    EXPECT_EQ(sqlOf(result), "SELECT Sale.Sale AS Sale, Sale.Amount AS Amount FROM Sale WHERE Sale.Customer = 1");
    EXPECT_EQ(result->Uids()->Item(rt::Variant(1)).as<OP_Expressions>()->toString(), "Sale");
}

TEST_F(Table2Test, MembersSetDirectlyAnswerWithoutARow)
{
    // The application library makes the rule itself and sets its object and entity.
    auto r = QX_QR_Table2::create();
    r->setName(QStringLiteral("Direct"));
    r->setDbObj(QX_LibGlobals::DB_Objects()->item("Sale"));
    r->setEntity(QX_LibGlobals::QX_Entities()->item("Sale"));
    r->setUids(r->dbObj()->Uids());
    r->setOnline(true);
    EXPECT_TRUE(r->Vars()->ContainsKey(QStringLiteral("Num_Sale")));
    const Assessment a = assess(r, QStringLiteral("get Num_Sale"));
    EXPECT_EQ(a.quality, 0);
    EXPECT_EQ(sqlOf(r->TranslateQuery(a.out)), "SELECT COUNT(*) AS Num_Sale FROM Sale");
    r->setOnline(false);
    EXPECT_EQ(assess(r, QStringLiteral("get Num_Sale")).quality, QX_CANNOT_DO);
}

TEST_F(Table2Test, ThePlannerChoosesAmongTheLoadedRules)
{
    // The rule set plans the enquiry and the joins the rules ask for.
    const QX_QueryRulesPtr rules = QX_LibGlobals::QX_QueryRules();
    QX_LibGlobals::setQX_Rule(rules);
    const struct {
        const char* enquiry;
        const char* rows;
    } cases[] = {
        {"get (Num_Sale, Amount) by City", "1|70|York;4|210|Leeds"},
        {"get Minutes by Region", "15|East;95|North"},  // through the customer to the town
    };
    for (const auto& c : cases) {
        freshExtraction();
        auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(QLatin1String(c.enquiry)));
        DB_ObjectPtr result;
        const auto f = failure([&] { result = rules->TranslateQuery(desc); });
        ASSERT_FALSE(f) << c.enquiry << ": " << f->description.toStdString();
        const QString sql = sqlOf(result);
        EXPECT_EQ(rows(sql), QLatin1String(c.rows)) << c.enquiry << ": " << sql.toStdString();
    }
}

}  // namespace
}  // namespace table2test
