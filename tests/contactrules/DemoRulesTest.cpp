// The application's rules on the demonstration database, through the data engine's extraction as a
// window asks for it: the duplicates list, a customer found by its mobile number (and not by a user
// restricted to other salespeople), customers without sales, and sales totalled by lead time.
#include "contacts/ContactsFixture.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/modOPLib.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"

namespace {

class DemoRulesTest : public ContactsFixture {
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        openCopy(QStringLiteral("demo.mdb"), {}, QStringLiteral("Database/VurAvazeDevu.mdb"));
    }
    void TearDown() override
    {
        kept.reset();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userFilter"), nullptr);
        ContactsFixture::TearDown();
    }
    // The statement an enquiry is extracted as; the query is kept (with the temporary objects it
    // reads) until the next extraction.
    QString extracted(const QString& enquiry)
    {
        auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(enquiry));
        auto fields = OP_Expressions::create();
        kept.reset();
        QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_Query"), fields, kept, false);
        auto query = std::dynamic_pointer_cast<DB_Query>(kept);
        return query ? query->sql() : QStringLiteral("<no query>");
    }
    DB_ObjectPtr kept;
    // The rows of a statement on the open database: cells joined by "|", rows sorted.
    static QStringList rows(const QString& sql)
    {
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        QStringList out;
        while (!rs->Eof()) {
            QStringList cells;
            for (int i = 0; i < rs->Fields()->Count(); ++i)
                cells << rs->value(i).toString();
            out << cells.join(QLatin1Char('|'));
            rs->MoveNext();
        }
        rs->Close();
        out.sort();
        return out;
    }
    static QStringList firstCells(const QStringList& rows)
    {
        QStringList cells;
        for (const QString& r : rows)
            cells << r.section(QLatin1Char('|'), 0, 0);
        return cells;
    }
    // The user's filter, as the login publishes it, from its text (as "What a user may see" stores it).
    static void setUserFilter(const QString& filterText)
    {
        OP_ExpressionsPtr items;
        if (!filterText.isEmpty()) {
            auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(QStringLiteral("get () @") + filterText));
            items = desc->Fixed();
        }
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userFilter"), items);
    }
    // The value of a column of the enquiry's rows summed (COUNT for a column named "*").
    QString summed(const QString& enquiry, const QString& column)
    {
        const QString sql = extracted(enquiry);
        const QString total = column == QLatin1String("*") ? QStringLiteral("COUNT(*)") : QStringLiteral("SUM(") + column + QLatin1Char(')');
        return scalar(QStringLiteral("SELECT ") + total + QStringLiteral(" FROM (") + sql + QStringLiteral(") AS q"));
    }
    static QString scalar(const QString& sql)
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QString() : r[0];
    }
};

TEST_F(DemoRulesTest, DuplicatesByNameListThePlantedDuplicates)
{
    const QString sql = extracted(QStringLiteral("get (Customer_Name) @(DuplField = Customer_Name) by (Customer)"));
    ASSERT_TRUE(sql.contains(QLatin1String("WHERE EXISTS"))) << sql.toStdString();
    const QStringList listed = rows(sql);
    const QStringList expected =
        rows(QStringLiteral("SELECT a.Customer, a.Customer_Name FROM Customer a WHERE EXISTS (SELECT 1 FROM Customer b "
                            "WHERE a.Customer_Name = b.Customer_Name AND a.Customer <> b.Customer)"));
    EXPECT_GE(expected.size(), 2);
    EXPECT_EQ(listed, expected);
}

TEST_F(DemoRulesTest, ACustomerIsFoundByItsMobileNumberOnlyWithinTheUsersFilter)
{
    const QString customer = scalar(QStringLiteral("SELECT Customer FROM Customer WHERE Mphone IS NOT NULL AND "
                                                   "(Phone IS NULL OR Phone <> Mphone) ORDER BY Customer"));
    ASSERT_FALSE(customer.isEmpty());
    const QString mobile = scalar(QStringLiteral("SELECT Mphone FROM Customer WHERE Customer = ") + customer);
    const QString salesperson = scalar(QStringLiteral("SELECT Salesperson FROM Customer WHERE Customer = ") + customer);
    const QString enquiry = QStringLiteral("get (Customer, Customer_Name) @(Sys_Phone = \"") + mobile + QStringLiteral("\")");
    const QString sql = extracted(enquiry);
    EXPECT_TRUE(sql.contains(QLatin1String("Mphone"))) << sql.toStdString();
    const QStringList found = rows(sql);
    ASSERT_FALSE(found.isEmpty()) << sql.toStdString();
    EXPECT_TRUE(firstCells(found).contains(customer)) << found.join(QLatin1Char(';')).toStdString();

    // A user who sees only another salesperson's customers does not find it.
    const QString other = scalar(QStringLiteral("SELECT Staff FROM Staff WHERE Staff <> '") + salesperson + QStringLiteral("' ORDER BY Staff"));
    for (const QString& seen : {salesperson, other}) {
        auto filter = OP_Expressions::create();
        filter->Add(modOPLib::OP_FormFixedItem(modOPLib::OP_FormVariable(QStringLiteral("Salesperson")),
                                               modOPLib::OP_FormConstant(rt::Variant(seen), 10)));
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userFilter"), filter);
        const QString restricted = extracted(enquiry);
        EXPECT_TRUE(restricted.contains(QLatin1String("Salesperson"))) << restricted.toStdString();
        const QStringList seenRows = rows(restricted);
        for (const QString& r : seenRows) {
            const QString key = r.section(QLatin1Char('|'), 0, 0);
            EXPECT_EQ(scalar(QStringLiteral("SELECT Salesperson FROM Customer WHERE Customer = ") + key), seen) << r.toStdString();
        }
        EXPECT_EQ(firstCells(seenRows).contains(customer), seen == salesperson)
            << seen.toStdString() << ": " << restricted.toStdString() << " " << seenRows.join(QLatin1Char(';')).toStdString();
    }
}

