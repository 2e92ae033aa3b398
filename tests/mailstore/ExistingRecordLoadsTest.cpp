// Loads onto records the database already holds, on a copy of the demonstration database: a text file
// and a workbook through the field map "Customers", a contacts file through a map, the contacts of the
// mail store, and the workbook loads of communications and sales. Each source holds one stored record
// by its natural key and one new record. The stored record keeps every column the source does not
// hold (its creation date, creator, salesperson, status...), read from the database before and after;
// the new record starts with its defaults.
#include "impexp/ImpExpFixture.h"

#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsEditSaleItem.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "office/XlsxTestPackage.h"
#include "platform/runtime/HostServices.h"
#include <QDate>
#include <QMap>
#include <cmath>
#include <functional>

namespace {

// A value as the comparisons read it.
QString valueText(const rt::Variant& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.isEmpty())
        return QString();
    return v.toInvariantString();
}

class ExistingRecordLoadsTest : public ImpExpFixture {
protected:
    // Every column of one row, by name.
    static QMap<QString, QString> rowOf(const QString& table, const QString& where)
    {
        QMap<QString, QString> row;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where,
                                                              dao::dbOpenSnapshot);
        if (!rs->Eof())
            for (int i = 0; i < rs->Fields()->Count(); ++i)
                row.insert(rs->Fields()->Item(i)->Name(), valueText(rs->value(i)));
        rs->Close();
        return row;
    }
    static QString text(const QString& sql) { return valueText(scalar(sql)); }
    static QString quoted(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
    static double today() { return std::floor(rt::HostServices::clock().now().serial); }
    static double day(const QString& sql) { return std::floor(scalar(sql).toDate().serial); }

    // A tab-delimited text file with a heading row.
    QString textFile(const QString& name, const QList<QStringList>& rows)
    {
        QByteArray bytes;
        for (const QStringList& r : rows)
            bytes += r.join(QLatin1Char('\t')).toUtf8() + "\r\n";
        return writeFile(name, bytes);
    }
    // A workbook whose only sheet holds the rows.
    QString workbook(const QString& name, const QList<QVariantList>& rows) { return writeFile(name, xlsxtest::rowsPackage(rows)); }
    static QDate dateOf(const QString& sql)
    {
        return QDate(1899, 12, 30).addDays(qint64(day(sql)));
    }
    // Loads the source chosen last and expects every record of it processed without errors.
    void loadLastSource(int records)
    {
        EXPECT_TRUE(impExp("LoadFromLastSource"));
        EXPECT_EQ(lastAlert(), QStringLiteral("Processed %1 records, encountered no errors").arg(records));
    }
    // Rows of a customer field map: each field and the source's name for it.
    void customerMap(const QString& map, const QList<QPair<QString, QString>>& fields)
    {
        for (const auto& [field, external] : fields)
            mapRow(map, "Customer", field, external);
    }
    bool mailStore(const QString& command, const QString& parameters)
    {
        const rt::ObjectPtr outlook = rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.IntOutlook"));
        return rt::CallByName(outlook, QStringLiteral("ExecCommand"), rt::CallType::Method, {rt::Variant(command), rt::Variant(parameters)})
            .toBool();
    }
};

