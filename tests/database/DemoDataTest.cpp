// The generated demonstration rows: a few thousand of them, every reference resolving, sale totals that
// add up as the sale editor computes them, key counters ahead of the keys, and contact details taken
// from ranges reserved for fiction.
#include "ShippedDb.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>

namespace {

class DemoData : public ::testing::Test {
protected:
    ShippedDb db{"Database/VurAvazeDevu.mdb"};
};

TEST_F(DemoData, HoldsAFewThousandRowsOfEachKind)
{
    ASSERT_TRUE(db.isOpen());
    struct Expectation {
        const char* table;
        long long low;
        long long high;
    };
    for (const Expectation& e : {Expectation{"Customer", 300, 2000}, Expectation{"Contact", 500, 5000},
                                 Expectation{"Communication", 1500, 10000}, Expectation{"Sale", 800, 5000},
                                 Expectation{"SaleItem", 1500, 12000}, Expectation{"Staff", 3, 20},
                                 Expectation{"Product", 10, 100}}) {
        const long long n = db.count(std::string("SELECT COUNT(*) FROM ") + e.table);
        EXPECT_GE(n, e.low) << e.table;
        EXPECT_LE(n, e.high) << e.table;
    }
    // Both states of the to-do list occur, and both kinds of customer.
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'TO DO'"), 0);
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'DONE'"), 0);
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Customer WHERE Company IS NULL"), 0);
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Customer WHERE Company IS NOT NULL"), 0);
}

TEST_F(DemoData, EveryReferenceResolves)
{
    const char* orphans[] = {
        "SELECT COUNT(*) FROM Contact WHERE Customer NOT IN (SELECT Customer FROM Customer)",
        "SELECT COUNT(*) FROM Communication WHERE Customer NOT IN (SELECT Customer FROM Customer)",
        "SELECT COUNT(*) FROM Communication c WHERE Contact IS NOT NULL AND NOT EXISTS "
        "(SELECT 1 FROM Contact t WHERE t.Contact = c.Contact AND t.Customer = c.Customer)",
        "SELECT COUNT(*) FROM Communication WHERE Staff NOT IN (SELECT Staff FROM Staff)",
        "SELECT COUNT(*) FROM Communication WHERE TimeSlot NOT IN (SELECT TimeSlot FROM TimeSlot)",
        "SELECT COUNT(*) FROM Sale WHERE Customer NOT IN (SELECT Customer FROM Customer)",
        "SELECT COUNT(*) FROM Sale WHERE Salesperson NOT IN (SELECT Staff FROM Staff)",
        "SELECT COUNT(*) FROM SaleItem WHERE Sale NOT IN (SELECT Sale FROM Sale)",
        "SELECT COUNT(*) FROM SaleItem WHERE Product NOT IN (SELECT Product FROM Product)",
        "SELECT COUNT(*) FROM Sale WHERE Sale NOT IN (SELECT Sale FROM SaleItem)",
        // A list's members are the main entity's records: customers.
        "SELECT COUNT(*) FROM ListToContact WHERE Contact NOT IN (SELECT Customer FROM Customer)",
        "SELECT COUNT(*) FROM ListToContact WHERE List NOT IN (SELECT List FROM List)",
        // Nothing happens to a customer before the customer was taken on.
        "SELECT COUNT(*) FROM Communication m JOIN Customer c USING (Customer) WHERE m.Com_Date < c.CRDate",
        "SELECT COUNT(*) FROM Sale s JOIN Customer c USING (Customer) WHERE s.Sale_Date < c.CRDate",
    };
    for (const char* sql : orphans)
        EXPECT_EQ(db.count(sql), 0) << sql;
}

TEST_F(DemoData, SaleAmountsAddUp)
{
    const double rate = std::stod(db.scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'Tax_Rate'"));
    // Items: goods = quantity x price, tax on taxable goods, amount = goods + tax.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM SaleItem WHERE abs(Itm_Amount - Qty * Unit_Price) > 0.005 "
                       "OR abs(Amount - Itm_Amount - Itm_Tax_Amount) > 0.005 "
                       "OR (Taxable = 0 AND Itm_Tax_Amount <> 0) "
                       "OR (Taxable <> 0 AND abs(Itm_Tax_Amount - Itm_Amount * " + std::to_string(rate) + ") > 0.005)"),
              0);
    // Sales: goods are the items' sum; discount, amount, tax and total follow the sale editor's rules
    // (the tax is the goods' tax in the amount's share, to the cent; SQLite rounds a half cent away).
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Sale s WHERE abs(s.Itm_Amount - "
                       "(SELECT SUM(i.Itm_Amount) FROM SaleItem i WHERE i.Sale = s.Sale)) > 0.005"),
              0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Sale WHERE abs(Amount - (Itm_Amount - Disc_Amount)) > 0.005 "
                       "OR abs(Disc_Amount - round(Itm_Amount * DiscLevel, 2)) > 0.0101 "
                       "OR (TaxSubject = 0 AND (Tax_Amount IS NOT NULL OR abs(Ttl_Amount - Amount) > 0.005)) "
                       "OR (TaxSubject <> 0 AND (abs(Tax_Amount - round(Itm_Tax_Amount * Amount / Itm_Amount, 2)) "
                       "> 0.0101 OR abs(Ttl_Amount - Amount - Tax_Amount) > 0.005))"),
              0);
    // A refund returns goods: its amounts are negative.
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Sale WHERE Sale_Status = 'Refund'"), 0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Sale WHERE (Sale_Status = 'Refund') <> (Ttl_Amount < 0)"), 0);
}

