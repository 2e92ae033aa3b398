// The table rule over the fixture dictionary: loading from its row, assessment (answered items,
// covered constraints, own restrictions, cost), translation into an inner join (columns, totals,
// where, joins through entities, grouping, keys, order) and its errors.
#include "PlannerFixture.h"
#include "datalib/engine/DB_Query.h"

using namespace plannertest;

namespace {

// Builds the attributes a rule is initialised from, as a table row would give them. Add takes the
// value first and the key second, so {"entity", "Customer"} stores Customer under entity.
rt::CollectionPtr row(std::initializer_list<std::pair<const char*, rt::Variant>> columns)
{
    auto attrs = rt::Collection::create();
    for (const auto& c : columns)
        attrs->Add(c.second, QString::fromLatin1(c.first));
    return attrs;
}

// A planner stand-in whose answer to every sub-enquiry is a prepared object.
class PreparedPlanner : public rt::Object, public QX_IQueryRule {
public:
    QString Name() const override { return QStringLiteral("All"); }
    void setName(const QString&) override {}
    void Initialise(const rt::CollectionPtr&) override {}
    OP_ExpressionsPtr Vars() const override { return nullptr; }
    // Claims to answer the whole enquiry at quality 0 and cost 10, so the rule under test is never
    // turned away. The enquiry's text is noted here, at assessment, and not at translation.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& out, std::int32_t& q, std::int32_t& c) override
    {
        out = std::static_pointer_cast<OP_Description>(desc->Copy());
        modOPLib::OP_AssignFieldNames(out);
        asked << desc->toString();
        q = 0;
        c = 10;
    }
    // Ignores the enquiry and hands out the same object each time, so `answer` must be set before
    // the rule under test is translated.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr&) override { return answer; }
    DB_ObjectPtr answer;
    QStringList asked;
};

}  // namespace

TEST_F(PlannerTest, TableRulesLoadFromTheirRowsAndRegisterDependencies)
{
    loadWith();
    auto customer = rule("Customer");
    ASSERT_TRUE(customer);
    EXPECT_TRUE(customer->Online());
    // Compares pointers: the rule must hold the dictionary's own field, not another one of the
    // same name.
    EXPECT_EQ(customer->Entity(), field("Customer"));
    EXPECT_EQ(customer->dbObj()->Name(), "Customer");
    EXPECT_EQ(names(customer->Vars()), QStringList({"Customer", "Customer_Name", "City", "Phone", "CRDate",
                                                    "Salesperson", "PriceLevel"}));
    // Entity fields of an object belong to its entity; its other fields and the entity depend on
    // each other; the sets are closed through the parents' parents.
    EXPECT_TRUE(QX_LibGlobals::QX_Parents()->item("Contact")->item("Customer"));
    // City is reached in three steps: sale items hold Sale, sales hold Customer and customers hold
    // City. Without the closing of the sets only the direct parent would be there.
    EXPECT_TRUE(QX_LibGlobals::QX_Parents()->item("SaleItem")->item("City"));
    EXPECT_TRUE(QX_LibGlobals::QX_Depends()->item("Sale")->item("Amount"));
    EXPECT_TRUE(QX_LibGlobals::QX_Depends()->item("Amount")->item("Sale"));
    // A formula field depends on what the variables of its expansion depend on.
    EXPECT_TRUE(QX_LibGlobals::QX_Depends()->item("Net_Amount")->item("Sale"));
    EXPECT_TRUE(QX_LibGlobals::QX_Depends()->item("Net_Amount")->item("Customer"));
}