// The stored record of each load has values a new record would not be given: another creation date,
// another creator and salesperson, a price level, a status, notes. The source gives it a new value in
// one column it holds; every other column keeps its value, and the record is not added again.
TEST_F(ExistingRecordLoadsTest, ColumnsTheSourceDoesNotHoldKeepTheirValues)
{
    const QString user = QStringLiteral("anne");
    // Customers 8 to 11 with values a new customer would not be given.
    for (int c = 8; c <= 11; ++c) {
        RecordEditorFixture::run(QStringLiteral("UPDATE Customer SET Salesperson='ESMEF', CreatedBy='ESMEF', PriceLevel=3, Notes='kept', "
                                                "email='c%1@stored.example' WHERE Customer=%1")
                                     .arg(c));
        ASSERT_FALSE(scalar(QStringLiteral("SELECT CRDate FROM Customer WHERE Customer=%1").arg(c)).isNull());
        ASSERT_LT(day(QStringLiteral("SELECT CRDate FROM Customer WHERE Customer=%1").arg(c)), today());
        ASSERT_FALSE(text(QStringLiteral("SELECT CPostCode FROM Customer WHERE Customer=%1").arg(c)).isEmpty());
    }
    const auto name = [](int c) { return text(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=%1").arg(c)); };
    const auto postcode = [](int c) { return text(QStringLiteral("SELECT CPostCode FROM Customer WHERE Customer=%1").arg(c)); };

    // A communication and a sale of whole days, with values a new one would not be given.
    const int comm = count("SELECT MIN(Communication) FROM Communication WHERE Subject IS NOT NULL AND Com_Type IS NOT NULL "
                           "AND Customer IS NOT NULL AND Com_Date IS NOT NULL");
    RecordEditorFixture::run(QStringLiteral("UPDATE Communication SET Com_Status='DONE', Salesperson='ESMEF', CreatedBy='ESMEF', Staff='ESMEF', "
                                            "Com_Details='stored details' WHERE Communication=%1")
                                 .arg(comm));
    const QString commWhere = QStringLiteral("Communication=%1").arg(comm);
    const QString commCustomer =
        text(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=(SELECT Customer FROM Communication WHERE %1)").arg(commWhere));
    const int sale = count("SELECT MIN(Sale) FROM Sale WHERE Sale_Date IS NOT NULL AND Customer IS NOT NULL");
    RecordEditorFixture::run(
        QStringLiteral("UPDATE Sale SET Sale_Status='Sale', TaxSubject=1, Salesperson='ESMEF', Staff='ESMEF', Sale_Time=NULL WHERE Sale=%1").arg(sale));
    const QString saleWhere = QStringLiteral("Sale=%1").arg(sale);
    const QString saleCustomer =
        text(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=(SELECT Customer FROM Sale WHERE %1)").arg(saleWhere));
    const int product = count("SELECT MIN(Product) FROM Product");
    const int lastSale = count("SELECT MAX(Sale) FROM Sale");

    struct Case {
        const char* what;
        QString table;
        QString stored;              // the stored record
        QString natural;             // the rows of its natural key: still one after the load
        std::function<void()> load;  // writes the source and runs the load
        QStringList held;            // the columns the source holds
        QString changed, value;      // a held column the source gives a new value (none: the record is not written)
        QString added;               // the new record
        QList<QPair<QString, QString>> defaults;  // its columns and their start values ("<today>": the day's date)
    };
    const QList<QPair<QString, QString>> newCustomer{
        {"CRDate", "<today>"}, {"Salesperson", user}, {"CreatedBy", user}, {"PriceLevel", "1"}};
    const QStringList customerColumns{"Customer_Name", "CPostCode", "City"};
    const auto customers = [&](int c) {
        return QStringLiteral("Customer_Name=%1 AND CPostCode=%2").arg(quoted(name(c)), quoted(postcode(c)));
    };
    const QList<Case> cases{
        {"a text file through the map Customers (the user's walk: customer 8)", "Customer", "Customer=8", customers(8),
         [&] {
             const QString file = textFile("in/customers.txt", {{"Name", "Postcode", "City"},
                                                                {name(8), postcode(8), "Textville"},
                                                                {"Text New Ltd", "TN1 1AA", "York"}});
             impExp("FieldMapFromText", "(\"" + file + "\"), (Map=\"Customers\", TxtDelimiter=1, firstRowHeadings=True)");
             loadLastSource(2);
         },
         customerColumns, "City", "Textville", "Customer_Name='Text New Ltd'", newCustomer},
        {"a workbook through the map Customers", "Customer", "Customer=9", customers(9),
         [&] {
             host.fileDialog->answers.enqueue(QStringList{workbook("customers.xlsx", {{"Name", "Postcode", "City"},
                                                                                       {name(9), postcode(9), "Bookville"},
                                                                                       {"Book New Ltd", "BN1 1AA", "York"}})});
             impExp("FieldMapFromExcel", "(Map=\"Customers\", firstRowHeadings=True)");
             loadLastSource(2);
         },
         customerColumns, "City", "Bookville", "Customer_Name='Book New Ltd'", newCustomer},
        {"a contacts file through a map", "Customer", "Customer=10", customers(10),
         [&] {
             writeFile("Mail/Personal/Cards/cards.vcf",
                       ("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name(10) + "\r\nADR;TYPE=WORK:;;;Cardville;;" + postcode(10) +
                        ";\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Card New Ltd\r\nADR;TYPE=WORK:;;;York;;CN1 1AA;\r\nEND:VCARD\r\n")
                           .toUtf8());
             customerMap("Cards", {{"Customer_Name", "FileAs"}, {"City", "MailingAddressCity"}, {"CPostCode", "MailingAddressPostalCode"}});
             impExp("FieldMapOutlContact", "(Map=\"Cards\", OutlookFolder=\"Cards\")");
             loadLastSource(2);
         },
         customerColumns, "City", "Cardville", "Customer_Name='Card New Ltd'", newCustomer},
        {"the contacts of the mail store", "Customer", "Customer=11", "email='c11@stored.example'",
         [&] {
             writeFile("Mail/Personal/Leads/leads.vcf",
                       ("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name(11) + "\r\nEMAIL:c11@stored.example\r\nADR;TYPE=WORK:;;;Mailville;;" +
                        postcode(11) +
                        ";\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Mail New Ltd\r\nEMAIL:new@mail.example\r\nEND:VCARD\r\n")
                           .toUtf8());
             mailStore("GetNewCustomers", "(OutlookFolder=\"Leads\")");
         },
         // What a contact card gives; the stored creation date stays (a card holds none).
         {"Customer_Name", "CNFirstName", "CNLastName", "Company", "email", "CAddress", "City", "Region", "CPostCode", "Country"},
         "City", "Mailville", "email='new@mail.example'", {{"Salesperson", user}, {"CreatedBy", user}, {"PriceLevel", "1"}}},
        {"the workbook load of communications", "Communication", commWhere, commWhere,
         [&] {
             host.fileDialog->answers.enqueue(QStringList{
                 workbook("comms.xlsx", {{"Name", "Date", "Type", "Subject", "Details"},
                                         {commCustomer, dateOf("SELECT Com_Date FROM Communication WHERE " + commWhere),
                                          text("SELECT Com_Type FROM Communication WHERE " + commWhere),
                                          text("SELECT Subject FROM Communication WHERE " + commWhere), "loaded details"},
                                         {commCustomer, QDate(2024, 4, 2), "Call", "Sheet call new", "new details"}})});
             EXPECT_EQ(errorOf([&] { exec("LoadComms"); }), 0) << lastError.toStdString();
         },
         {"Customer", "Com_Date", "Com_Type", "Subject", "Com_Details"}, "Com_Details", "loaded details", "Subject='Sheet call new'",
         {{"Com_Status", "TO DO"}}},
        {"the workbook load of sales", "Sale", saleWhere, saleWhere,
         [&] {
             host.fileDialog->answers.enqueue(QStringList{
                 workbook("sales.xlsx", {{"Name", "Sale Date", "Sale Status", "Product", "Quantity"},
                                         {saleCustomer, dateOf("SELECT Sale_Date FROM Sale WHERE " + saleWhere), "Sale", double(product), 2.0},
                                         {saleCustomer, QDate(2024, 6, 3), "Sale", double(product), 5.0}})});
             EXPECT_EQ(errorOf([&] { exec("LoadSales"); }), 0) << lastError.toStdString();
             EXPECT_EQ(scalar("SELECT SUM(Qty) FROM SaleItem WHERE " + saleWhere).toDouble(), 2.0) << "the stored sale takes the sheet's items";
         },
         // A stored sale is found by its values; its items are replaced and its amounts follow them. A
         // new sale takes the sheet's values and its defaults for the cells the sheet leaves blank.
         {"Customer", "Sale_Date", "Sale_Status", "Itm_Amount", "Itm_Tax_Amount", "Disc_Amount", "Amount", "Tax_Amount", "Ttl_Amount"},
         QString(), QString(),
         "Sale>" + QString::number(lastSale), {{"Sale_Status", "Sale"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QMap<QString, QString> before = rowOf(c.table, c.stored);
        ASSERT_FALSE(before.isEmpty());
        ASSERT_EQ(count("SELECT COUNT(*) FROM " + c.table + " WHERE " + c.natural), 1);
        c.load();
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + c.table + " WHERE " + c.natural), 1) << "the stored record is matched, not added again";
        const QMap<QString, QString> after = rowOf(c.table, c.stored);
        if (!c.changed.isEmpty()) {
            EXPECT_EQ(after.value(c.changed), c.value) << "the stored record took the source's value";
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QString column = it.key();
            if (c.held.contains(column, Qt::CaseInsensitive) || column.compare("User_Modified", Qt::CaseInsensitive) == 0 ||
                column.compare("When_Modified", Qt::CaseInsensitive) == 0)
                continue;
            EXPECT_EQ(after.value(column), it.value()) << column.toStdString() << " is not a column of the source";
        }
        const QMap<QString, QString> added = rowOf(c.table, c.added);
        ASSERT_FALSE(added.isEmpty()) << "the new record is added";
        for (const auto& [column, start] : c.defaults) {
            if (start == "<today>") {
                EXPECT_EQ(day("SELECT " + column + " FROM " + c.table + " WHERE " + c.added), today()) << column.toStdString();
            } else {
                EXPECT_EQ(added.value(column), start) << column.toStdString() << " of the new record";
            }
        }
    }
}

// A file that gives a stored record a value equal to a new record's default: the value is written
// (a load reopens a to-do item, sets a customer back to price level 1, gives a record to the user who
// runs the load), and every column the file lacks keeps its value.
TEST_F(ExistingRecordLoadsTest, AValueEqualToTheDefaultIsWrittenOverTheStoredOne)
{
    const QString user = QStringLiteral("anne");
    const QString todayText = QDate(1899, 12, 30).addDays(qint64(today())).toString(Qt::ISODate);
    for (int c = 12; c <= 16; ++c)
        RecordEditorFixture::run(QStringLiteral("UPDATE Customer SET Salesperson='ESMEF', CreatedBy='ESMEF', PriceLevel=3, Notes='kept', "
                                                "email='c%1@stored.example', CRDate='2020-01-02 00:00:00' WHERE Customer=%1")
                                     .arg(c));
    const auto name = [](int c) { return text(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=%1").arg(c)); };
    const auto postcode = [](int c) { return text(QStringLiteral("SELECT CPostCode FROM Customer WHERE Customer=%1").arg(c)); };
    // The map Customers also feeds the columns a new customer has defaults for.
    customerMap("Customers", {{"Salesperson", "Salesperson"}, {"CreatedBy", "Created By"}, {"PriceLevel", "Price Level"}, {"CRDate", "Created"}});
    const QList<QPair<QString, QString>> customerDefaults{{"Salesperson", user}, {"CreatedBy", user}, {"PriceLevel", "1"}, {"CRDate", "<today>"}};

    // The user's walk: communication 1, done, loaded again as a to-do item for GRETAH.
    const QString commWhere = QStringLiteral("Communication=1");
    RecordEditorFixture::run("UPDATE Communication SET Com_Status='DONE', Staff='ESMEF', Com_Details='stored details' WHERE " + commWhere);
    const QString commCustomer =
        text("SELECT Customer_Name FROM Customer WHERE Customer=(SELECT Customer FROM Communication WHERE " + commWhere + ")");

    // A stored sale of one item of quantity 2, loaded again with the default quantity 1.
    const int sale = count("SELECT MIN(Sale) FROM Sale WHERE Sale_Date IS NOT NULL AND Customer IS NOT NULL");
    const QString saleWhere = QStringLiteral("Sale=%1").arg(sale);
    RecordEditorFixture::run("UPDATE Sale SET Sale_Status='Sale', TaxSubject=1, Salesperson='ESMEF', Staff='ESMEF', Sale_Time=NULL WHERE " +
                             saleWhere);
    const int product = count("SELECT MIN(Product) FROM Product");
    RecordEditorFixture::run("DELETE FROM SaleItem WHERE " + saleWhere);
    RecordEditorFixture::run(QStringLiteral("INSERT INTO SaleItem (SaleItem, Sale, Product, Qty, Unit_Price) VALUES (900001, %1, %2, 2, 5)")
                                 .arg(sale)
                                 .arg(product));
    const QString saleCustomer =
        text("SELECT Customer_Name FROM Customer WHERE Customer=(SELECT Customer FROM Sale WHERE " + saleWhere + ")");

    struct Case {
        const char* what;
        QString table, stored;
        std::function<void()> load;
        QStringList held;                         // the other columns the file holds
        QList<QPair<QString, QString>> defaults;  // held columns with a default, and the file's value: the default
    };
    const QStringList customerHeld{"Customer_Name", "CPostCode"};
    const QList<Case> cases{
        {"a text file through the map Customers", "Customer", "Customer=12",
         [&] {
             const QString file = textFile("in/defaults.txt", {{"Name", "Postcode", "Salesperson", "Created By", "Price Level", "Created"},
                                                               {name(12), postcode(12), user, user, "1", todayText}});
             impExp("FieldMapFromText", "(\"" + file + "\"), (Map=\"Customers\", TxtDelimiter=1, firstRowHeadings=True)");
             loadLastSource(1);
         },
         customerHeld, customerDefaults},
        {"a workbook through the map Customers", "Customer", "Customer=13",
         [&] {
             host.fileDialog->answers.enqueue(QStringList{workbook(
                 "defaults.xlsx", {{"Name", "Postcode", "Salesperson", "Created By", "Price Level", "Created"},
                                   {name(13), postcode(13), user, user, 1, QDate(1899, 12, 30).addDays(qint64(today()))}})});
             impExp("FieldMapFromExcel", "(Map=\"Customers\", firstRowHeadings=True)");
             loadLastSource(1);
         },
         customerHeld, customerDefaults},
        {"a contacts file through a map", "Customer", "Customer=14",
         [&] {
             // Any property may feed any field: here the card's organisation names the salesperson.
             writeFile("Mail/Personal/Defaults/cards.vcf",
                       ("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name(14) + "\r\nORG:" + user + "\r\nADR;TYPE=WORK:;;;;;" + postcode(14) +
                        ";\r\nEND:VCARD\r\n")
                           .toUtf8());
             customerMap("DefaultCards", {{"Customer_Name", "FileAs"}, {"CPostCode", "MailingAddressPostalCode"}, {"Salesperson", "CompanyName"}});
             impExp("FieldMapOutlContact", "(Map=\"DefaultCards\", OutlookFolder=\"Defaults\")");
             loadLastSource(1);
         },
         customerHeld, {{"Salesperson", user}}},
        {"an enquiry e-mail of the mail store", "Customer", "Customer=15",
         [&] {
             RecordEditorFixture::run("UPDATE Customer SET Customer_Name='Edna Enquirer' WHERE Customer=15");
             customerMap("email", {{"PriceLevel", "Price level"}});
             writeFile("Mail/Personal/Enquiries/cur/1700000101.M1.h:2,S",
                       "To: Sales <sales@mybusiness.example>\r\nSubject: Web enquiry\r\nFrom: Web Form <nobody@webform.example>\r\n"
                       "Date: Mon, 20 Nov 2023 09:00:00 +0000\r\n\r\nIt was submitted by\r\nEdna Enquirer (c15@stored.example)\r\n"
                       "Price level: 1\r\n");
             mailStore("GetNewEmailCustomers", "(OutlookFolder=\"Enquiries\")");
         },
         {"Customer_Name", "email", "CNFirstName", "CNLastName"}, {{"PriceLevel", "1"}}},
        {"the workbook load of communications (the user's walk)", "Communication", commWhere,
         [&] {
             host.fileDialog->answers.enqueue(QStringList{
                 workbook("comms-defaults.xlsx", {{"Name", "Date", "Type", "Subject", "Status", "Staff"},
                                                  {commCustomer, dateOf("SELECT Com_Date FROM Communication WHERE " + commWhere),
                                                   text("SELECT Com_Type FROM Communication WHERE " + commWhere),
                                                   text("SELECT Subject FROM Communication WHERE " + commWhere), "TO DO", "GRETAH"}})});
             EXPECT_EQ(errorOf([&] { exec("LoadComms"); }), 0) << lastError.toStdString();
             EXPECT_EQ(text("SELECT Staff FROM Communication WHERE " + commWhere), "GRETAH");
         },
         {"Customer", "Com_Date", "Com_Type", "Subject", "Staff"}, {{"Com_Status", "TO DO"}}},
        {"the workbook load of sales", "Sale", saleWhere,
         [&] {
             host.fileDialog->answers.enqueue(QStringList{
                 workbook("sales-defaults.xlsx", {{"Name", "Sale Date", "Sale Status", "Taxed", "Product", "Unit Price", "Quantity"},
                                                  {saleCustomer, dateOf("SELECT Sale_Date FROM Sale WHERE " + saleWhere), "Sale", 1,
                                                   double(product), 5.0, 1.0}})});
             EXPECT_EQ(errorOf([&] { exec("LoadSales"); }), 0) << lastError.toStdString();
             EXPECT_EQ(text("SELECT COUNT(*) || '|' || SUM(Qty) FROM SaleItem WHERE " + saleWhere), "1|1.0")
                 << "the stored sale's item takes the sheet's quantity 1 in place of 2";
         },
         // The sale's amounts follow its new item.
         {"Customer", "Sale_Date", "Itm_Amount", "Itm_Tax_Amount", "Disc_Amount", "Amount", "Tax_Amount", "Ttl_Amount"},
         {{"Sale_Status", "Sale"}, {"TaxSubject", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QMap<QString, QString> before = rowOf(c.table, c.stored);
        ASSERT_FALSE(before.isEmpty());
        const long rows = count("SELECT COUNT(*) FROM " + c.table);
        c.load();
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + c.table), rows) << "the stored record is matched, not added again";
        const QMap<QString, QString> after = rowOf(c.table, c.stored);
        QStringList given = c.held;
        for (const auto& [column, value] : c.defaults) {
            given << column;
            if (value == "<today>") {
                EXPECT_EQ(day("SELECT " + column + " FROM " + c.table + " WHERE " + c.stored), today()) << column.toStdString();
            } else {
                EXPECT_EQ(after.value(column), value) << column.toStdString() << " equals the default and is written";
            }
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (given.contains(it.key(), Qt::CaseInsensitive) || it.key().compare("User_Modified", Qt::CaseInsensitive) == 0 ||
                it.key().compare("When_Modified", Qt::CaseInsensitive) == 0)
                continue;
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString() << " is not a column of the file";
        }
    }
}

// A sheet that leaves the status and the tax flag blank finds a stored sale by the values it gives:
// the defaults a new sale would take ("Sale", taxed) take no part, and the stored sale keeps its own.
TEST_F(ExistingRecordLoadsTest, DefaultsTakeNoPartInFindingAStoredSale)
{
    const int sale = count("SELECT MIN(Sale) FROM Sale WHERE Sale_Date IS NOT NULL AND Customer IS NOT NULL");
    const QString saleWhere = QStringLiteral("Sale=%1").arg(sale);
    RecordEditorFixture::run("UPDATE Sale SET Sale_Status='Refund', TaxSubject=0 WHERE " + saleWhere);
    const QString customer = text("SELECT Customer_Name FROM Customer WHERE Customer=(SELECT Customer FROM Sale WHERE " + saleWhere + ")");
    const int product = count("SELECT MIN(Product) FROM Product");
    const long sales = count("SELECT COUNT(*) FROM Sale");
    host.fileDialog->answers.enqueue(QStringList{workbook(
        "blank-status.xlsx", {{"Name", "Sale Date", "Sale Status", "Taxed", "Product", "Unit Price", "Quantity"},
                              {customer, dateOf("SELECT Sale_Date FROM Sale WHERE " + saleWhere), QString(), QString(), double(product), -4.0, 2.0}})});
    EXPECT_EQ(errorOf([&] { exec("LoadSales"); }), 0) << lastError.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale"), sales) << "the stored sale is found, not added again";
    EXPECT_EQ(text("SELECT Sale_Status || '|' || TaxSubject FROM Sale WHERE " + saleWhere), "Refund|0");
    EXPECT_EQ(text("SELECT COUNT(*) || '|' || SUM(Qty) FROM SaleItem WHERE " + saleWhere), "1|2.0") << "its items are the sheet's";
    EXPECT_EQ(text("SELECT Itm_Amount || '|' || (Tax_Amount IS NULL) || '|' || (Ttl_Amount = Amount) FROM Sale WHERE " + saleWhere), "-8.0|-1|-1")
        << "its goods follow the item; untaxed, it has no tax and its total is its amount";
}

// A contact card loaded again finds its stored record, which keeps its creation date: the card's
// revision time (REV) is when it was last changed, and without one the file's time is no better.
TEST_F(ExistingRecordLoadsTest, ACardLoadedAgainKeepsTheCreationDate)
{
    RecordEditorFixture::run("UPDATE Customer SET email='c17@stored.example', CRDate='2020-01-02 00:00:00' WHERE Customer=17");
    const QString name = text("SELECT Customer_Name FROM Customer WHERE Customer=17");
    const struct {
        const char* what;
        QByteArray rev;
        QString city;
    } cases[] = {
        {"with REV", "REV:20240301T101500Z\r\n", "Revton"},
        {"without REV", "", "Fileton"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("Mail/Personal/Again/again.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() +
                                                       "\r\nEMAIL:c17@stored.example\r\nADR;TYPE=WORK:;;;" + c.city.toUtf8() + ";;;\r\n" +
                                                       c.rev + "END:VCARD\r\n");
        const long customers = count("SELECT COUNT(*) FROM Customer");
        mailStore("GetNewCustomers", "(OutlookFolder=\"Again\")");
        EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), customers);
        EXPECT_EQ(text("SELECT City FROM Customer WHERE Customer=17"), c.city) << "the stored record was matched and written";
        EXPECT_EQ(dateOf("SELECT CRDate FROM Customer WHERE Customer=17"), QDate(2020, 1, 2));
    }
}

// The grand total of a column of a report's enquiry, as its list shows it.
double reportTotal(const QString& enquiry, const QString& column)
{
    auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(enquiry));
    std::shared_ptr<DB_Object> dbo;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), dbo, true);
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(dbo);
    double total = 0;
    for (; rows && !rows->Eof(); rows->MoveNext())
        total += rows->Fields()->item(column)->Value().isNull() ? 0 : rows->Fields()->item(column)->Value().toDouble();
    return total;
}

// Three rows of a sales sheet with blank status, tax flag and quantity cells: two new sales that take
// their designed defaults for the blanks, whose amounts are those of the same sales typed in the sale
// and item windows (for another customer of the same price level), and which the sales reports count.
TEST_F(ExistingRecordLoadsTest, LoadedSalesTakeTheirDefaultsAndTheTotalsOfTypedSales)
{
    const int typedFor = count("SELECT MIN(Customer) FROM Customer WHERE PriceLevel=1");
    const int loadedFor = count(QStringLiteral("SELECT MIN(Customer) FROM Customer WHERE PriceLevel=1 AND Customer>%1").arg(typedFor));
    const QString loadedName = text(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=%1").arg(loadedFor));
    const int first = count("SELECT MIN(Product) FROM Product WHERE Taxable<>0");
    const int second = count(QStringLiteral("SELECT MIN(Product) FROM Product WHERE Taxable<>0 AND Product>%1").arg(first));
    ASSERT_GT(second, first);
    ASSERT_GT(loadedFor, typedFor);
    struct Line {
        QDate date;
        int product;
        double price;
        double qty;  // 0: a blank cell, the default quantity
    };
    const QList<Line> lines{{QDate(2024, 7, 1), first, 12.5, 0}, {QDate(2024, 7, 1), second, 20.0, 3}, {QDate(2024, 7, 2), first, 7.25, 0}};

    // The same sales typed in: the sale window, then each item in the item window.
    QList<int> typed;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (i == 0 || line.date != lines[i - 1].date) {
            auto sale = Clientbook::clsEditSale::create();
            bind(sale, recordSet("SELECT * FROM Sale WHERE 1=0"));
            sale->AddNew(nullptr);
            type(*sale, "Customer", rt::Variant(typedFor));
            type(*sale, "Sale_Date", rt::Variant::date(double(QDate(1899, 12, 30).daysTo(line.date))));
            sale->Update();
            typed << int(number(*sale, "Sale"));
        }
        auto item = Clientbook::clsEditSaleItem::create();
        bind(item, recordSet("SELECT * FROM SaleItem WHERE 1=0"),
             QStringLiteral("get (SaleItem Details (Product, Qty)) @(Sale=%1)").arg(typed.last()));
        item->AddNew(nullptr);
        hold(*item, "Sale", rt::Variant(typed.last()));
        type(*item, "Product", rt::Variant(line.product));
        type(*item, "Unit_Price", rt::Variant(line.price));
        if (line.qty > 0)
            type(*item, "Qty", rt::Variant(line.qty));
        item->Update();
    }
    ASSERT_EQ(typed.size(), 2);
    const double salesTotal = reportTotal("get (Num_Sale, Ttl_Amount) @() by (Salesperson)", "Ttl_Amount");
    const double productsTotal = reportTotal("get (Num_SaleItem, Qty, Itm_Amount) @() by (Product)", "Itm_Amount");

    QList<QVariantList> rows{{"Name", "Sale Date", "Sale Status", "Taxed", "Product", "Unit Price", "Quantity"}};
    for (const Line& line : lines)
        rows << QVariantList{loadedName, line.date, QString(), QString(), line.product, line.price,
                             line.qty > 0 ? QVariant(line.qty) : QVariant(QString())};
    host.fileDialog->answers.enqueue(QStringList{workbook("three-sales.xlsx", rows)});
    EXPECT_EQ(errorOf([&] { exec("LoadSales"); }), 0) << lastError.toStdString();

    const QString loaded = QStringLiteral("Customer=%1 AND Sale>%2").arg(loadedFor).arg(typed.last());
    ASSERT_EQ(count("SELECT COUNT(*) FROM Sale WHERE " + loaded), 2);
    // Each blank cell took its designed default.
    EXPECT_EQ(text("SELECT GROUP_CONCAT(Sale_Status || '|' || TaxSubject, ' ') FROM Sale WHERE " + loaded), "Sale|1 Sale|1");
    EXPECT_EQ(text("SELECT GROUP_CONCAT(Qty || '|' || Taxable, ' ') FROM (SELECT Qty, Taxable FROM SaleItem WHERE Sale IN "
                   "(SELECT Sale FROM Sale WHERE " + loaded + ") ORDER BY SaleItem)"),
              "1.0|-1 3.0|-1 1.0|-1");
    // The amounts of each loaded sale and item are those of the typed one.
    const QString amounts = "Itm_Amount, Itm_Tax_Amount, Disc_Amount, Amount, Tax_Amount, Ttl_Amount";
    const auto saleAmounts = [&](const QString& where) {
        QStringList out;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset("SELECT " + amounts + " FROM Sale WHERE " + where + " ORDER BY Sale",
                                                              dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            for (int f = 0; f < rs->Fields()->Count(); ++f)
                out << valueText(rs->value(f));
        rs->Close();
        return out.join(QLatin1Char('|'));
    };
    const QString typedWhere = QStringLiteral("Sale IN (%1, %2)").arg(typed[0]).arg(typed[1]);
    EXPECT_EQ(saleAmounts(loaded), saleAmounts(typedWhere));
    EXPECT_FALSE(saleAmounts(loaded).contains("<null>")) << saleAmounts(loaded).toStdString();
    const QString items = "SELECT GROUP_CONCAT(Itm_Amount || '|' || Itm_Tax_Amount || '|' || Amount, ' ') FROM (SELECT * FROM SaleItem "
                          "WHERE Sale IN (SELECT Sale FROM Sale WHERE %1) ORDER BY SaleItem)";
    EXPECT_EQ(text(items.arg(loaded)), text(items.arg(typedWhere)));
    // The reports count the loaded sales as they count the typed ones.
    const double loadedTotal = scalar("SELECT SUM(Ttl_Amount) FROM Sale WHERE " + loaded).toDouble();
    EXPECT_GT(loadedTotal, 0);
    EXPECT_NEAR(reportTotal("get (Num_Sale, Ttl_Amount) @() by (Salesperson)", "Ttl_Amount"), salesTotal + loadedTotal, 1e-6);
    EXPECT_NEAR(reportTotal("get (Num_SaleItem, Qty, Itm_Amount) @() by (Product)", "Itm_Amount"),
                productsTotal + 12.5 + 60 + 7.25, 1e-6);
}

}  // namespace
