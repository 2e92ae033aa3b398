// Data extraction over the fixture dictionary: expansion, the user's filter, planning, conversion by
// the database service, the trimmed column list and the missing break-downs.
#include "PlannerFixture.h"

using namespace plannertest;

namespace {

class ExtractTest : public PlannerTest {
protected:
    void SetUp() override
    {
        PlannerTest::SetUp();
        loadWith();
    }
    struct Extraction {
        OP_ExpressionsPtr fields = OP_Expressions::create();
        DB_ObjectPtr dbo;
    };
    static Extraction extract(const OP_DescriptionPtr& desc, bool listNulls = false)
    {
        Extraction e;
        QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_View"), e.fields, e.dbo, listNulls);
        return e;
    }
    static Extraction extract(const QString& text, bool listNulls = false) { return extract(enquiry(text), listNulls); }
    static std::shared_ptr<DB_JoinInner> join(const Extraction& e) { return std::dynamic_pointer_cast<DB_JoinInner>(e.dbo); }
};

}  // namespace

TEST_F(ExtractTest, AnEnquiryBecomesTheObjectTheCallerAskedFor)
{
    QX_Lib::setNumBreakDowns(7);
    const Extraction e = extract(QStringLiteral("get (Net_Amount) @(Customer = 1) by (City)"));
    EXPECT_EQ(service->calls, QStringList({"DB_JoinInner:DB_View"}));
    EXPECT_EQ(names(e.fields), QStringList({"City", "Net_Amount"}));
    EXPECT_EQ(QX_Lib::NumBreakDowns(), 1);
    auto j = join(e);
    ASSERT_TRUE(j);
    // Sale holds Customer, Amount and Tax_Amount; City comes through the customer's row.
    EXPECT_EQ(fromNames(j), QStringList({"Sale", "Customer"}));
    EXPECT_EQ(columns(j), QStringList({"Amount=SUM(Sale.Amount)", "Tax_Amount=AVG(Sale.Tax_Amount)", "City=Customer.City"}));
    EXPECT_EQ(conditions(j), QStringList({"Sale.Customer = Customer.Customer"}));
    EXPECT_EQ(j->whereClause(), "(Sale.Customer = 1) AND (Customer.Customer = 1)");
    EXPECT_EQ(j->groupClause(), "Customer.City");

    // Rules are found by the first data item: what that rule's object lacks is not delivered.
    const Extraction partial = extract(QStringLiteral("get (Customer, Customer_Name, Amount)"));
    EXPECT_EQ(names(partial.fields), QStringList({"Customer", "Customer_Name"}));
}

TEST_F(ExtractTest, TheUsersFilterRestrictsEveryExtraction)
{
    setUserFilter(QStringLiteral("(City = (Leeds, York))"));
    auto j = join(extract(QStringLiteral("get (Customer, Customer_Name) @(City = (Leeds, Hull))")));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->whereClause(), "Customer.City = (\"LEEDS\")");
    j = join(extract(QStringLiteral("get (Customer, Customer_Name)")));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->whereClause(), "Customer.City = (\"LEEDS\", \"YORK\")");
    // Through a join too.
    j = join(extract(QStringLiteral("get (Amount) by (Sale_Date)")));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->whereClause(), "(Customer.City = (\"LEEDS\", \"YORK\"))");
}

TEST_F(ExtractTest, APlanThatCannotKeepTheUsersFilterIsRefused)
{
    // The customer rule cannot restrict by the type of a communication: without a filter it answers
    // and leaves that item out. A customer has no way to one communication's type, so as the user's
    // filter it restricts the communications and leaves the customers whole.
    auto planned = join(extract(QStringLiteral("get (Customer, Customer_Name) @(Com_Type = Call)")));
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->whereClause(), "");
    setUserFilter(QStringLiteral("(Com_Type = Call)"));
    planned = join(extract(QStringLiteral("get (Customer, Customer_Name)")));
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->whereClause(), "");

    // Data that reach the filtered field keep it: a join that could apply it is planned when the joined
    // rule is there; when it has gone offline the filter cannot be applied, nothing is reported, and
    // the refusal names the filter.
    setUserFilter(QStringLiteral("(City = Leeds)"));
    EXPECT_TRUE(join(extract(QStringLiteral("get (Amount) by (Sale_Date)"))));
    rules()->setOnline(QStringLiteral("Customer"), false);
    auto err = failure([&] { extract(QStringLiteral("get (Amount) by (Sale_Date)")); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 15205);
    EXPECT_TRUE(err->description.startsWith("Cannot report get (Amount")) << err->description;
    EXPECT_TRUE(err->description.endsWith(" within the user's filter (City=\"LEEDS\")")) << err->description;

    // An enquiry no rule answers with or without the filter is refused as such.
    err = failure([&] { extract(QStringLiteral("get (Customer_Name) by (Sale_Date)")); });
    ASSERT_TRUE(err);
    EXPECT_FALSE(err->description.contains("user's filter")) << err->description;
}

TEST_F(ExtractTest, MissingColumnsAreDroppedAndMissingBreakDownsRaise)
{
    const Extraction e = extract(QStringLiteral("get (Customer, Customer_Name, Com_Details)"));
    EXPECT_EQ(names(e.fields), QStringList({"Customer", "Customer_Name"}));

    auto err = failure([&] { extract(QStringLiteral("get (Customer, Customer_Name) by (Com_Type, Com_Date)")); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 17800);
    EXPECT_EQ(err->source, "QX_Lib::QX_ExtractData");
    EXPECT_EQ(err->description, "Cannot provide requested breakdown by Type, Date");

    err = failure([&] { extract(QStringLiteral("get (Com_Type)")); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 15205);
}

TEST_F(ExtractTest, ListingNullsCompletesTheBreakDown)
{
    auto desc = enquiry(QStringLiteral("get (Amount)"));
    const Extraction e = extract(desc, true);
    EXPECT_EQ(desc->toString(), "get (Amount) @() by (Customer, Sale_Date)");
    EXPECT_EQ(names(e.fields), QStringList({"Customer", "Sale_Date", "Amount"}));
    EXPECT_EQ(QX_Lib::NumBreakDowns(), 2);
    EXPECT_EQ(join(e)->groupClause(), "Sale.Customer, Sale.Sale_Date");

    // A break-by field that shows nulls is fetched as data too, once.
    const Extraction cities = extract(QStringLiteral("get (Customer, Customer_Name) by (City)"), true);
    EXPECT_TRUE(QX_LibGlobals::QX_Resources()->Exists("BestRule: get (Customer, Customer_Name, City) @() by (City)"));
    EXPECT_EQ(names(cities.fields), QStringList({"City", "Customer", "Customer_Name"}));
    extract(QStringLiteral("get (Customer, Customer_Name, City) by (City)"), true);
    EXPECT_TRUE(QX_LibGlobals::QX_Resources()->Exists("BestRule: get (Customer, Customer_Name, City) @() by (City)"));
}
