// A pivot table printed by the print engine, from a cube over a small table of its own: without column
// fields a list of row headings and values, with them the same list under one band per outer level of
// column headings (one cell per run of equal headings, spanning their columns' widths). Headings
// repeated down a group print blank and print again under a new outer group; zero values print as
// empty cells whatever "zeroes as blanks" says; values take their data field's number format, the
// data fields in turn across the columns; no row has a cell more than the table has columns; the
// header row is bold. A page of the printout is rendered to an image (written to the folder named by
// CB_PIVOT_IMAGES when it is set).
#include "pivotresults/PivotResultsFixture.h"
#include "print/PrintTestSupport.h"
#include "support/QStringPrinter.h"
#include "framework/views/modPrint.h"
#include "platform/runtime/FakeHostServices.h"
#include <QImage>
#include <numeric>

namespace {

using pivotresults::PivotResultsFixture;

class PivotPrintTest : public PivotResultsFixture {
protected:
    void SetUp() override
    {
        PivotResultsFixture::SetUp();
        db->Execute(QStringLiteral("CREATE TABLE PrintSale (Region TEXT(10), City TEXT(10), Yr INTEGER, Product TEXT(10), "
                                   "Qty DOUBLE, Amount DOUBLE)"));
        // Leeds sells nothing in quantity (a zero cell); York is a city of both regions.
        const char* rows[] = {
            "'N', 'Leeds', 2019, 'Apples', 0, 10.5", "'N', 'Leeds', 2020, 'Pears', 0, 4",
            "'N', 'York', 2019, 'Apples', 2, 1.25",  "'S', 'York', 2020, 'Apples', 5, 2",
            "'S', 'York', 2019, 'Pears', 1, 3",
        };
        for (const char* r : rows)
            db->Execute(QStringLiteral("INSERT INTO PrintSale VALUES (") + QLatin1String(r) + QLatin1Char(')'));
        printCube = FakeDCube::create(QStringLiteral("Grid"));
        printCube->setDatabase(db);
        printCube->setDCBuild(true);
        printCube->setDCRecordSource(QStringLiteral("PrintSale"));
        print = std::make_shared<modPrint>();
    }
    void TearDown() override
    {
        print.reset();
        printCube.reset();
        PivotResultsFixture::TearDown();
    }
    DCubeField& add(const char* name, const char* caption, int orientation, const char* format = "")
    {
        DCubeField& f = printCube->Fields().Add(QString::fromLatin1(name), QString::fromLatin1(caption), orientation);
        f.setNumberFormat(QString::fromLatin1(format));
        return f;
    }
    const PrintDocument& printed()
    {
        printCube->RefreshData();
        print->PrintControl = printCube;
        print->PrintActiveForm(false, true);
        return print->Document();
    }
    static QStringList widths(const QVector<KGUI_PrintTable::Column>& cols)
    {
        QStringList out;
        for (const auto& c : cols)
            out << QString::number(c.width) + (c.align == PrintDocument::AlignRight ? QStringLiteral(">") : QStringLiteral("<"));
        return out;
    }

    rt::FakeHost host;
    std::shared_ptr<FakeDCube> printCube;
    std::shared_ptr<modPrint> print;
};

TEST_F(PivotPrintTest, AListOfRowHeadingsAndValues)
{
    add("Region", "Region", dcRow).setWidth(1000);
    add("City", "City", dcRow);
    add("Qty", "Qty", dcData, "0");
    add("Amount", "Amount", dcData, "0.00");
    printCube->RefreshData();
    const KGUI_PrintTable t = modPrint::CubeListTable(*printCube);
    EXPECT_EQ(t.header, (QStringList{"Region", "City", "Qty", "Amount"}));
    // Row headings 1.12 times their field's width, values 0.624 times their grid column's.
    EXPECT_EQ(widths(t.columns), (QStringList{"1120<", "1344<", "748.8>", "748.8>"}));
    // Leeds' zero quantity is an empty cell; York under S prints again although York was above it.
    EXPECT_EQ(t.rows, (QVector<QStringList>{{"N", "Leeds", "", "14.50"}, {"", "York", "2", "1.25"}, {"S", "York", "6", "5.00"}}));
    EXPECT_TRUE(t.bands.isEmpty());
    for (const QStringList& row : t.rows)
        EXPECT_EQ(row.size(), t.columns.size());

    // The document: the table with its bold header row; no row has an extra cell.
    const auto rows = printedRows(printed());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].header);
    EXPECT_EQ(rows[0].cells, (QStringList{"Region", "City", "Qty", "Amount"}));
    EXPECT_EQ(rows[1].cells, (QStringList{"N", "Leeds", "", "14.50"}));
    EXPECT_EQ(rows[3].cells, (QStringList{"S", "York", "6", "5.00"}));
    for (const auto& item : print->Document().PageItems(1)) {
        if (item.kind == PrintDocument::Item::Text && item.text == QLatin1String("Qty")) {
            EXPECT_TRUE(print->Document().FontAt(item.font).Bold);
        } else if (item.kind == PrintDocument::Item::Text && item.text == QLatin1String("Leeds")) {
            EXPECT_FALSE(print->Document().FontAt(item.font).Bold);
        }
    }
}

