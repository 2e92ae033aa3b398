// The rule sides of the SUM, LastYear and Hist functions over the sales fixture: the statements they
// wrap around the planner's answers, the figures those deliver on SQLite (worked out by hand from the
// rows of fixtures/aggr.sql), and what they leave unchanged.
#include "AggrFixture.h"
#include "PlannerFixture.h"

using namespace aggrtest;

namespace {

struct FigureCase {
    const char* enquiry;
    const char* columns;
    const char* figures;
};

class FunctionRuleTest : public AggrTest {
protected:
    void check(const FigureCase& c)
    {
        SCOPED_TRACE(c.enquiry);
        try {
            const Extraction e = extract(QString::fromLatin1(c.enquiry));
            EXPECT_EQ(e.names().join(QLatin1Char(',')), QString::fromLatin1(c.columns));
            EXPECT_EQ(figures(e), QString::fromLatin1(c.figures));
        } catch (const rt::RuntimeError& e) {
            ADD_FAILURE() << e.number() << " " << e.description().toStdString();
        }
    }
    // The statements the service ran that read from a view of the planner's answer.
    QStringList wrapping() const
    {
        QStringList out;
        for (const QString& s : service->statements)
            if (s.contains(QLatin1String(" FROM TEMP_V_")))
                out << s.section(QStringLiteral(" AS "), 1);
        return out;
    }
};

}  // namespace

TEST_F(FunctionRuleTest, SumsRunOverTheFinerBreakDown)
{
    const FigureCase cases[] = {
        // Summing amounts over customers within a city is the city's amount.
        {"get (Sum Amount by (Customer)) by (City)", "City,SUMM", "Hull|30; Leeds|270; York|100"},
        // Prices are averaged: per customer, the sum of the yearly average prices (customer 3: 20 in
        // 2003 plus the average of 15 and 30 in 2004).
        {"get (Sum Price by (Year)) by (Customer)", "Customer,SUMM", "1|90; 2|100; 3|42.5; 4|10"},
        // Without a break-down, one row: 30 + 43 + 10.
        {"get (Sum Price by (Year))", "SUMM", "83"},
    };
    for (const FigureCase& c : cases)
        check(c);
}

TEST_F(FunctionRuleTest, ASumIsASelectOverAViewOfTheDetail)
{
    extract(QStringLiteral("get (Sum Amount by (Customer)) by (City)"));
    ASSERT_EQ(wrapping().size(), 1);
    EXPECT_TRUE(service->statements.first().contains("GROUP BY Customer.City, Sale.Customer")) << service->statements.first();
    EXPECT_EQ(wrapping().first(), "SELECT TEMP_V_1.City AS City, SUM(TEMP_V_1.Amount_1) AS SUMM FROM TEMP_V_1 GROUP BY TEMP_V_1.City");

    service->statements.clear();
    extract(QStringLiteral("get (Sum Amount by (Customer))"));
    ASSERT_EQ(wrapping().size(), 1);
    EXPECT_EQ(wrapping().first(), "SELECT SUM(TEMP_V_3.Amount_1) AS SUMM FROM TEMP_V_3");

    // Translating anything but a sum column is refused.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    const auto err = failure([&] { rules()->item("FN_Sum")->TranslateQuery(expanded(QStringLiteral("get (Amount) by (City)"))); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 9899);
    EXPECT_EQ(err->source, "FN_SUM::QX_IQueryRule_TranslateQuery");
    EXPECT_EQ(err->description, "Non-sum expression passed to the FN_SUM::TranslateQuery");
}

