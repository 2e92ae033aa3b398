// The descript language of the described-table rule: a table of rows and enquiries with the quality
// and cost the rule gives, the statement its translation becomes and the rows that statement answers
// on the fixture database; then how the rules of the rules table load and what a malformed descript
// raises.
#include "datalib/Table2Fixture.h"

namespace table2test {
namespace {

TEST_F(Table2Test, DescriptCases)
{
    // Joins for constraints the object lacks go through the planner to the customers' rule.
    planner->target = loaded("Customer");
    const char* const cannot = nullptr;
    const struct {
        const char* object;    // a new rule over this object, or the loaded rule of that name (entity "*")
        const char* entity;
        const char* descript;
        const char* enquiry;
        std::int32_t quality;
        std::int32_t cost;
        const char* sql;       // nothing when the rule cannot answer
        const char* rows;
    } cases[] = {
        // Totals of the rule's own object: cost 60 (10 a column) + 100; a constraint it holds is free.
        {"Sale", "Sale", "", "get Amount by Customer", 0, 160,
         "SELECT SUM(Sale.Amount) AS Amount, Sale.Customer AS Customer FROM Sale GROUP BY Sale.Customer", "150|1;60|3;70|2"},
        // The count column, AVG, and MIN for any other totalling method.
        {"Sale", "Sale", "", "get (Num_Sale, Tax_Amount, Discount) by Customer", 0, 160,
         "SELECT COUNT(*) AS Num_Sale, AVG(Sale.Tax_Amount) AS Tax_Amount, MIN(Sale.Discount) AS Discount, "
         "Sale.Customer AS Customer FROM Sale GROUP BY Sale.Customer",
         "1|7|2|2;2|3|1|3;2|7.5|0|1"},
        // A constraint the object lacks is joined in through what the sale belongs to (100 more).
        {"Sale", "Sale", "", "get Amount by City", 0, 260,
         "SELECT SUM(Sale.Amount) AS Amount, Customer.City AS City FROM Sale, Customer "
         "WHERE (Sale.Customer = Customer.Customer) GROUP BY Customer.City",
         "210|Leeds;70|York"},
        // WHEN DATA INCLUDE and CONSTRAINTS EXCLUDE with GROUP: one of the two fields asked, never by the
        // third, and always grouped (the amounts totalled, also where each group is one row).
        {"Sale", "Sale", "WHEN DATA INCLUDE (Amount, Tax_Amount) AND CONSTRAINTS EXCLUDE Sale_Date GROUP",
         "get Amount by Sale", 0, 160, "SELECT SUM(Sale.Amount) AS Amount, Sale.Sale AS Sale FROM Sale GROUP BY Sale.Sale",
         "100|1;30|4;30|5;50|2;70|3"},
        {"Sale", "Sale", "WHEN DATA INCLUDE (Amount, Tax_Amount) AND CONSTRAINTS EXCLUDE Sale_Date GROUP",
         "get (Amount, Discount) by Customer", 0, 160,
         "SELECT SUM(Sale.Amount) AS Amount, MIN(Sale.Discount) AS Discount, Sale.Customer AS Customer FROM Sale "
         "GROUP BY Sale.Customer",
         "150|0|1;60|1|3;70|2|2"},
        {"Sale", "Sale", "WHEN DATA INCLUDE (Amount, Tax_Amount) AND CONSTRAINTS EXCLUDE Sale_Date GROUP",
         "get Discount by Customer", QX_CANNOT_DO, 60, cannot, ""},
        {"Sale", "Sale", "WHEN DATA INCLUDE (Amount, Tax_Amount) AND CONSTRAINTS EXCLUDE Sale_Date GROUP",
         "get Amount by Sale_Date", QX_CANNOT_DO, 60, cannot, ""},
        // WHEN FIXED INCLUDE, DATA EXCLUDE (items separated by a comma).
        {"Sale", "Sale", "WHEN FIXED INCLUDE Customer, DATA EXCLUDE Discount", "get Amount @(Customer = 1)", 0, 160,
         "SELECT SUM(Sale.Amount) AS Amount FROM Sale WHERE Sale.Customer = 1", "150"},
        {"Sale", "Sale", "WHEN FIXED INCLUDE Customer, DATA EXCLUDE Discount", "get Amount by Customer", QX_CANNOT_DO, 60,
         cannot, ""},
        {"Sale", "Sale", "WHEN FIXED INCLUDE Customer, DATA EXCLUDE Discount", "get (Amount, Discount) @(Customer = 1)",
         QX_CANNOT_DO, 60, cannot, ""},
        // WHEN CONSTRAINTS INCLUDE needs one of its fields; FIXED EXCLUDE forbids fixing any.
        {"Sale", "Sale", "when constraints include (Customer, City) and fixed exclude Sale", "get Amount by City", 0, 260,
         "SELECT SUM(Sale.Amount) AS Amount, Customer.City AS City FROM Sale, Customer "
         "WHERE (Sale.Customer = Customer.Customer) GROUP BY Customer.City",
         "210|Leeds;70|York"},
        {"Sale", "Sale", "when constraints include (Customer, City) and fixed exclude Sale", "get Amount @(Sale = 1)",
         QX_CANNOT_DO, 60, cannot, ""},
        {"Sale", "Sale", "when constraints include (Customer, City) and fixed exclude Sale",
         "get Amount @(Sale = 1) by Customer", QX_CANNOT_DO, 60, cannot, ""},
        // The rule's own fixed clause: the enquiry must ask within its values.
        {"Sale", "Sale", "@(Customer = (1, 3))", "get Amount @(Customer = 1)", 0, 160,
         "SELECT SUM(Sale.Amount) AS Amount FROM Sale WHERE Sale.Customer = 1", "150"},
        {"Sale", "Sale", "@(Customer = (1, 3))", "get Amount @(Customer = (1, 3)) by Customer", 0, 160,
         "SELECT SUM(Sale.Amount) AS Amount, Sale.Customer AS Customer FROM Sale WHERE Sale.Customer IN (1, 3) "
         "GROUP BY Sale.Customer",
         "150|1;60|3"},
        {"Sale", "Sale", "@(Customer = (1, 3))", "get Amount @(Customer = 2)", QX_CANNOT_DO, 60, cannot, ""},
        {"Sale", "Sale", "@(Customer = (1, 3))", "get Amount", QX_CANNOT_DO, 60, cannot, ""},
        // STACK INCLUDE: only below one of the named rules, never at the top of a planning.
        {"Sale", "Sale", "WHEN STACK INCLUDE (Planner, \"Big Rule\")", "get Amount by Customer", QX_CANNOT_DO, 60, cannot, ""},
        // The entity's own rows listed without asking by the entity: other entity columns and columns
        // that cannot be totalled are left out (1000 each); the rest maps onto the table itself.
        {"Customer", "*", "", "get (Customer, City, Phone)", -2000, 140, "SELECT Customer.Customer FROM Customer", "1;2;3;4"},
        {"Customer", "*", "", "get (City, Phone) by Customer", 0, 140,
         "SELECT Customer.City, Customer.Phone, Customer.Customer FROM Customer",
         "Hull|NULL|4;Leeds|0113 496 0000|1;Leeds|0113 496 0001|3;York|NULL|2"},
        // The count column: COUNT(*) over grouped rows, 1 for each row otherwise.
        {"Customer", "*", "", "get Num_Customer by City", 0, 140,
         "SELECT COUNT(*) AS Num_Customer, Customer.City AS City FROM Customer GROUP BY Customer.City", "1|Hull;1|York;2|Leeds"},
        {"Customer", "*", "", "get (Num_Customer, Phone) by Customer", 0, 140,
         "SELECT 1 AS Num_Customer, Customer.Phone AS Phone, Customer.Customer AS Customer FROM Customer",
         "1|0113 496 0000|1;1|0113 496 0001|3;1|NULL|2;1|NULL|4"},
        // An own enquiry (no entity): its data are what the rule provides, its break-down what it is
        // constrained on; GROUP totals the view's rows, which have no key.
        {"TypeMinutes", "*", "", "get Minutes by Call_Type", 0, 125,
         "SELECT SUM(Q_TypeMinutes.Minutes) AS Minutes, Q_TypeMinutes.Call_Type AS Call_Type FROM Q_TypeMinutes "
         "GROUP BY Q_TypeMinutes.Call_Type",
         "50|Phone;60|Visit"},
        {"TypeMinutes", "*", "", "get Minutes by City", 0, 225,
         "SELECT SUM(Q_TypeMinutes.Minutes) AS Minutes, Customer.City AS City FROM Q_TypeMinutes, Customer "
         "WHERE (Q_TypeMinutes.Customer = Customer.Customer) GROUP BY Customer.City",
         "15|Hull;5|York;90|Leeds"},
        {"TypeMinutes", "*", "", "get Amount by Call_Type", QX_CANNOT_DO, 25, cannot, ""},
        // An own enquiry listing the details of an entity: the entity named only there costs 1.
        {"Customer", "", "get Customer Details (City, Phone)", "get (Customer, City) by Customer", -1, 140,
         "SELECT Customer.Customer, Customer.City FROM Customer", "1|Leeds;2|York;3|Leeds;4|Hull"},
    };
    for (const auto& c : cases) {
        const QString what = QStringLiteral("%1 [%2] %3").arg(QLatin1String(c.object), QLatin1String(c.descript), QLatin1String(c.enquiry));
        SCOPED_TRACE(what.toStdString());
        std::shared_ptr<QX_QR_Table2> r;
        if (QLatin1String(c.entity) == QLatin1String("*"))
            r = loaded(c.object);
        else
            ASSERT_FALSE(failure([&] { r = rule(QLatin1String(c.object), QLatin1String(c.entity), QLatin1String(c.descript)); }));
        ASSERT_TRUE(r);
        const Assessment a = assess(r, QLatin1String(c.enquiry));
        EXPECT_EQ(a.quality, c.quality);
        EXPECT_EQ(a.cost, c.cost);
        if (!c.sql) {
            EXPECT_FALSE(a.out);
            continue;
        }
        ASSERT_TRUE(a.out);
        const QString sql = sqlOf(r->TranslateQuery(a.out));
        EXPECT_EQ(sql, QLatin1String(c.sql));
        EXPECT_EQ(rows(sql), QLatin1String(c.rows));
    }
}

TEST_F(Table2Test, AnsweredPartIsWhatTheRuleDelivers)
{
    // The answer keeps the delivered data and the covered constraints only.
    const Assessment a = assess(loaded("Customer"), QStringLiteral("get (Customer, City, Phone) @(Salesperson = Ann)"));
    ASSERT_TRUE(a.out);
    EXPECT_EQ(a.out->toString().toStdString(), "get (Customer) @(Salesperson=\"Ann\")");
    EXPECT_EQ(a.quality, -2000);

    // Below a rule named in a STACK INCLUDE list the rule answers; a STACK EXCLUDE name stops it.
    auto below = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QStringLiteral("WHEN STACK INCLUDE (Planner, \"Big Rule\")"));
    auto notBelow = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QStringLiteral("WHEN STACK EXCLUDE Customer"), QStringLiteral("R2"));
    for (const auto& [held, includeQuality, excludeQuality] :
         {std::tuple<const char*, int, int>{"Big Rule", 0, 0}, std::tuple<const char*, int, int>{"Customer", QX_CANNOT_DO, QX_CANNOT_DO}}) {
        freshExtraction();
        QX_LibGlobals::QX_Resources()->Add(rt::Variant(QString::fromLatin1(held)), QString::fromLatin1(held));
        OP_DescriptionPtr out;
        std::int32_t q = 0, cost = 0;
        below->AssessQuery(enquiry(QStringLiteral("get Amount by Customer")), out, q, cost);
        EXPECT_EQ(q, includeQuality) << held;
        notBelow->AssessQuery(enquiry(QStringLiteral("get Amount by Customer")), out, q, cost);
        EXPECT_EQ(q, excludeQuality) << held;
    }