TEST_F(PivotPrintTest, ZeroesPrintEmptyWhateverTheCopySettingSays)
{
    add("City", "City", dcRow);
    add("Qty", "Qty", dcData);
    printCube->RefreshData();
    const KGUI_PrintTable t = modPrint::CubeListTable(*printCube);
    EXPECT_EQ(t.rows, (QVector<QStringList>{{"Leeds", ""}, {"York", "8"}}));
}

TEST_F(PivotPrintTest, ColumnFieldsPrintAsBandsAboveTheTable)
{
    const struct {
        const char* what;
        std::function<void()> arrange;
        QStringList header;
        QVector<QStringList> rows;
        QVector<QStringList> bands;       // texts of each band
        QVector<QStringList> bandWidths;  // widths of each band's cells
    } cases[] = {
        {"two levels of column headings",
         [this] {
             this->add("Region", "Region", dcRow);
             this->add("Yr", "Year", dcColumn);
             this->add("Product", "Product", dcColumn);
             this->add("Qty", "Qty", dcData, "0");
         },
         {"Region", "Apples", "Pears", "Apples", "Pears"},
         {{"N", "2", "", "", ""}, {"S", "", "1", "5", ""}},
         {{"", "2019", "2020"}},
         {{"1344<", "1497.6<", "1497.6<"}}},
        {"two data fields in turn",
         [this] {
             this->add("Region", "Region", dcRow);
             this->add("Yr", "Year", dcColumn);
             this->add("Qty", "Qty", dcData, "0");
             this->add("Amount", "Amount", dcData, "0.00");
         },
         {"Region", "Qty", "Amount", "Qty", "Amount"},
         {{"N", "2", "11.75", "", "4.00"}, {"S", "1", "3.00", "5", "2.00"}},
         {{"", "2019", "2020"}},
         {{"1344<", "1497.6<", "1497.6<"}}},
        {"a new outer heading starts a new cell even when the inner one repeats",
         [this] {
             this->add("Product", "Product", dcRow);
             this->add("Region", "Region", dcColumn);
             this->add("City", "City", dcColumn);
             this->add("Yr", "Year", dcColumn);
             this->add("Qty", "Qty", dcData, "0");
         },
         {"Product", "2019", "2020", "2019", "2019", "2020"},
         {{"Apples", "", "", "2", "", "5"}, {"Pears", "", "", "", "1", ""}},
         {{"", "N", "S"}, {"", "Leeds", "York", "York"}},
         {{"1344<", "2246.4<", "1497.6<"}, {"1344<", "1497.6<", "748.8<", "1497.6<"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        printCube->Fields().DeleteAll();
        c.arrange();
        printCube->RefreshData();
        const KGUI_PrintTable t = modPrint::CubeCrossTabTable(*printCube);
        EXPECT_EQ(t.header, c.header);
        EXPECT_EQ(t.rows, c.rows);
        for (const QStringList& row : t.rows)
            EXPECT_EQ(row.size(), t.columns.size());
        ASSERT_EQ(t.bands.size(), c.bands.size());
        for (int b = 0; b < t.bands.size(); ++b) {
            EXPECT_EQ(t.bands[b].texts, c.bands[b]);
            EXPECT_EQ(widths(t.bands[b].cells), c.bandWidths[b]);
            // Each cell spans its columns: the first the one row field's, together every column.
            ASSERT_EQ(t.bands[b].spans.size(), t.bands[b].cells.size());
            EXPECT_EQ(t.bands[b].spans.first(), 1);
            EXPECT_EQ(std::accumulate(t.bands[b].spans.begin(), t.bands[b].spans.end(), 0), t.columns.size());
        }
        // Printed: each band a table of its own above the main table.
        const auto rows = printedRows(printed());
        ASSERT_EQ(rows.size(), c.bands.size() + 1 + c.rows.size());
        for (int b = 0; b < c.bands.size(); ++b)
            EXPECT_EQ(rows[b].cells, c.bands[b]);
        EXPECT_TRUE(rows[c.bands.size()].header);
        EXPECT_EQ(rows[c.bands.size()].cells, c.header);
    }
}

TEST_F(PivotPrintTest, ThePrintHeadingTakesTheTitlesPlaceAndAPageRenders)
{
    add("Region", "Region", dcRow);
    add("Yr", "Year", dcColumn);
    add("Product", "Product", dcColumn);
    add("Qty", "Qty", dcData, "0");
    printCube->setPrintHeading(QStringLiteral("Clientbook Ltd\r\nSales by year\r               Printed 14/12/2026"));
    const PrintDocument& doc = printed();
    ASSERT_EQ(doc.PageCount(), 1);
    const QString text = doc.PageText(1);
    EXPECT_TRUE(text.contains(QLatin1String("Sales by year"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Page 1 of 1"))) << text.toStdString();
    const QImage page = doc.PageImage(1, 96);
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            if (qGray(page.pixel(x, y)) < 128)
                ++dark;
    EXPECT_GT(dark, 200);
    const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES");
    if (!folder.isEmpty())
        page.save(folder + QStringLiteral("/pivot-print-page.png"));
}

}  // namespace
