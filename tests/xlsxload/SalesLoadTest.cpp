// The sales load on a copy of the demonstration database: a loaded item takes its product's price and
// tax flag as the sale window's item does (a value the sheet gives wins, an unknown product refused
// with its row named), and a load killed anywhere leaves whole sales, which a run again completes.
#include "xlsxload/XlsxLoadFixture.h"

#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsEditSaleItem.h"
#include "support/DaoRows.h"
#include "support/KilledStation.h"

#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <cmath>

namespace {

using namespace xlsxloadtest;

class SalesLoadTest : public XlsxLoadFixture {
protected:
    // One line of a sale: a product code (a number or a text), a quantity, a unit price or nothing.
    struct Line {
        Cell product;
        double qty;
        Cell price;
    };
    // The sale as the sale window makes it: the sale saved by its editor, then each line typed into
    // the item editor over the sale's items (product, the price when one is typed over, quantity) and
    // saved. The new sale's key.
    long typedSale(long customer, const QDate& date, const QList<Line>& lines)
    {
        auto sale = Clientbook::clsEditSale::create();
        bind(sale, recordSet("SELECT * FROM Sale WHERE 1=0"));
        sale->AddNew(nullptr);
        type(*sale, "Customer", rt::Variant(int(customer)));
        type(*sale, "Sale_Date", rt::Variant(rt::DateValue{double(QDate(1899, 12, 30).daysTo(date))}));
        type(*sale, "Sale_Status", rt::Variant(QStringLiteral("Sale")));
        sale->Update();
        const long key = member(*sale, "Sale")->Value().toLong();
        EXPECT_GT(key, 0);
        for (const Line& line : lines) {
            auto item = Clientbook::clsEditSaleItem::create();
            bind(item, recordSet("SELECT * FROM SaleItem WHERE 1=0"),
                 QStringLiteral("get (SaleItem Details (Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount)) @(Sale=%1)").arg(key));
            item->AddNew(nullptr);
            hold(*item, "Sale", rt::Variant(int(key)));
            type(*item, "Product", rt::Variant(line.product.toInt()));
            if (line.price.isValid())
                type(*item, "Unit_Price", rt::Variant(line.price.toDouble()));
            type(*item, "Qty", rt::Variant(line.qty));
            item->Update();
        }
        return key;
    }
    static QString amounts(long sale)
    {
        // The amounts and the write's stamps (the time by its form: the two were written at other times).
        return DaoRows(QX_LibGlobals::QX_DB(),
                       QStringLiteral("SELECT Itm_Amount, Itm_Tax_Amount, DiscLevel, Disc_Amount, Amount, TaxSubject, Tax_Amount, Ttl_Amount, "
                                      "Salesperson, Staff, User_Modified, typeof(When_Modified), length(When_Modified) FROM Sale WHERE Sale=%1")
                           .arg(sale));
    }
    static QString items(long sale)
    {
        return DaoRows(QX_LibGlobals::QX_DB(),
                       QStringLiteral("SELECT Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount, Amount FROM SaleItem "
                                      "WHERE Sale=%1 ORDER BY Product, Qty")
                           .arg(sale));
    }
    static QDate dateOf(int n) { return QDate(2031, 1, 1).addDays(n); }
    // The sales after the key before, by the day of their date.
    static QMap<qint64, long> salesByDay(long before)
    {
        QMap<qint64, long> out;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT Sale, Sale_Date FROM Sale WHERE Sale > %1").arg(before),
                                                              dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out.insert(qint64(std::floor(rs->value(1).toDate().serial)), rs->value(0).toLong());
        return out;
    }
    static qint64 dayOf(const QDate& d) { return QDate(1899, 12, 30).daysTo(d); }
};

TEST_F(SalesLoadTest, LoadedItemsTakeTheCatalogueAsTheSaleWindowDoes)
{
    openDemo();
    const long customer = count("SELECT MIN(Customer) FROM Customer WHERE PriceLevel = 1");
    const long levelTwo = count("SELECT MIN(Customer) FROM Customer WHERE PriceLevel = 2");
    ASSERT_GT(customer, 0);
    ASSERT_GT(levelTwo, 0);
    ASSERT_FALSE(scalar("SELECT Price2 FROM Product WHERE Product = 4").isNull());
    ASSERT_EQ(count("SELECT Taxable FROM Product WHERE Product = 7"), 0);
    ASSERT_NE(count("SELECT Taxable FROM Product WHERE Product = 1"), 0);
    ASSERT_EQ(count("SELECT COUNT(*) FROM Product WHERE Product = 99999"), 0);
    const auto nameOf = [](long key) { return scalar(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=%1").arg(key)).toString(); };

    struct Case {
        const char* what;
        long customer;
        QList<Line> lines;
        QString refusal;  // the row's error when it is refused
    };
    const Case cases[] = {
        {"taxable, no unit price", customer, {{1, 2, {}}}, {}},
        {"not taxable", customer, {{7, 1, {}}}, {}},
        {"no unit price, quantity 2", customer, {{10, 2, {}}}, {}},
        {"a price given wins over the catalogue's", customer, {{2, 3, 20.0}}, {}},
        {"taxable and not taxable in one sale", customer, {{7, 1, {}}, {1, 1, {}}}, {}},
        {"the customer's price level", levelTwo, {{4, 1, {}}}, {}},
        {"unknown product code in digits", customer, {{99999, 1, {}}}, "Product 99999 is not in catalog"},
        {"unknown product code in letters", customer, {{"NOPE-1", 1, {}}}, "Unknown value for field Product"},
    };
    Rows rows = {{"Name", "Sale Date", "Sale Status", "Product", "Quantity", "Unit Price"}};
    QList<int> refusedRows;
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        for (const Line& line : c.lines) {
            rows << QList<Cell>{nameOf(c.customer), dateOf(n), "Sale", line.product, line.qty, line.price};
            if (!c.refusal.isEmpty())
                refusedRows << int(rows.size());
        }
    }
    const long before = count("SELECT MAX(Sale) FROM Sale");
    choose(book("catalogue.xlsx", rows));
    ASSERT_EQ(errorOf("LoadSales"), 0) << lastError.toStdString();
    const QMap<qint64, long> loadedSales = salesByDay(before);
    // The columns the load computes (an item's and a sale's amounts) and the stamps are not asked for.
    const QStringList missingQuestion = boxes().prompts.filter("The following columns were expected but not found");
    ASSERT_EQ(missingQuestion.size(), 1) << promptsText().toStdString();
    const QStringList missing = missingQuestion.first().split(QRegularExpression("\\r\\n|, "));
    for (const char* computed : {"Goods", "Goods Tax", "Discount Amount", "Amount", "Tax", "Total", "Modified", "Modified By"})
        EXPECT_FALSE(missing.contains(QLatin1String(computed))) << computed << " " << missingQuestion.first().toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("Salesperson"))) << missingQuestion.first().toStdString();
    EXPECT_TRUE(lastPrompt().contains("\r\n2 rows with errors were not loaded: rows " + QString::number(refusedRows[0]) + ", " +
                                      QString::number(refusedRows[1]) + ".\r\n"))
        << lastPrompt().toStdString();
    const QList<QStringList> marked = valuesOf(dir.filePath("catalogue - errors.xlsx"));