TEST_F(PlannerTest, TableRuleRowsAreChecked)
{
    loadWith();
    // The object is registered but its field Ghost is not in the dictionary, which the 10210 case
    // needs: the object is found and the check on the variable then fails.
    auto ghost = DB_Table::create();
    ghost->setName(QStringLiteral("Ghosts"));
    ghost->Fields()->Add(OP_Variable::create(QStringLiteral("Ghost")), QStringLiteral("Ghost"));
    QX_LibGlobals::DB_Objects()->Add(ghost, ghost->Name());

    // Null and the empty string are both used for blanks below. The 9877 case leaves both entity
    // and descript null.
    const rt::Variant none = rt::Variant::null();
    // Neighbouring rows differ in one point. A missing DBObject column gives 10105 and a blank one
    // 10100; Phone is a field of the object but no entity, while Contact is an entity that the
    // object lacks. In the last row the descript is never closed, and only the error number is
    // compared.
    struct Case {
        rt::CollectionPtr attrs;
        int number;
        const char* source;
        const char* description;
    } cases[] = {
        {row({{"entity", "Customer"}, {"descript", ""}}), 10105, "QX_EntityDetails::Initialise(R)",
         "Attribute not found in the data model"},
        {row({{"DBObject", ""}, {"entity", "Customer"}, {"descript", ""}}), 10100, "R.QX_QR_Table::Initialise",
         "DBObject is blank for query rule R"},
        {row({{"DBObject", "Nowhere"}, {"entity", "Customer"}, {"descript", ""}}), 10100, "QX_QR_Table::Initialise(R)",
         "DBObject Nowhere not found"},
        {row({{"DBObject", "Customer"}, {"entity", "Phone"}, {"descript", ""}}), 10100, "QX_QR_Table::Initialise(R)",
         "Phone is not an entity name"},
        {row({{"DBObject", "Customer"}, {"entity", "Contact"}, {"descript", ""}}), 9767, "",
         "Underlying DB_Object Customer does not have field Contact"},
        {row({{"DBObject", "Customer"}, {"entity", none}, {"descript", none}}), 9877, "",
         "Both entity and descriptions are blank for query rule"},
        {row({{"DBObject", "Ghosts"}, {"entity", ""}, {"descript", "get (Ghost)"}}), 10210, "R.QX_QR_Table::Initialise",
         "Variable Ghost is not in data dictionary"},
        {row({{"DBObject", "Customer"}, {"entity", ""}, {"descript", "get (Contact_Name) by (City)"}}), 10211,
         "R.QX_QR_Table::Initialise",
         "Variable Contact_Name is in descript of the rule but not in underlying db object Customer"},
        {row({{"DBObject", "Customer"}, {"entity", "Customer"}, {"descript", "@(City = Leeds"}}), 12000, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto r = QX_QR_Table::create();
        // The name is set before Initialise because the errors quote it, in the source as well as
        // in the description.
        r->setName(QStringLiteral("R"));
        auto err = failure([&] { r->Initialise(c.attrs); });
        ASSERT_TRUE(err) << c.number;
        EXPECT_EQ(err->number, c.number);
        if (c.source) {
            EXPECT_EQ(err->source, c.source);
            EXPECT_EQ(err->description, c.description);
        }
    }
}

TEST_F(PlannerTest, AssessmentScoresAnsweredItemsAndCoveredConstraints)
{
    // The added row repeats the Customer rule with a Cost0 that is not numeric. Its cost is
    // checked further down against the 170 of a rule without Cost0.
    loadWith(QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0) "
                            "VALUES ('CustomerDear', 'QX_QR_Table', 'Customer', 'Customer', 'lots');"));
    auto customer = rule("Customer");
    // A constraint left uncovered costs 100 of quality, as the PriceLevel case shows alone. In
    // -1100 the other 1000 is for the missing data item Com_Type. A rule that cannot answer still
    // reports its base cost of 70, without the 100 for an answer.
    struct Case {
        const char* enquiry;
        std::int32_t quality, cost;
        const char* answer;  // the rule's answer, or nullptr for none
    } cases[] = {
        // 7 fields and no Cost0: 70, and 100 more for an answer.
        {"get (Customer, Customer_Name) @(City = Leeds)", 0, 170, "get (Customer, Customer_Name) @(City=\"LEEDS\")"},
        {"get (Amount)", QX_CANNOT_DO, 70, nullptr},
        // One data item the object lacks; a constraint neither held nor joinable.
        {"get (Customer, Customer_Name, Com_Type) @(Contact_Name = Ann)", -1100, 170,
         "get (Customer, Customer_Name) @()"},
        // Rows that total several customers cannot show another entity; Customer_Name and City
        // together are a unique key, so their rows are single customers.
        {"get (Salesperson) by (City)", QX_CANNOT_DO, 70, nullptr},
        {"get (Customer_Name) by (City)", 0, 170, "get (Customer_Name) @() by (City)"},
        // Only entity fields restrict a table rule.
        {"get (Customer, Customer_Name) @(PriceLevel = 2)", -100, 170, "get (Customer, Customer_Name) @()"},
        {"get (Phone, PriceLevel) by (City)", 0, 170, "get (Phone, PriceLevel) @() by (City)"},
    };
    for (const Case& c : cases) {
        const Assessment a = assess(customer, enquiry(c.enquiry));
        EXPECT_EQ(a.quality, c.quality) << c.enquiry;
        EXPECT_EQ(a.cost, c.cost) << c.enquiry;
        // A rule that declines gives no description. Both that and a null `answer` are turned into
        // an empty string, so one comparison serves either outcome.
        EXPECT_EQ(a.out ? a.out->toString() : QString(), c.answer ? QString::fromLatin1(c.answer) : QString()) << c.enquiry;
    }
    // A constraint through the object's entities (City is a parent of Customer) is covered.
    EXPECT_EQ(assess(rule("Sale"), enquiry("get (Amount) @(Salesperson = Anne) by (City)")).quality, 0);
    // A Cost0 that is not a number counts as none.
    EXPECT_EQ(assess(rule("CustomerDear"), enquiry("get (Customer)")).cost, 170);

    // A rule already at work further up the same planning answers nothing.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    // A rule's name standing in the resources is what marks it as at work. Without this mark a
    // rule that asks the planner for a sub-enquiry could be asked again for the same planning and
    // never finish.
    QX_LibGlobals::QX_Resources()->Add(rt::Variant(QStringLiteral("Customer")), QStringLiteral("Customer"));
    OP_DescriptionPtr out;
    // `q` starts at 0, a perfect score, so the check below proves that the rule wrote its refusal.
    // Translation refuses too, with a null result and not an error.
    std::int32_t q = 0, cost = 0;
    customer->AssessQuery(enquiry("get (Customer)"), out, q, cost);
    EXPECT_EQ(q, QX_CANNOT_DO);
    EXPECT_FALSE(out);
    EXPECT_FALSE(customer->TranslateQuery(named("get (Customer)")));
    // Switched off, likewise.
    customer->setOnline(false);
    EXPECT_EQ(assess(customer, enquiry("get (Customer)")).quality, QX_CANNOT_DO);
}