    // A rule already at work further up the planning answers nothing.
    auto r = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QString());
    freshExtraction();
    QX_LibGlobals::QX_Resources()->Add(rt::Variant(QStringLiteral("R")), QStringLiteral("R"));
    const OP_DescriptionPtr desc = enquiry(QStringLiteral("get Amount by Customer"));
    OP_DescriptionPtr out;
    std::int32_t q = 0, cost = 0;
    r->AssessQuery(desc, out, q, cost);
    EXPECT_EQ(q, QX_CANNOT_DO);
    EXPECT_FALSE(r->TranslateQuery(desc));
    EXPECT_TRUE(QX_LibGlobals::QX_Resources()->Exists(QStringLiteral("R")));
}

TEST_F(Table2Test, OlderDictionariesCountNoJoinCostAndListEveryColumn)
{
    modGlobals::setQXVersion(20105);
    auto r = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QString());
    EXPECT_EQ(assess(r, QStringLiteral("get Amount by City")).cost, 160);
    const Assessment listed = assess(loaded("Customer"), QStringLiteral("get (Customer, City, Phone)"));
    EXPECT_EQ(listed.quality, 0);
    EXPECT_EQ(listed.out->toString().toStdString(), "get (Customer, City, Phone) @()");
}

TEST_F(Table2Test, RulesOfTheRulesTableLoadWithTheirDependencies)
{
    for (const char* name : {"Customer", "Towns", "Sale", "Calls", "TypeMinutes"}) {
        auto r = loaded(name);
        ASSERT_TRUE(r) << name;
        EXPECT_TRUE(r->Online()) << name;
    }
    auto sale = loaded("Sale");
    EXPECT_EQ(sale->Entity()->Name(), "Sale");
    EXPECT_EQ(sale->dbObj()->Name(), "Sale");
    QStringList vars;
    for (const OP_ExpressionPtr& v : *sale->Vars())
        vars << v->toString();
    EXPECT_EQ(vars, QStringList({"Sale", "Customer", "Sale_Date", "Amount", "Tax_Amount", "Discount", "Num_Sale"}));
    QStringList minutes;
    for (const OP_ExpressionPtr& v : *loaded("TypeMinutes")->Vars())
        minutes << v->toString();
    EXPECT_EQ(minutes, QStringList({"Minutes"}));
    EXPECT_TRUE(loaded("TypeMinutes")->groups());

    // The sale belongs to its customer and so to the customer's town and region; the count and the
    // columns depend on the sale and the sale on them.
    auto names = [](const QX_FieldsPtr& set) {
        QStringList out;
        if (set)
            for (const QX_FieldPtr& f : *set)
                out << f->Name();
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(QX_LibGlobals::QX_Parents()->item("Sale")), QStringList({"City", "Customer", "Region", "Sale", "Salesperson"}));
    EXPECT_EQ(names(QX_LibGlobals::QX_Children()->item("Customer")), QStringList({"Call", "Sale"}));
    EXPECT_TRUE(QX_LibGlobals::QX_Depends()->item("Num_Sale")->item("Sale"));
    EXPECT_TRUE(QX_LibGlobals::QX_Depends()->item("Sale")->item("Amount"));
    EXPECT_TRUE(QX_LibGlobals::QX_Depends()->item("Minutes")->item("Call_Type"));
}

