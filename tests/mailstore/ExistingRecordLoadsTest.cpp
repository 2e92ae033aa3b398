// Loads onto records the database already holds, on a copy of the demonstration database: a text file
// and a workbook through the field map "Customers", a contacts file through a map, the contacts of the
// mail store, and the workbook loads of communications and sales. Each source holds one stored record
// by its natural key and one new record. The stored record keeps every column the source does not
// hold (its creation date, creator, salesperson, status...), read from the database before and after;
// the new record starts with its defaults.
#include "impexp/ImpExpFixture.h"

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
    // A workbook whose only sheet holds the rows: texts as inline strings, numbers as numbers, dates as
    // day numbers in a date format.
    QString workbook(const QString& name, const QList<QVariantList>& rows)
    {
        std::string xml;
        for (int r = 0; r < rows.size(); ++r) {
            const std::string rowNumber = std::to_string(r + 1);
            xml += "<row r=\"" + rowNumber + "\">";
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant& v = rows[r][c];
                const std::string ref = std::string(1, char('A' + c)) + rowNumber;
                if (v.metaType().id() == QMetaType::QDate)
                    xml += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(QDate(1899, 12, 30).daysTo(v.toDate())) + "</v></c>";
                else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Int)
                    xml += "<c r=\"" + ref + "\"><v>" + QString::number(v.toDouble()).toStdString() + "</v></c>";
                else
                    xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + v.toString().toHtmlEscaped().toStdString() +
                           "</t></is></c>";
            }
            xml += "</row>";
        }
        xlsxtest::Book b;
        b.sheets = {{"Data", xlsxtest::sheetXml(xml)}};
        b.styles = xlsxtest::stylesXml({}, {0, 14});
        return writeFile(name, xlsxtest::bookPackage(b));
    }
    static QDate dateOf(const QString& sql)
    {
        return QDate(1899, 12, 30).addDays(qint64(day(sql)));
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
             EXPECT_TRUE(impExp("LoadFromLastSource"));
             EXPECT_EQ(lastAlert(), "Processed 2 records, encountered no errors");
         },
         customerColumns, "City", "Textville", "Customer_Name='Text New Ltd'", newCustomer},
        {"a workbook through the map Customers", "Customer", "Customer=9", customers(9),
         [&] {
             host.fileDialog->answers.enqueue(QStringList{workbook("customers.xlsx", {{"Name", "Postcode", "City"},
                                                                                       {name(9), postcode(9), "Bookville"},
                                                                                       {"Book New Ltd", "BN1 1AA", "York"}})});
             impExp("FieldMapFromExcel", "(Map=\"Customers\", firstRowHeadings=True)");
             EXPECT_TRUE(impExp("LoadFromLastSource"));
             EXPECT_EQ(lastAlert(), "Processed 2 records, encountered no errors");
         },
         customerColumns, "City", "Bookville", "Customer_Name='Book New Ltd'", newCustomer},
        {"a contacts file through a map", "Customer", "Customer=10", customers(10),
         [&] {
             writeFile("Mail/Personal/Cards/cards.vcf",
                       ("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name(10) + "\r\nADR;TYPE=WORK:;;;Cardville;;" + postcode(10) +
                        ";\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Card New Ltd\r\nADR;TYPE=WORK:;;;York;;CN1 1AA;\r\nEND:VCARD\r\n")
                           .toUtf8());
             mapRow("Cards", "Customer", "Customer_Name", "FileAs");
             mapRow("Cards", "Customer", "City", "MailingAddressCity");
             mapRow("Cards", "Customer", "CPostCode", "MailingAddressPostalCode");
             impExp("FieldMapOutlContact", "(Map=\"Cards\", OutlookFolder=\"Cards\")");
             EXPECT_TRUE(impExp("LoadFromLastSource"));
             EXPECT_EQ(lastAlert(), "Processed 2 records, encountered no errors");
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
         // What a contact card gives, and the card's own creation time.
         {"Customer_Name", "CNFirstName", "CNLastName", "Company", "email", "CAddress", "City", "Region", "CPostCode", "Country", "CRDate"},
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
         // A stored sale is found by its values and not written; its items are replaced. A new sale takes
         // the sheet's values (its blank cells included) and nothing else.
         {"Customer", "Sale_Date", "Sale_Status"}, QString(), QString(),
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

}  // namespace