TEST_F(DemoRulesTest, CustomersWithoutSalesAreCountedAsSqlCountsThem)
{
    const QString sql = extracted(QStringLiteral("get (Customer) @(has_Num_Sale = 0)"));
    const int direct = scalar(QStringLiteral("SELECT COUNT(*) FROM Customer c WHERE NOT EXISTS "
                                             "(SELECT 1 FROM Sale s WHERE s.Customer = c.Customer)")).toInt();
    EXPECT_GT(direct, 0);
    EXPECT_EQ(rows(sql).size(), direct) << sql.toStdString();

}

// A customer list ("Details" of the entity, which the has-flag rule does not answer itself) with a
// has-flag filter: the customer rule joins in the has-flag rule's answer for the filter.
TEST_F(DemoRulesTest, ACustomerListWithAHasFlagFilterJoinsTheFlagsAnswer)
{
    const QString sql = extracted(QStringLiteral("get (Customer Details (Customer_Name, City)) @(has_Num_Sale = >=3)"));
    const int direct = scalar(QStringLiteral("SELECT COUNT(*) FROM Customer c WHERE (SELECT COUNT(*) FROM Sale s "
                                             "WHERE s.Customer = c.Customer) >= 3")).toInt();
    EXPECT_GT(direct, 0);
    EXPECT_EQ(rows(sql).size(), direct) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QLatin1String("TEMP_"))) << sql.toStdString();
}

TEST_F(DemoRulesTest, SalesByLeadTimeInMonthsAddUpToTheSalesTotal)
{
    const QString sql = extracted(QStringLiteral("get (Ttl_Amount) by (LeadTime_Months)"));
    EXPECT_TRUE(sql.contains(QLatin1String("LeadTime_Months"))) << sql.toStdString();
    double total = 0;
    const QStringList grouped = rows(sql);
    EXPECT_GT(grouped.size(), 1) << sql.toStdString();
    for (const QString& r : grouped)
        total += r.section(QLatin1Char('|'), 0, 0).toDouble();
    const double direct = scalar(QStringLiteral("SELECT SUM(Ttl_Amount) FROM Sale")).toDouble();
    EXPECT_NEAR(total, direct, 0.005);
}