    n = 0;
    for (const Case& c : cases) {
        ++n;
        const long loaded = loadedSales.value(dayOf(dateOf(n)));
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(loaded, 0) << c.what;
            const int row = refusedRows[n == 7 ? 0 : 1];
            ASSERT_GE(marked.size(), row) << c.what;
            EXPECT_EQ(marked[row - 1].last(), c.refusal) << c.what;
            continue;
        }
        ASSERT_GT(loaded, 0) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT Customer FROM Sale WHERE Sale=%1").arg(loaded)), c.customer) << c.what;
        const long typed = typedSale(c.customer, dateOf(100 + n), c.lines);
        EXPECT_EQ(amounts(loaded), amounts(typed)) << c.what;
        EXPECT_EQ(items(loaded), items(typed)) << c.what;
        EXPECT_FALSE(scalar(QStringLiteral("SELECT Ttl_Amount FROM Sale WHERE Sale=%1").arg(loaded)).isNull()) << c.what;
        // The signed-in user sold it, as in a sale typed in; the staff is left to choose, the user being
        // no staff code here.
        EXPECT_EQ(DaoRows(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Salesperson, Staff FROM Sale WHERE Sale=%1").arg(loaded)),
                  DaoRows(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Salesperson, Staff FROM Sale WHERE Sale=%1").arg(typed)))
            << c.what;
        EXPECT_EQ(DaoRows(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Salesperson, Staff FROM Sale WHERE Sale=%1").arg(loaded)), "anne|NULL")
            << c.what;
    }
    // What the cases stand for: the catalogue's price, its tax flag, the price the sheet gives.
    const auto loadedItem = [&](int caseNo, const QString& column) {
        return scalar(QStringLiteral("SELECT %1 FROM SaleItem WHERE Sale=%2").arg(column).arg(loadedSales.value(dayOf(dateOf(caseNo)))));
    };
    EXPECT_DOUBLE_EQ(loadedItem(3, "Itm_Amount").toDouble(), 2 * scalar("SELECT Price1 FROM Product WHERE Product=10").toDouble());
    EXPECT_FALSE(loadedItem(2, "Taxable").toBool());
    EXPECT_DOUBLE_EQ(loadedItem(2, "Itm_Tax_Amount").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(loadedItem(4, "Unit_Price").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(loadedItem(6, "Unit_Price").toDouble(), scalar("SELECT Price2 FROM Product WHERE Product=4").toDouble());
}

// ---- Killed loads --------------------------------------------------------------------------------------

constexpr int kKillSales = 300;
constexpr int kKillItems = 3;

class SalesLoadKill : public SalesLoadTest {
protected:
    // kKillSales sales of kKillItems items each, over twenty customers.
    QString killBook()
    {
        QStringList names;
        const auto stored = QX_LibGlobals::QX_DB()->OpenRecordset("SELECT Customer_Name FROM Customer ORDER BY Customer", dao::dbOpenSnapshot);
        for (; !stored->Eof() && names.size() < 20; stored->MoveNext())
            names << stored->value(0).toString();
        Rows rows = {{"Name", "Sale Date", "Sale Status", "Product", "Quantity"}};
        for (int s = 0; s < kKillSales; ++s)
            for (int i = 0; i < kKillItems; ++i)
                rows << QList<Cell>{names[s % names.size()], QDate(2032, 1, 1).addDays(s), "Sale", double(1 + (s + i) % 12), double(1 + i)};
        return book("killed sales.xlsx", rows);
    }
    // What no load may leave: a loaded sale without all its items, or whose totals are not its items'.
    static QString halfSales(const QString& path, long before)
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path, rt::Variant(false), true);
        const QString where = QStringLiteral(" FROM Sale s WHERE s.Sale > %1 AND ").arg(before);
        const QString out =
            DaoRows(db, "SELECT 'items ' || s.Sale" + where + "(SELECT COUNT(*) FROM SaleItem i WHERE i.Sale = s.Sale) <> " +
                            QString::number(kKillItems) +
                            " UNION ALL SELECT 'totals ' || s.Sale" + where +
                            "(s.Ttl_Amount IS NULL OR Abs(s.Itm_Amount - (SELECT SUM(i.Itm_Amount) FROM SaleItem i WHERE i.Sale = s.Sale)) > 0.001)"
                            " UNION ALL SELECT 'orphan ' || i.SaleItem FROM SaleItem i WHERE NOT EXISTS (SELECT 1 FROM Sale s WHERE s.Sale = i.Sale)");
        db->Close();
        return out;
    }
    static long countIn(const QString& path, const QString& sql)
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path, rt::Variant(false), true);
        const long n = DaoRows(db, sql).toLong();
        db->Close();
        return n;
    }
};

// The station: loads the workbook BOOK into its copy of the demonstration database; it signs that it
// begins once the sheet is read and the sales are being written.
TEST_F(SalesLoadKill, Station)
{
    if (!stations::isStation("SalesLoadKill.Station"))
        GTEST_SKIP() << "a station of the kill tests";
    openDemo();
    bool begun = false;
    wait->prefix = QStringLiteral("Re-formatting line");
    wait->onStatus = [&] {
        if (!begun)
            killedstation::begin(dbPath);
        begun = true;
    };
    choose(stations::arg("BOOK"));
    ASSERT_EQ(errorOf("LoadSales"), 0) << lastError.toStdString();
    stations::mark(stations::arg("DIR"), "finished");
    stations::waitFor(stations::arg("DIR"), "never", 180000);
}

TEST_F(SalesLoadKill, ASalesLoadKilledAnywhereLeavesWholeSalesAndARunAgainCompletesIt)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    openDemo();
    const long before = count("SELECT MAX(Sale) FROM Sale");
    const QString book = killBook();
    ASSERT_EQ(halfSales(dbPath, before), "");
    // The load run whole once, here, for how long its writing takes.
    qint64 writingMs = -1;
    QElapsedTimer took;
    wait->prefix = QStringLiteral("Re-formatting line");
    wait->onStatus = [&] {
        if (writingMs < 0) {
            writingMs = 0;
            took.start();
        }
    };
    choose(book);
    ASSERT_EQ(errorOf("LoadSales"), 0) << lastError.toStdString();
    writingMs = took.elapsed();
    wait->onStatus = nullptr;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sale WHERE Sale > %1").arg(before)), kKillSales);
    EXPECT_EQ(halfSales(dbPath, before), "");
    session->CloseSession();

    // Killed early, midway and late in the writing.
    for (const double part : {0.1, 0.5, 0.9}) {
        const QString path = killedstation::killDuring(dir.path(), "SalesLoadKill.Station", {{"BOOK", book}}, int(part * double(writingMs)));
        ASSERT_FALSE(path.isEmpty()) << part;
        EXPECT_EQ(killedstation::integrity(path), "ok") << part;
        EXPECT_EQ(halfSales(path, before), "") << part;
        const long kept = countIn(path, QStringLiteral("SELECT COUNT(*) FROM Sale WHERE Sale > %1").arg(before));
        std::printf("killed at %.0f%% of the writing: %ld whole sales kept\n", part * 100, kept);

        // Run again: every sale once, with its items.
        session->OpenSession(path);
        ASSERT_TRUE(exec("NullOp"));
        choose(book);
        ASSERT_EQ(errorOf("LoadSales"), 0) << part << " " << lastError.toStdString();
        session->CloseSession();
        EXPECT_EQ(killedstation::integrity(path), "ok") << part;
        EXPECT_EQ(halfSales(path, before), "") << part;
        EXPECT_EQ(countIn(path, QStringLiteral("SELECT COUNT(*) FROM Sale WHERE Sale > %1").arg(before)), kKillSales) << part;
        EXPECT_EQ(countIn(path, QStringLiteral("SELECT COUNT(*) FROM (SELECT Customer, Sale_Date FROM Sale WHERE Sale > %1 "
                                               "GROUP BY Customer, Sale_Date HAVING COUNT(*) > 1)")
                                    .arg(before)),
                  0)
            << part;
    }
}

}  // namespace