// The rows lie around the day the database was built: years of done items before it, to-dos due that
// day, and items in the weeks after it, each to do on the calendar of its day.
TEST_F(DemoData, ItemsFallAroundTheBuildDay)
{
    const std::string day = db.scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'DemoDay'");
    ASSERT_EQ(day.size(), 10u) << day;
    const std::string at = "'" + day + " 00:00:00'";
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'TO DO' AND SDate = " + at), 0);
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'DONE' AND SDate < " + at), 1000);
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'TO DO' AND SDate > " + at +
                       " AND SDate <= datetime(" + at + ", '+21 days')"),
              10);
    // Nothing ahead of the day is done, and the calendar day of every item is its date.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'DONE' AND SDate >= " + at), 0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Communication WHERE SDate IS NULL OR SDate <> Com_Date"), 0);
    // Customers, sales and stamps are all of the past.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Customer WHERE CRDate >= " + at), 0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Sale WHERE Sale_Date >= " + at), 0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Communication WHERE When_Modified >= " + at), 0);
}

// A new row's key is the entity's highest key handed out plus one: the counters may not lag behind.
TEST_F(DemoData, KeyCountersAreAheadOfTheKeys)
{
    for (const auto& r : db.rows("SELECT Entity, MaxId FROM EntityMaxId")) {
        const long long highest = db.count("SELECT COALESCE(MAX(" + r[0] + "), 0) FROM " + r[0]);
        EXPECT_EQ(std::stoll(r[1]), highest) << r[0];
    }
}

TEST_F(DemoData, ContactDetailsArePlainlyFictional)
{
    for (const char* column : {"Phone", "Mphone", "Fax"}) {
        EXPECT_EQ(db.count(std::string("SELECT COUNT(*) FROM Customer WHERE ") + column + " IS NOT NULL AND " + column
                           + " NOT GLOB '01632 960[0-9][0-9][0-9]' AND " + column + " NOT GLOB '07700 900[0-9][0-9][0-9]'"),
                  0)
            << column;
    }
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Contact WHERE email NOT LIKE '%.example'"), 0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Customer WHERE email NOT LIKE '%.example'"), 0);
    // Firm names are unique, so that the duplicate check of the customer editor starts from clean data.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM (SELECT Company FROM Customer WHERE Company IS NOT NULL "
                       "GROUP BY Company HAVING COUNT(*) > 1)"),
              0);
}

// The rows lie around the day the file was built (the local day of its time): the history before it,
// the to-dos of its week and of the weeks ahead on the calendar, customers and sales no later than it.
TEST_F(DemoData, ItsCalendarLiesAroundTheDayItWasBuilt)
{
    struct stat st {};
    ASSERT_EQ(::stat(ShippedDb::path("Database/VurAvazeDevu.mdb").c_str(), &st), 0);
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    const std::string built = std::string("'") + day + "'";
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'DONE' AND date(Com_Date) > " + built), 0);
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'TO DO' AND date(SDate) BETWEEN date(" + built +
                       ", '-6 days') AND " + built),
              0)
        << "to-dos due in the week of " << day;
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'TO DO' AND date(SDate) BETWEEN date(" + built +
                       ", '+1 days') AND date(" + built + ", '+28 days')"),
              20)
        << "to-dos of the weeks ahead";
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Customer WHERE date(CRDate) > " + built), 0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM Sale WHERE date(Sale_Date) > " + built), 0);
    EXPECT_GT(db.count("SELECT COUNT(*) FROM Customer WHERE date(CRDate) > date(" + built + ", '-60 days')"), 0) << "recent customers";
}

}  // namespace
