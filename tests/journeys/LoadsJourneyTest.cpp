// Journeys through the workbook loads of the Data Exchange department on the demonstration database:
// communication 1 loaded again as a to-do item for another member of staff takes both values, and a
// sales sheet with blank cells gives sales with their designed defaults and the totals the sale window
// computes, so that the sums of sales count them.
#include "journeys/JourneyFixture.h"

#include "office/XlsxTestPackage.h"

#include <QFile>
#include <QMap>
#include <cmath>

namespace {

using journeys::JourneyFixture;

class LoadsJourney : public JourneyFixture {
protected:
    // The rows as a workbook in the test's folder, chosen in the next file dialog.
    void chooseWorkbook(const QString& name, const QList<QVariantList>& rows)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xlsxtest::rowsPackage(rows));
        f.close();
        host.fileDialog->answers.enqueue(QStringList{path});
    }
    static QDate dayOf(const rt::Variant& v) { return QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDate().serial))); }
};

// Data Exchange > Load communications with a row that finds communication 1 (done) and gives it the
// status "TO DO" and the staff member GRETAH: both are written, every other column stays.
TEST_F(LoadsJourney, ACommunicationLoadedAgainReopensTheToDo)
{
    startOnDemo();
    const QMap<QString, QString> before = rowOf("SELECT * FROM Communication WHERE Communication=1");
    ASSERT_EQ(before.value("Com_Status"), "DONE");
    const long comms = scalar("SELECT COUNT(*) FROM Communication").toLong();
    chooseWorkbook("comms.xlsx",
                   {{"Name", "Date", "Type", "Subject", "Status", "Staff"},
                    {scalar("SELECT Customer_Name FROM Customer WHERE Customer=(SELECT Customer FROM Communication WHERE Communication=1)")
                         .toString(),
                     dayOf(scalar("SELECT Com_Date FROM Communication WHERE Communication=1")), before.value("Com_Type"),
                     before.value("Subject"), "TO DO", "GRETAH"}});
    host.messageBox->prompts.clear();
    clickHome(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxLoadComms"));
    picture(QStringLiteral("load-comms"));
    EXPECT_TRUE(host.messageBox->prompts.join(" | ").contains("1 records were processed. No data errors were detected."))
        << host.messageBox->prompts.join(" | ").toStdString();

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Communication").toLong(), comms);
    const QMap<QString, QString> after = rowOf("SELECT * FROM Communication WHERE Communication=1");
    EXPECT_EQ(after.value("Com_Status"), "TO DO");
    EXPECT_EQ(after.value("Staff"), "GRETAH");
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!QStringList{"Com_Status", "Staff", "User_Modified", "When_Modified"}.contains(it.key())) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

// Data Exchange > Load sales with three rows whose status, tax flag and quantity cells are blank: two
// new sales of status "Sale", taxed, their items of quantity 1 where none was given, with goods, tax
// and totals that the sum of all sales counts.
TEST_F(LoadsJourney, SalesLoadedWithBlankCellsTakeTheirDefaultsAndTotals)
{
    startOnDemo();
    const QString name = scalar("SELECT Customer_Name FROM Customer WHERE Customer=(SELECT MIN(Customer) FROM Customer)").toString();
    const int product = scalar("SELECT MIN(Product) FROM Product WHERE Taxable<>0").toLong();
    const long lastSale = scalar("SELECT MAX(Sale) FROM Sale").toLong();
    const double before = number("SELECT SUM(Ttl_Amount) FROM Sale");
    chooseWorkbook("sales.xlsx", {{"Name", "Sale Date", "Sale Status", "Taxed", "Product", "Unit Price", "Quantity"},
                                  {name, QDate(2024, 7, 1), QString(), QString(), product, 12.5, QString()},
                                  {name, QDate(2024, 7, 1), QString(), QString(), product, 20.0, 3.0},
                                  {name, QDate(2024, 7, 2), QString(), QString(), product, 7.25, QString()}});
    host.messageBox->prompts.clear();
    clickHome(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxLoadSales"));
    picture(QStringLiteral("load-sales"));
    EXPECT_TRUE(host.messageBox->prompts.join(" | ").contains("3 records were processed. No data errors were detected."))
        << host.messageBox->prompts.join(" | ").toStdString();

    const QString loaded = QStringLiteral("Sale>%1").arg(lastSale);
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(Sale_Status || '|' || TaxSubject || '|' || (Ttl_Amount > Amount), ' ') FROM Sale WHERE " + loaded)
                  .toString(),
              "Sale|1|1 Sale|1|1")
        << "the defaults, and a total of amount and tax";
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(Qty || '|' || Itm_Amount, ' ') FROM (SELECT Qty, Itm_Amount FROM SaleItem WHERE Sale>" +
                     QString::number(lastSale) + " ORDER BY SaleItem)")
                  .toString(),
              "1.0|12.5 3.0|60.0 1.0|7.25");
    EXPECT_EQ(scalar("SELECT SUM(Itm_Amount) FROM Sale WHERE " + loaded).toDouble(), 79.75);
    EXPECT_GT(number("SELECT SUM(Ttl_Amount) FROM Sale"), before + 79.75) << "the sales count with their tax";
}

}  // namespace