TEST_F(PlannerTest, ARulesOwnRestrictionMustHoldInTheEnquiry)
{
    // The descript holds only a constraint, so the rule offers the Communication rows limited to
    // calls and visits.
    loadWith(QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Descript) "
                            "VALUES ('Calls', 'QX_QR_Table', 'Communication', 'Communication', '@(Com_Type = (Call, Visit))');"));
    auto calls = rule("Calls");
    ASSERT_TRUE(calls);
    // The enquiry's values must lie within the rule's: Call is inside (Call, Visit), but (Call,
    // Letter) also wants letters, which these rows do not contain. An enquiry that does not
    // restrict Com_Type asks for more than the rule holds and is refused as well.
    struct Case {
        const char* fixed;
        std::int32_t quality;
    } cases[] = {
        {"(Com_Type = Call)", 0},
        {"(Com_Type = (Call, Visit))", 0},
        {"(Com_Type = (Call, Letter))", QX_CANNOT_DO},
        {"(Com_Type = Letter)", QX_CANNOT_DO},
        {"(Customer = 1)", QX_CANNOT_DO},
        {"()", QX_CANNOT_DO},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assess(calls, enquiry(QStringLiteral("get (Communication, Com_Details) @") + c.fixed)).quality, c.quality)
            << c.fixed;
}