TEST_F(FunctionRuleTest, TheSummFieldIsLentToTheDictionaryForOneExtractionOnly)
{
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    const int loaded = dictionary->Count();
    const Extraction e = extract(QStringLiteral("get (Sum Amount by (Customer), Sum Quantity by (Customer)) by (City)"));
    // While the extraction's results are in use the pseudo-field is there, once.
    EXPECT_EQ(dictionary->Count(), loaded + 1);
    ASSERT_TRUE(dictionary->item("SUMM"));
    EXPECT_EQ(dictionary->item("SUMM")->AggrMethod(), "SUM");

    // The next extraction starts with the dictionary as loaded; the earlier result keeps its field.
    EXPECT_EQ(figures(QStringLiteral("get (Amount) by (City)")), "Hull|30; Leeds|270; York|100");
    EXPECT_EQ(dictionary->Count(), loaded);
    EXPECT_FALSE(dictionary->item("SUMM"));
    auto summ = std::dynamic_pointer_cast<OP_Variable>(e.fields->item(2));
    ASSERT_TRUE(summ && summ->boundField());
    EXPECT_EQ(summ->boundField()->Name(), "SUMM");
    // A dictionary field of that name is the database's own: it stays.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    auto own = QX_Field::create();
    own->setName(QStringLiteral("SUMM"));
    dictionary->Add(own, QStringLiteral("SUMM"));
    extract(QStringLiteral("get (Sum Amount by (Customer)) by (City)"));
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    EXPECT_EQ(dictionary->item("SUMM"), own);
}

TEST_F(FunctionRuleTest, LastYearFetchesThePeriodsOneYearEarlier)
{
    const FigureCase cases[] = {
        // The 2003 amounts for an enquiry on 2004; the year is not shown.
        {"get (LastYear(Amount)) @(Year = 2004) by (Customer)", "Customer,LastYear_Amount", "1|40; 2|30; 3|20"},
        {"get (LastYear(Amount, Quantity)) @(Year = 2004) by (Customer)", "Customer,LastYear_Amount,LastYear_Quantity",
         "1|40|1; 2|30|1; 3|20|1"},
        // Shown by year, each row stands for the year asked for and holds the year before's amount.
        {"get (LastYear(Amount)) @(Year = 2004) by (Year)", "Year,LastYear_Amount", "2004|90"},
        // An open bound stays open: from 2004 on means from 2003 on, a year earlier.
        {"get (LastYear(Amount)) @(Year >= 2004) by (Year)", "Year,LastYear_Amount", "2004|90; 2005|280; 2006|30"},
        {"get (LastYear(Amount)) @(Year <= 2004) by (Year)", "Year,LastYear_Amount", "2004|90"},
        // Months are year-and-month numbers: May 2004 fetches May 2003.
        {"get (LastYear(Amount)) @(Month = 200405) by (Month)", "Month,LastYear_Amount", "200405|70"},
        {"get (LastYear(Amount)) @(Month = 200401 - 200406) by (Month)", "Month,LastYear_Amount", "200405|70"},
        // Both period columns move, so that year and month agree on every row.
        {"get (LastYear(Amount)) by (Year, Month)", "Year,Month,LastYear_Amount",
         "2004|200405|70; 2004|200411|20; 2005|200501|30; 2005|200505|200; 2005|200506|50; 2006|200602|30"},
    };
    for (const FigureCase& c : cases)
        check(c);
}