TEST_F(Table2Test, DescriptClausesAreRead)
{
    auto r = rule(QStringLiteral("Sale"), QStringLiteral("Sale"),
                  QStringLiteral("@ (Customer = 1) sub-translate via \"Customer\" RETURN TABLE when stack include (a) and stack (b) GROUP"));
    EXPECT_EQ(r->subTranslateRule(), "Customer");
    EXPECT_TRUE(r->returnsTable());
    EXPECT_TRUE(r->groups());
    // The STACK item without INCLUDE or EXCLUDE adds to the list the previous one chose.
    freshExtraction();
    QX_LibGlobals::QX_Resources()->Add(rt::Variant(QStringLiteral("b")), QStringLiteral("b"));
    OP_DescriptionPtr out;
    std::int32_t q = 0, cost = 0;
    r->AssessQuery(enquiry(QStringLiteral("get Amount @(Customer = 1)")), out, q, cost);
    EXPECT_EQ(q, 0);
}

TEST_F(Table2Test, MalformedDescriptsAreRefused)
{
    const struct {
        const char* entity;
        const char* descript;
        int number;
        const char* text;  // the message, or a part of a syntax error's message
    } cases[] = {
        {"Sale", "GROUP BY Customer", 9871, "Syntax error in descript field of rule R"},
        {"Sale", "WHEN DATA INCLUDE Amount ORDER", 9871, "Syntax error in descript field of rule R"},
        {"Sale", "RETURN VIEW", 9872, "Invalid return option in descript field of rule R"},
        {"Sale", "RETURN", 9872, "Invalid return option in descript field of rule R"},
        {"Sale", "WHEN DATA INCLUDE (Amount + Tax_Amount)", 9090, "Only variables are allowed in INCLUDE or EXCLUDE clauses"},
        {"Sale", "WHEN DATA Amount", 12000, "expected 'INCLUDE' or 'EXCLUDE'"},
        {"Sale", "WHEN CONSTRAINTS INCLUDE", 12000, "expected list of fields"},
        {"Sale", "WHEN STACK (a)", 12000, "expected 'INCLUDE' or 'EXCLUDE'"},
        {"Sale", "WHEN STACK INCLUDE (a, b", 12000, "\")\" expected"},
        {"Sale", "SUB-TRANSLATE Customer", 12000, "expected keyword 'VIA'"},
        {"Sale", "SUB-TRANSLATE VIA", 12000, "expected query rule name"},
        {"", "Amount by Customer", 12000, "OP_Description expected"},
        {"", "get Region by Customer", 10211, "Variable Region is in descript of the rule but not in underlying db object Sale"},
        {"Call", "", 10105, "Field Call not found in underlying DB Object Sale"},
        {"Nobody", "", 10100, "Nobody is not an entity name"},
        {"", "", 9877, "Both entity and descriptions are blank for query rule"},
    };
    for (const auto& c : cases) {
        const auto f = failure([&] { rule(QStringLiteral("Sale"), QLatin1String(c.entity), QLatin1String(c.descript)); });
        ASSERT_TRUE(f) << c.descript;
        EXPECT_EQ(f->number, c.number) << c.descript << ": " << f->description;
        EXPECT_TRUE(f->description.contains(QLatin1String(c.text))) << c.descript << ": " << f->description;
    }

    // The sources of the rule's own errors, and a row that lacks an attribute.
    EXPECT_EQ(failure([&] { rule(QStringLiteral("Sale"), QStringLiteral("Call"), QString()); })->source, "R.QX_QR_Table::Initialise");
    EXPECT_EQ(failure([&] { rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QStringLiteral("WHEN DATA INCLUDE (-Amount)")); })->source,
              "QX_QR_Table2::Initialise");
    EXPECT_EQ(failure([&] { rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QStringLiteral("RETURN x")); })->source, "");
    auto r = QX_QR_Table2::create();
    r->setName(QStringLiteral("R"));
    auto attributes = row(QStringLiteral("Sale"), QStringLiteral("Sale"), QString());
    attributes->Remove(rt::Variant(QStringLiteral("Descript")));
    auto f = failure([&] { r->Initialise(attributes); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 10105);
    EXPECT_EQ(f->source, "QX_EntityDetails::Initialise(R)");
    EXPECT_EQ(f->description, "Attribute not found in the data model, processing attribute entity");
    attributes->Remove(rt::Variant(QStringLiteral("DBObject")));
    EXPECT_EQ(failure([&] { r->Initialise(attributes); })->description,
              "Attribute not found in the data model, processing attribute DBOBject");

    // A sub-translate rule the rule set lacks.
    auto lost = rule(QStringLiteral("Sale"), QStringLiteral("Sale"), QStringLiteral("SUB-TRANSLATE VIA Nowhere"));
    f = failure([&] { assess(lost, QStringLiteral("get Amount by Customer")); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 9566);
    EXPECT_EQ(f->description, "Sub-Translate rule Nowhere does not exist");
    EXPECT_FALSE(QX_LibGlobals::QX_Resources()->Exists(QStringLiteral("R")));
}

}  // namespace
}  // namespace table2test