TEST_F(PlannerTest, AnEnquiryIsTranslatedIntoAJoinOverTheRulesObject)
{
    loadWith();
    // Both constraints are fields of the Customer object, so no second table is joined. As
    // Customer itself is among the data items, each row is a single customer and needs no
    // grouping.
    auto j = plan(QStringLiteral("get (Customer, Customer_Name, City) @(City = Leeds, Salesperson = Anne) "
                                 "Sort by (Customer_Name DESC, City ASC)"));
    ASSERT_TRUE(j);
    EXPECT_EQ(fromNames(j), QStringList({"Customer"}));
    EXPECT_EQ(columns(j), QStringList({"Customer=Customer.Customer", "Customer_Name=Customer.Customer_Name",
                                       "City=Customer.City"}));
    // City's value is compared in capitals while Anne keeps its spelling. The constraints follow
    // the order of the enquiry and are joined by AND.
    EXPECT_EQ(j->whereClause(), "Customer.City = \"LEEDS\" AND Customer.Salesperson = \"Anne\"");
    EXPECT_EQ(j->groupClause(), "");
    EXPECT_EQ(keys(j), QStringList({"Customer"}));
    // A descending sort item stays descending.
    EXPECT_EQ(j->orderClause(), "Customer.Customer_Name DESC, Customer.City");
}

TEST_F(PlannerTest, RowsThatTotalAreGroupedByTheirBreakDown)
{
    loadWith();
    auto j = plan(QStringLiteral("get (Amount, Tax_Amount) by (Customer)"));
    ASSERT_TRUE(j);
    EXPECT_EQ(fromNames(j), QStringList({"Sale"}));
    // Each field is totalled by its own method, SUM for Amount and AVG for Tax_Amount. The
    // break-down field follows the data items as a plain column, and is both the grouping and the
    // key.
    EXPECT_EQ(columns(j), QStringList({"Amount=SUM(Sale.Amount)", "Tax_Amount=AVG(Sale.Tax_Amount)", "Customer=Sale.Customer"}));
    EXPECT_EQ(j->groupClause(), "Sale.Customer");
    EXPECT_EQ(keys(j), QStringList({"Customer"}));

    // A field that is not totalled cannot be shown over several rows; a field the object lacks
    // cannot be returned at all.
    struct Case {
        // The enquiries go straight to the named rule, past the choice of a best rule, so that the
        // errors raised by translation itself are reached.
        const char* rule;
        const char* enquiry;
        int number;
        const char* source;
        const char* description;
    } cases[] = {
        {"Contact", "get (Phone) by (Customer)", 9878, "Contact.QX_QR_Table::getAggrMethod",
         "Invalid aggr method specified for field Phone"},
        {"Customer", "get (Customer, Amount)", 11300, "QX_QR_Table::TranslateQuery", "Still cannot return field Amount"},
        {"Customer", "get (Amount) by (City)", 11300, "QX_QR_Table::TranslateQuery",
         "Field Amount is not in the underlying DB Object"},
    };
    for (const Case& c : cases) {
        // A rule whose name is in the resources returns nothing where an error is expected, so
        // each case begins with an empty collection.
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        auto err = failure([&] { rule(c.rule)->TranslateQuery(named(c.enquiry)); });
        ASSERT_TRUE(err) << c.enquiry;
        EXPECT_EQ(err->number, c.number) << c.enquiry;
        EXPECT_EQ(err->source, c.source) << c.enquiry;
        EXPECT_EQ(err->description, c.description) << c.enquiry;
    }
}