TEST_F(FunctionRuleTest, LastYearShiftsOnlyACopyAndOnlyWhenTranslating)
{
    const OP_DescriptionPtr desc = expanded(QStringLiteral("get (LastYear(Amount)) @(Year >= 2004, Month = (200405, 200501 - 200506)) by (Customer)"));
    const QString asked = desc->toString();
    const Answer a = assess("FN_LastYear", desc);
    EXPECT_EQ(a.quality, 0);
    ASSERT_TRUE(a.out);
    EXPECT_EQ(desc->toString(), asked);
    EXPECT_EQ(OP_Expression::textOf(a.out->Data()->item(1)), "LastYear_Amount");

    OP_DescriptionPtr shifted;
    FN_LastYear::ShiftFixedToLastYear(desc, shifted, false);
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->toString(), "get (Amount) @(Year=>=2004, Month=(200405, 200501-200506)) by (Customer)");
    FN_LastYear::ShiftFixedToLastYear(desc, shifted, true);
    EXPECT_EQ(shifted->toString(), "get (Amount) @(Year=>=2003, Month=(200305, 200401-200406)) by (Customer)");
    EXPECT_EQ(desc->toString(), asked);
    // The plain column keeps the LastYear column's name.
    EXPECT_EQ(OP_Values::plainText(std::dynamic_pointer_cast<OP_Variable>(shifted->Data()->item(1))->DBName()), "LastYear_Amount");

    // Enquiries that do not begin with a LastYear column are refused at once.
    EXPECT_EQ(assess("FN_LastYear", expanded(QStringLiteral("get (Amount, LastYear(Amount)) by (Customer)"))).quality, QX_CANNOT_DO);
    FN_LastYear::ShiftFixedToLastYear(expanded(QStringLiteral("get (Amount) by (Customer)")), shifted, true);
    EXPECT_FALSE(shifted);
}

TEST_F(FunctionRuleTest, HistogramsCountTheEntitiesOfEachClass)
{
    // The class is an output column of its own, shown after the enquiry's break-down.
    const FigureCase cases[] = {
        // The class of a customer is its quantity: per city, how many customers bought how many.
        {"get (Hist(Customer, Quantity)) by (City)", "City,Customer_class,Hist", "Hull|3|1; Leeds|4|2; York|2|1"},
        // Further items are totalled over the customers of each class.
        {"get (Hist(Customer, Quantity, Amount))", "Customer_class,Amount,Hist", "2|100|1; 3|30|1; 4|270|2"},
        // The enquiry's restrictions hold for the classes: in 2004 customers 1 and 3 bought 3 each,
        // customer 2 one, customer 4 nothing.
        {"get (Hist(Customer, Quantity, Amount)) @(Year = 2004)", "Customer_class,Amount,Hist", "1|70|1; 3|210|2"},
    };
    for (const FigureCase& c : cases)
        check(c);

    const Extraction e = extract(QStringLiteral("get (Hist(Customer, Quantity)) by (City)"));
    auto cls = std::dynamic_pointer_cast<OP_Variable>(e.fields->item(2));
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->Caption(), "Customer Class");
}

TEST_F(FunctionRuleTest, TheHistogramRuleAnswersTheHistColumnAndItsClass)
{
    const OP_DescriptionPtr desc = expanded(QStringLiteral("get (Hist(Customer, Quantity, Amount)) @(Year = 2004) by (City)"));
    OP_DescriptionPtr rewritten;
    FN_Hist::RewriteHistVariables(desc, rewritten, true);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->toString(), "get (Quantity, Amount) @(Year=2004) by (City, Customer)");

    // The class is the rule's own break-down; no other rule answers the Hist column.
    const Answer a = assess("Hist", desc);
    EXPECT_EQ(a.quality, 0);
    ASSERT_TRUE(a.out);
    EXPECT_EQ(a.out->toString(), desc->toString());
    EXPECT_LE(assess("Sale", desc).quality, -1000);
    EXPECT_EQ(assess("Hist", expanded(QStringLiteral("get (Amount) by (City)"))).quality, QX_CANNOT_DO);

    // A restriction on the class holds for the measure.
    auto classVar = OP_Variable::create(QStringLiteral("Customer_class"));
    desc->Fixed()->AddFast(modOPLib::OP_FormFixedItem(classVar, modOPLib::OP_FormRange(rt::Variant(2), rt::Variant())));
    const auto query = std::dynamic_pointer_cast<DB_Query>(rules()->item("Hist")->TranslateQuery(desc));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->sql().section(QStringLiteral(" FROM "), 1),
              "TEMP_V_1 WHERE (TEMP_V_1.Quantity >= 2) GROUP BY TEMP_V_1.City, TEMP_V_1.Quantity");
    EXPECT_EQ(rows(query->sql()), "Leeds|3|210|2");
}
