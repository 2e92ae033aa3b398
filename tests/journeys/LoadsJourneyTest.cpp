// Journeys through the workbook loads of the Data Exchange department on the demonstration database:
// communication 1 loaded again as a to-do item for another member of staff takes both values, a
// sales sheet with blank cells gives sales with their designed defaults and the totals the sale window
// computes, so that the sums of sales count them, and a customers load on a disk that fills says what
// it stored.
#include "journeys/JourneyFixture.h"

#include "office/XlsxTestPackage.h"
#include "support/FullDisk.h"

#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QMap>
#include <cmath>

namespace {

using journeys::JourneyFixture;

constexpr long long kPlentyOfRoom = 1LL << 40;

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
    // The signed-in user sold them, as in a sale typed in, and the staff is left to choose (the login is
    // no staff code of the demonstration); the load asked for none of the columns it computes.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sale WHERE " + loaded + " AND Salesperson = User_Modified AND Staff IS NULL").toLong(), 2);
    const QStringList asked = host.messageBox->prompts.filter("The following columns were expected but not found");
    ASSERT_EQ(asked.size(), 1) << host.messageBox->prompts.join(" | ").toStdString();
    const QStringList missing = asked.first().split(QRegularExpression("\\r\\n|, "));
    for (const char* computed : {"Goods", "Goods Tax", "Amount", "Tax", "Total", "Modified", "Modified By"})
        EXPECT_FALSE(missing.contains(QLatin1String(computed))) << computed << " " << asked.first().toStdString();
}

// Data Exchange > Load customers, checking for stored records, on a disk that fills part of the way:
// the program's own box says the disk is full, names the database file, and tells how many records
// were stored, which is what the file holds.
TEST_F(LoadsJourney, ACustomersLoadStoppedByAFullDiskSaysWhatItStored)
{
    fulldisk::Disk disk(dir.path(), kPlentyOfRoom);
    const QString path = startOnDemo();
    QList<QVariantList> rows{{"Name", "Postcode", "Notes"}};
    // Rows of a few hundred bytes: a batch of a quarter of a second writes a few MB, so that several
    // batches are stored before the disk fills, however fast the machine.
    constexpr int kRows = 30000;
    for (int i = 1; i <= kRows; ++i)
        rows << QVariantList{QStringLiteral("Full disk %1").arg(i), QStringLiteral("FD%1 1AA").arg(i), QString(500, QLatin1Char('n'))};
    chooseWorkbook("customers.xlsx", rows);
    useRealService(RealService::MessageBox);
    // The boxes as the user answers them: Yes to the check for stored records, OK to the others; the
    // screen with the box that tells of the full disk is kept.
    QStringList texts;
    QTimer answering;
    answerRealBoxes(answering, texts, QStringLiteral("load-full-disk"),
                    {[](QMessageBox* box) { return box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok); },
                     [](QMessageBox* box) { return box->text().contains(QLatin1String("Not enough space")); }});
    // A disk of 12 MB for rows of over 15 MB: it fills after a few batches.
    disk.setRoom(12 * 1024 * 1024);
    clickHome(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxLoadCustomers"));
    for (int i = 0; i < 600 && texts.filter("Not enough space").isEmpty(); ++i)
        settle(100);
    answering.stop();
    disk.setRoom(kPlentyOfRoom);

    const QStringList told = texts.filter("Not enough space");
    ASSERT_EQ(told.size(), 1) << texts.join(" | ").toStdString();
    EXPECT_TRUE(told.first().contains(QFileInfo(path).fileName()) && told.first().contains("the disk is full")) << told.first().toStdString();
    const long stored = scalar("SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Full disk *'").toLong();
    EXPECT_GT(stored, 0) << texts.join(" | ").toStdString();
    EXPECT_LT(stored, kRows);
    EXPECT_TRUE(told.first().contains(QStringLiteral(": %1 records were stored, those of the rows before row %2").arg(stored).arg(stored + 2)))
        << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("Make room on the disk and load the rows from row %1 again.").arg(stored + 2)))
        << told.first().toStdString();
}

}  // namespace