TEST_F(PlannerTest, ConstraintsOutsideTheObjectAreMetByJoiningAnEntitysRows)
{
    loadWith();
    // Sale holds Customer, whose rows hold City and Salesperson.
    auto j = plan(QStringLiteral("get (Amount) @(Salesperson = Anne) by (City)"));
    ASSERT_TRUE(j);
    // Sale has neither City nor Salesperson. Customer is the entity that links it to the rows
    // holding both, so one join serves the constraint and the break-down.
    EXPECT_EQ(fromNames(j), QStringList({"Sale", "Customer"}));
    EXPECT_EQ(conditions(j), QStringList({"Sale.Customer = Customer.Customer"}));
    // The constraint taken over from the joined rows stands in parentheses, unlike one on the
    // rule's own object.
    EXPECT_EQ(j->whereClause(), "(Customer.Salesperson = \"Anne\")");
    EXPECT_EQ(columns(j), QStringList({"Amount=SUM(Sale.Amount)", "City=Customer.City"}));
    EXPECT_EQ(j->groupClause(), "Customer.City");
    EXPECT_EQ(keys(j), QStringList({"City"}));

    // Two steps: sale items reach customers through their sales.
    auto items = plan(QStringLiteral("get (Qty) by (City)"));
    ASSERT_TRUE(items);
    EXPECT_EQ(fromNames(items), QStringList({"SaleItem", "Sale", "Customer"}));
    // The conditions start at the far end: Sale to Customer comes first, then SaleItem to Sale.
    // The tables are listed the other way, from the rule's own object outwards.
    EXPECT_EQ(conditions(items), QStringList({"Sale.Customer = Customer.Customer", "SaleItem.Sale = Sale.Sale"}));
    EXPECT_EQ(columns(items), QStringList({"Qty=SUM(SaleItem.Qty)", "City=Customer.City"}));
    EXPECT_EQ(items->groupClause(), "Customer.City");
}

TEST_F(PlannerTest, ASubResultThatTotalsIsJoinedAsATable)
{
    loadWith();
    auto planner = std::make_shared<PreparedPlanner>();
    // The group clause is what makes this a result that totals. Its tables cannot simply be merged
    // into the outer join, since its grouping would then be lost.
    auto grouped = DB_JoinInner::create();
    grouped->setGroupClause(QStringLiteral("Customer.City"));
    for (const char* name : {"Customer", "City"}) {
        auto v = OP_Variable::create(QString::fromLatin1(name));
        // The database name is set as well as the variable's name, because the outer join refers
        // to these columns as TEMP_T_1.Customer and TEMP_T_1.City.
        v->setDBName(rt::Variant(QString::fromLatin1(name)));
        grouped->Fields()->Add(v, v->Name());
    }
    planner->answer = grouped;
    QX_LibGlobals::setQX_Rule(planner);

    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    auto j = std::dynamic_pointer_cast<DB_JoinInner>(rule("Sale")->TranslateQuery(named("get (Amount) by (City)")));
    ASSERT_TRUE(j);
    // Sale asks for its linking field Customer, broken down by the City it lacks.
    EXPECT_EQ(planner->asked, QStringList({"get (Customer) @() by (City)"}));
    // The recorded call shows the grouped join being converted to a table. The result then appears
    // in the outer join under a temporary name and is grouped once more by City.
    EXPECT_EQ(service->calls, QStringList({"DB_JoinInner:DB_Table"}));
    EXPECT_EQ(fromNames(j), QStringList({"Sale", "TEMP_T_1"}));
    EXPECT_EQ(conditions(j), QStringList({"Sale.Customer = TEMP_T_1.Customer"}));
    EXPECT_EQ(columns(j), QStringList({"Amount=SUM(Sale.Amount)", "City=TEMP_T_1.City"}));
    EXPECT_EQ(j->groupClause(), "TEMP_T_1.City");

    // A query is made a table too.
    auto query = DB_Query::create();
    // The fields are copied, so the query has a collection apart from that of the join used
    // before.
    query->setFields(grouped->Fields()->Copy());
    planner->answer = query;
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    j = std::dynamic_pointer_cast<DB_JoinInner>(rule("Sale")->TranslateQuery(named("get (Amount) by (City)")));
    ASSERT_TRUE(j);
    // The number in the temporary name runs on from the first translation, although the resources
    // were replaced in between.
    EXPECT_EQ(fromNames(j), QStringList({"Sale", "TEMP_T_2"}));
}