// A user's filter restricts every report whose data reach the filtered field, the reports of the
// application's own rules included; what has no way to it (the catalogue, the staff, time slots, a list
// of values of another field, customers for a filter on a communication's field) is read whole.
TEST_F(DemoRulesTest, AUsersFilterRestrictsWhatReachesItsFieldAndLeavesTheRestWhole)
{
    struct Case {
        const char* filter;
        const char* enquiry;
        const char* column;
        const char* direct;
    };
    const Case cases[] = {
        {"(Salesperson=\"ADAQ\")", "get (Customer) @(has_Num_Sale = 0)", "*",
         "SELECT COUNT(*) FROM Customer c WHERE c.Salesperson = 'ADAQ' AND NOT EXISTS (SELECT 1 FROM Sale s WHERE s.Customer = c.Customer)"},
        {"(City=\"Oldmoor\")", "get (Customer) @(has_Num_Sale = 0)", "*",
         "SELECT COUNT(*) FROM Customer c WHERE c.City = 'Oldmoor' AND NOT EXISTS (SELECT 1 FROM Sale s WHERE s.Customer = c.Customer)"},
        {"(Salesperson=\"ADAQ\")", "get (Customer Details (Customer_Name)) @(has_Num_Sale = 0)", "*",
         "SELECT COUNT(*) FROM Customer c WHERE c.Salesperson = 'ADAQ' AND NOT EXISTS (SELECT 1 FROM Sale s WHERE s.Customer = c.Customer)"},
        {"(Salesperson=\"ADAQ\")", "get (Num_Sale, Ttl_Amount) @() by (Salesperson)", "Ttl_Amount",
         "SELECT SUM(Ttl_Amount) FROM Sale WHERE Salesperson = 'ADAQ'"},
        {"(City=\"Oldmoor\")", "get (Num_Sale, Amount, Tax_Amount, Ttl_Amount) @() by (Customer)", "Ttl_Amount",
         "SELECT SUM(s.Ttl_Amount) FROM Sale s INNER JOIN Customer c ON c.Customer = s.Customer WHERE c.City = 'Oldmoor'"},
        {"(City=\"Oldmoor\")", "get (Num_SaleItem, Qty, Itm_Amount) @() by (Product)", "Itm_Amount",
         "SELECT SUM(i.Itm_Amount) FROM SaleItem i INNER JOIN Sale s ON s.Sale = i.Sale INNER JOIN Customer c ON c.Customer = s.Customer "
         "WHERE c.City = 'Oldmoor'"},
        {"(City=\"Oldmoor\")", "get (Num_Customer) @() by (City)", "Num_Customer", "SELECT COUNT(*) FROM Customer WHERE City = 'Oldmoor'"},
        {"(Salesperson=\"ADAQ\")", "get (Product Details (Product_Name, Prod_Group, Price1)) @()", "*", "SELECT COUNT(*) FROM Product"},
        {"(Salesperson=\"ADAQ\")", "get (Staff Details (Staff_Name)) @()", "*", "SELECT COUNT(*) FROM Staff"},
        {"(City=\"Oldmoor\")", "get (TimeSlot Details (TimeSlot_Name, TimeSlot_Start, TimeSlot_End)) @()", "*", "SELECT COUNT(*) FROM TimeSlot"},
        {"(Salesperson=\"ADAQ\")", "get (Com_Type) @()", "*", "SELECT COUNT(*) FROM Q_ListOf_Com_Type"},
        {"(Com_Type=\"Call\")", "get (Customer Details (Customer_Name, City)) @()", "*", "SELECT COUNT(*) FROM Customer"},
        {"(Com_Type=\"Call\")", "get (Communication Details (Com_Date, Subject)) @()", "*",
         "SELECT COUNT(*) FROM Communication WHERE Com_Type = 'Call'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.enquiry);
        setUserFilter(QString::fromUtf8(c.filter));
        QString got;
        try {
            got = summed(QString::fromUtf8(c.enquiry), QLatin1String(c.column));
        } catch (const rt::RuntimeError& e) {
            got = QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
        setUserFilter(QString());
        const QString direct = scalar(QLatin1String(c.direct));
        ASSERT_FALSE(direct.isEmpty());
        ASSERT_NE(direct, QLatin1String("0")) << "the case shows rows";
        EXPECT_NEAR(got.toDouble(), direct.toDouble(), 0.005) << got.toStdString();
    }
}

// A sale item reaches its customer by its sale's own key, not through the equipment the sale names
// (most sales name none): every item of a customer whose sales have and lack equipment is named, also
// in a database opened before its equipment rule was given a cost of its own.
TEST_F(DemoRulesTest, ASaleItemsCustomerIsReachedByItsSaleNotThroughTheEquipment)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "an earlier database" : "the shipped database");
        if (earlier)
            openCopy(QStringLiteral("earlier.mdb"), {QStringLiteral("UPDATE ZuRez_QueryRules SET Cost0 = NULL WHERE QueryRule = 'Equipment'")},
                     QStringLiteral("Database/VurAvazeDevu.mdb"));
        const QString customer = scalar(QStringLiteral(
            "SELECT s.Customer FROM Sale s INNER JOIN SaleItem i ON i.Sale = s.Sale GROUP BY s.Customer "
            "HAVING SUM(IIf(s.Equipment IS NULL, 1, 0)) > 0 AND SUM(IIf(s.Equipment IS NULL, 0, 1)) > 0 "
            "ORDER BY s.Customer"));
        ASSERT_FALSE(customer.isEmpty());
        const QString name = scalar(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer = ") + customer);
        const QString items = scalar(QStringLiteral("SELECT COUNT(*) FROM SaleItem i INNER JOIN Sale s ON s.Sale = i.Sale WHERE s.Customer = ") + customer);
        const QString sql = extracted(QStringLiteral("get (SaleItem Details (Customer_Name, Sale_Date, Qty)) @(Customer = ") + customer +
                                      QStringLiteral(") by (Customer)"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM (") + sql + QStringLiteral(") AS q")), items) << sql.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM (") + sql + QStringLiteral(") AS q WHERE q.Customer_Name = '") +
                         QString(name).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')),
                  items)
            << sql.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Cost0 FROM ZuRez_QueryRules WHERE QueryRule = 'Equipment'")), QStringLiteral("1000"));
    }
}

}  // namespace
