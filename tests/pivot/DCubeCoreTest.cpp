// The pivot engine on a small sales file: nesting, totals and their headings, aggregates, per-level
// aggregates, calculated fields, shares, ranking, item filters, Null and numeric items, and reading
// columns whose names the database gives its own way.
#include "pivot/PivotFixture.h"
#include "support/QStringPrinter.h"
#include <cmath>

using pivottest::PivotFixture;
using pivottest::RatioFormula;

namespace {

class DCubeCoreTest : public PivotFixture {};

TEST_F(DCubeCoreTest, RowsNestInItemOrderAndTextsGroupWithoutCase)
{
    row("Region");
    row("Product");
    data("Qty").setCaption(QStringLiteral("Quantity"));
    // In each line the row headings are joined by "/", the values follow after "|", and "-" marks
    // an empty cell. "South/|4" is a row whose product is Null, while "South/Total|3" is a product
    // that is really named Total.
    EXPECT_EQ(shown(), QStringList({"|Quantity", "East/Pears|-", "North/Apples|12", "North/Pears|5", "South/|4",
                                    "South/Apples|7", "South/Total|3", "West/Apples|3"}));
    // Eight source rows make seven lines, because the two North/Apples rows are added up to 12.
    EXPECT_EQ(cube->SourceRowCount(), 8);
    EXPECT_EQ(cube->RowFields().Item(QStringLiteral("region")).ItemCount(), 4) << "north is North";
}

TEST_F(DCubeCoreTest, TotalsOfEachLevel)
{
    // A field's totals close each group of the field above it; the first field's is the grand total.
    struct Case {
        // Totals on Region add the closing line, 12 + 5 + 4 + 7 + 3 + 3 = 34. Totals on Product
        // add one line to each region instead, such as 4 + 7 + 3 = 14 for South, right after the
        // product named Total.
        int regionTotals, productTotals;
        QStringList rows;
    } cases[] = {
        {0, 0, {"East/Pears|-", "North/Apples|12", "North/Pears|5", "South/|4", "South/Apples|7", "South/Total|3", "West/Apples|3"}},
        {4, 0, {"East/Pears|-", "North/Apples|12", "North/Pears|5", "South/|4", "South/Apples|7", "South/Total|3", "West/Apples|3", "Total/|34"}},
        {0, 4, {"East/Pears|-", "East/Total|-", "North/Apples|12", "North/Pears|5", "North/Total|17", "South/|4", "South/Apples|7",
                "South/Total|3", "South/Total|14", "West/Apples|3", "West/Total|3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.join(QLatin1Char(' ')).toStdString());
        // The cube is reused for all cases, so the fields of the previous one must go before new
        // ones are added.
        cube->Fields().DeleteAll();
        row("Region").setTotals(c.regionTotals);
        row("Product").setTotals(c.productTotals);
        data("Qty");
        QStringList lines = shown();
        lines.removeFirst();
        EXPECT_EQ(lines, c.rows);
    }
}

TEST_F(DCubeCoreTest, TotalsAreKnownByFlagsNotByText)
{
    row("Region").setTotals(dcTotalsOn);
    row("Product").setTotals(dcTotalsOn);
    data("Qty");
    cube->RefreshData();
    // South/Total (the product) is row 7, the South subtotal row 8, the grand total the last.
    ASSERT_EQ(cube->RowHeading(2, 7), "Total");
    // The heading reads "Total", yet this is an ordinary item at full depth 2. Code that
    // recognised totals by their text would take it for a subtotal.
    EXPECT_FALSE(cube->IsTotalRow(7));
    EXPECT_EQ(cube->GetRowDepth(7), 2);
    EXPECT_EQ(cube->RowItemValue(2, 7), rt::Variant("Total"));
    EXPECT_TRUE(cube->IsTotalRow(8));
    EXPECT_EQ(cube->RowHeading(1, 8), "South");
    EXPECT_EQ(cube->RowHeading(2, 8), "Total");
    EXPECT_EQ(cube->GetRowDepth(8), 1) << "a subtotal holds its group's level only";
    // A total has no item, so its value is Empty. That differs from Null, which is the value of a
    // real item without a name.
    EXPECT_TRUE(cube->RowItemValue(2, 8).isEmpty());
    const int last = cube->RowCount() - 1;
    EXPECT_TRUE(cube->IsTotalRow(last));
    EXPECT_EQ(cube->RowHeading(1, last), "Total");
    EXPECT_EQ(cube->RowHeading(2, last), "");
    // The depth counts the levels a row still belongs to: 2 for a plain row, 1 for a subtotal, 0
    // for the grand total.
    EXPECT_EQ(cube->GetRowDepth(last), 0);
}

TEST_F(DCubeCoreTest, HeadingsOfTotalColumns)
{
    row("Region");
    col("Product").setTotals(dcTotalsOn);
    data("Qty");
    EXPECT_EQ(shown(), QStringList({"| Apples Pears Total Total", "|Qty Qty Qty Qty Qty", "East|- - - - -", "North|- 12 5 - 17",
                                    "South|4 7 - 3 14", "West|- 3 - - 3"}));
    // One heading line for Product and one for the data field's caption.
    EXPECT_EQ(cube->ColHeadingLevels(), 2);
    EXPECT_FALSE(cube->IsTotalCol(3)) << "the product named Total";
    EXPECT_EQ(cube->GetColDepth(3), 1);
    EXPECT_TRUE(cube->IsTotalCol(4));
    EXPECT_EQ(cube->GetColDepth(4), 0);
    // Column 0 belongs to the Null product and answers Null, whereas the total column 4 answers
    // Empty, though column 0 has a blank heading.
    EXPECT_EQ(cube->ColItemValue(1, 0), rt::Variant::null());
    EXPECT_EQ(cube->ColItemValue(1, 1), rt::Variant("Apples"));
    EXPECT_TRUE(cube->ColItemValue(1, 4).isEmpty());
    // Past the last column or row the answer is the count itself, which a loop can use as its end.
    EXPECT_EQ(cube->GetNextCol(4), cube->ColCount());
    EXPECT_EQ(cube->GetNextRow(3), cube->RowCount());
}

TEST_F(DCubeCoreTest, AggregatesOverTheSourceRows)
{
    // Qty is selected twice under different names so that it can be summed and averaged side by
    // side. The constant 0 gives the count a column that is filled in every row.
    cube->setDCRecordSource(QStringLiteral("SELECT Region, Qty, Qty AS QtyAvg, 0 FROM Sales"));
    row("Region").setTotals(dcTotalsOn);
    data("Qty", dcSum);
    data("QtyAvg", dcAverage).setNumberFormat(QStringLiteral("0.00"));
    data("0", dcCount);
    // East counts 1 although its quantity is Null. The average in the total is 34 / 7 = 4.86, over
    // the seven rows that have a quantity; averaging the three regional averages would give 4.45.
    EXPECT_EQ(shown(), QStringList({"|Qty QtyAvg 0", "East|- - 1", "North|17 5.67 3", "South|14 4.67 3", "West|3 3.00 1",
                                    "Total|34 4.86 8"}))
        << "the average of a total is over its source rows, count 3 counts rows";
}

TEST_F(DCubeCoreTest, PerLevelAggregatesOnTotals)
{
    struct Case {
        // A value of -1 means that no level aggregate is set. Region's setting governs the grand
        // total and Product's the subtotals: averages give 34 / 7 = 4.857 and 14 / 3 = 4.667.
        int regionLevel, productLevel;
        QString southTotal, grandTotal;
    } cases[] = {
        {-1, -1, "14.000", "34.000"},
        {dcLevelAverage, -1, "14.000", "4.857"},
        {dcLevelSum, dcLevelAverage, "4.667", "34.000"},
        {dcLevelEmpty, dcLevelEmpty, "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grandTotal.toStdString());
        cube->Fields().DeleteAll();
        // These references are used after more fields have been added, so adding a field must not
        // move the existing ones.
        DCubeField& region = row("Region");
        DCubeField& product = row("Product");
        region.setTotals(dcTotalsOn);
        product.setTotals(dcTotalsOn);
        if (c.regionLevel >= 0)
            region.setLevelAggregate(QStringLiteral("Qty"), c.regionLevel);
        // The data field is named in another case and before it has been added, so the setting has
        // to be kept by name and matched without case.
        if (c.productLevel >= 0)
            product.setLevelAggregate(QStringLiteral("QTY"), c.productLevel);
        data("Qty").setNumberFormat(QStringLiteral("0.000"));
        cube->RefreshData();
        // Row 8 is the South subtotal, row 2 further down is North/Apples.
        EXPECT_EQ(cube->CellText(0, 8).isEmpty() ? QStringLiteral("-") : cube->CellText(0, 8), c.southTotal);
        const int last = cube->RowCount() - 1;
        EXPECT_EQ(cube->CellText(0, last).isEmpty() ? QStringLiteral("-") : cube->CellText(0, last), c.grandTotal);
        EXPECT_EQ(cube->CellText(0, 2), "12.000") << "plain rows keep the field's own aggregate";
    }
}

TEST_F(DCubeCoreTest, CalculatedFieldTotalsAndDivisionByZero)
{
    // North 17/8, South 14/4; East has no quantity and West a zero price: both empty, never inf or NaN.
    struct Case {
        int totals;
        // Summing the cells gives 2.125 + 3.5 = 5.625, and their average is 2.8125 since the two
        // empty cells do not count. With dcTotalsOn the formula is applied to the totals of its
        // operands, 34 / 17 = 2.
        QString total;
    } cases[] = {{dcTotalsSumOfCells, "5.625"}, {dcTotalsAverageOfCells, "2.8125"}, {dcTotalsOn, "2"}, {dcTotalsNone, "-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totals);
        cube->Fields().DeleteAll();
        row("Region").setTotals(dcTotalsOn);
        // Both operands are hidden, which removes their columns from the result but leaves them
        // available to the formula.
        data("Qty").setVisible(false);
        data("Price").setVisible(false);
        DCubeField& ratio = cube->Fields().Add(QStringLiteral("Ratio"), QStringLiteral("Ratio"), dcData);
        ratio.setCalculated(true, std::make_shared<RatioFormula>(QStringLiteral("Qty"), QStringLiteral("Price")));
        ratio.setTotals(c.totals);
        EXPECT_EQ(shown(), QStringList({"|Ratio", "East|-", "North|2.125", "South|3.5", "West|-", "Total|" + c.total}));
        // The raw number is checked as well as the text, because an empty cell must not carry inf
        // or NaN underneath.
        for (int r = 0; r < cube->RowCount(); ++r)
            EXPECT_TRUE(std::isfinite(cube->DataValue(0, r)));
        EXPECT_TRUE(cube->IsCellEmpty(0, 3));
    }
}

TEST_F(DCubeCoreTest, SharesOfColumnAndRow)
{
    row("Region").setTotals(dcTotalsOn);
    col("Product");
    DCubeField& qty = data("Qty");
    qty.setNumberFormat(QStringLiteral("0.0%"));
    qty.setDisplayMode(dcDisplayShareOfRow);
    // Each value is divided by its own row's total: North's apples are 12 / 17 = 70.6%, and in the
    // total row 22 / 34 = 64.7%.
    EXPECT_EQ(shown(), QStringList({"| Apples Pears Total", "|Qty Qty Qty Qty", "East|- - - -", "North|- 70.6% 29.4% -",
                                    "South|28.6% 50.0% - 21.4%", "West|- 100.0% - -", "Total|11.8% 64.7% 14.7% 8.8%"}));
    qty.setDisplayMode(dcDisplayShareOfColumn);
    // With Product moved to the page area there is one data column left, and North becomes 17 / 34
    // = 50.0%. No RefreshData is called in between.
    cube->Fields().Item(QStringLiteral("Product")).setOrientation(dcPage);
    EXPECT_EQ(cube->shownTexts(), QStringList({"|Qty", "East|-", "North|50.0%", "South|41.2%", "West|8.8%", "Total|100.0%"}));
}

TEST_F(DCubeCoreTest, ShareOfAZeroTotalIsEmpty)
{
    row("Region");
    col("Product");
    DCubeField& price = data("Price");
    price.setDisplayMode(dcDisplayShareOfRow);
    cube->RefreshData();
    // West sells apples at a zero price: its row total is 0.
    EXPECT_EQ(cube->RowHeading(1, 3), "West");
    // This includes the apples cell, which does have a price of 0: zero divided by a zero total
    // must come out empty, not as 0%.
    for (int c = 0; c < cube->ColCount(); ++c) {
        EXPECT_TRUE(cube->IsCellEmpty(c, 3));
        EXPECT_EQ(cube->CellText(c, 3), "");
    }
}

TEST_F(DCubeCoreTest, RankingWithinTheParentGroupByRowTotal)
{
    struct Case {
        int mode;
        QStringList rows;
    } cases[] = {
        {dcRankDescending, {"North/Apples|12", "North/Pears|5", "South/Apples|7", "South/|4", "South/Total|3", "West/Apples|3", "East/Pears|-"}},
        {dcRankAscending, {"West/Apples|3", "South/Total|3", "South/|4", "South/Apples|7", "North/Pears|5", "North/Apples|12", "East/Pears|-"}},
        {dcRankNone, {"East/Pears|-", "North/Apples|12", "North/Pears|5", "South/|4", "South/Apples|7", "South/Total|3", "West/Apples|3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        cube->Fields().DeleteAll();
        data("Price");
        data("Qty");
        for (const char* name : {"Region", "Product"}) {
            DCubeField& f = row(name);
            // Position 1 is Qty, because Price was added to the data area first.
            f.setRankingDataPos(1);
            f.setRankingMode(c.mode);
        }
        cube->RefreshData();
        QStringList lines;
        // The lines are put together by hand to show Qty alone; data column 1 is the ranked one.
        for (int r = 0; r < cube->RowCount(); ++r)
            lines << cube->RowHeading(1, r) + "/" + cube->RowHeading(2, r) + "|" +
                         (cube->IsCellEmpty(1, r) ? QStringLiteral("-") : cube->CellText(1, r));
        EXPECT_EQ(lines, c.rows);
    }
}

TEST_F(DCubeCoreTest, HiddenItemsAndPageFiltersLeaveTheirRowsOut)
{
    row("Region").setTotals(dcTotalsOn);
    row("Product");
    data("Qty");
    cube->RefreshData();
    // The item is matched without case. West disappears as a whole, since apples are all it sells,
    // and the total becomes 5 + 4 + 3 = 12.
    cube->hideItems(QStringLiteral("Product"), {QStringLiteral("apples")});
    EXPECT_EQ(cube->shownTexts(), QStringList({"|Qty", "East/Pears|-", "North/Pears|5", "South/|4", "South/Total|3", "Total/|12"}));

    // Index 1 is Apples, the Null product being item 0.
    cube->Fields().Item(QStringLiteral("Product")).setItemVisible(1, true);
    DCubeField& region = cube->Fields().Item(QStringLiteral("Region"));
    region.setOrientation(dcPage);
    // A page field shows no headings but still filters by its visible items. With North alone
    // left, the total is 12 + 5 = 17.
    for (int i = 0; i < region.ItemCount(); ++i)
        region.setItemVisible(i, region.Item(i).ValueText() == "North");
    cube->Fields().Item(QStringLiteral("Product")).setTotals(dcTotalsOn);
    EXPECT_EQ(cube->shownTexts(), QStringList({"|Qty", "Apples|12", "Pears|5", "Total|17"}));
}

TEST_F(DCubeCoreTest, NullItemsComeFirstAndNumbersSortAsNumbers)
{
    row("Lot");
    data("Qty");
    cube->RefreshData();
    DCubeField& lot = cube->Fields().Item(QStringLiteral("Lot"));
    QStringList items, captions;
    for (int i = 0; i < lot.ItemCount(); ++i) {
        items << lot.Item(i).ValueText();
        captions << lot.Item(i).Caption();
    }
    // Sorted as text the order would be 10, 100, 2, 9. The Null lot comes first and its text is
    // empty, while its value stays Null.
    EXPECT_EQ(items, QStringList({"", "2", "9", "10", "100"}));
    EXPECT_EQ(captions, items);
    EXPECT_TRUE(lot.Item(0).Value().isNull());
    EXPECT_EQ(lot.Item(3).Value(), rt::Variant(10));
    EXPECT_EQ(cube->RowHeading(1, 0), "");
    EXPECT_TRUE(cube->RowItemValue(1, 0).isNull());
    // A caption replaces the heading at once, without reading again. Item 2 is the lot 9, which is
    // also row 2 because Lot is the sole row field.
    lot.setItemCaption(2, QStringLiteral("Lot nine"));
    EXPECT_EQ(cube->RowHeading(1, 2), "Lot nine");
}

TEST_F(DCubeCoreTest, DayCountItemsFromAnExpressionColumn)
{
    // The database names an expression's column its own way: the field takes the column the record
    // source lists it in (rows, columns, pages, then data, by position).
    const QString days = QStringLiteral("DateDiff('d',#01-Jan-1980#,Sold)");
    // The expression is listed first to match the field order used for reading by position: the
    // row field, then the column field, then the data field.
    cube->setDCRecordSource(QStringLiteral("SELECT ") + days + QStringLiteral(", Region, Qty FROM Sales"));
    cube->Fields().Add(days, QStringLiteral("Sold"), dcRow);
    col("Region");
    data("Qty");
    cube->RefreshData();
    DCubeField& sold = cube->Fields().Item(days);
    const QDate base(1980, 1, 1);
    QStringList items;
    for (int i = 0; i < sold.ItemCount(); ++i)
        items << sold.Item(i).ValueText();
    // The expected counts are computed from the same base day, for instance 16075 for 5 January
    // 2024. The undated row yields Null, which sorts first.
    EXPECT_EQ(items, QStringList({"", QString::number(base.daysTo(QDate(2024, 1, 5))), QString::number(base.daysTo(QDate(2024, 2, 1))),
                                  QString::number(base.daysTo(QDate(2024, 3, 1)))}));
    EXPECT_EQ(cube->RowCount(), 4);
    EXPECT_EQ(cube->ColHeading(1, 2), "South");
    EXPECT_EQ(cube->CellText(2, 0), "4") << "the undated South row";
}

TEST_F(DCubeCoreTest, PositionsRenumberWithinTheirArea)
{
    row("Region");
    row("Product");
    DCubeField& lot = row("Lot");
    data("Qty");
    // Moving a field to the front pushes the others back by one, so the positions stay 0, 1, 2
    // without gaps.
    lot.setposition(0);
    auto names = [this] {
        QStringList n;
        for (int i = 0; i < cube->RowFields().Count(); ++i)
            n << cube->RowFields().Item(i).Name() + QString::number(cube->RowFields().Item(i).position());
        return n;
    };
    EXPECT_EQ(names(), QStringList({"Lot0", "Region1", "Product2"}));
    // A position beyond the end is brought back to the last one, here 2.
    cube->Fields().Item(QStringLiteral("region")).setposition(7);
    EXPECT_EQ(names(), QStringList({"Lot0", "Product1", "Region2"}));
    cube->Fields().Item(QStringLiteral("Product")).setOrientation(dcColumn);
    EXPECT_EQ(names(), QStringList({"Lot0", "Region1"}));
    EXPECT_EQ(cube->ColFields().Item(0).position(), 0);
    // An area's list finds just the fields that are in that area, and asking for another raises an
    // error.
    EXPECT_THROW(cube->RowFields().Item(QStringLiteral("Product")), rt::RuntimeError);
    cube->RowFields().DeleteAll();
    // Deleting through the row area removes Lot and Region from the cube itself, leaving Product
    // and Qty.
    EXPECT_EQ(cube->Fields().Count(), 2);
}

TEST_F(DCubeCoreTest, HiddenFieldsTakeNoPartAndWidthsAreKept)
{
    row("Region");
    row("Product").setVisible(false);
    data("Qty").setWidth(1500);
    data("Price").setVisible(false);
    // The hidden Product adds no heading level, so the quantities are added up per region as if
    // the field were not there.
    EXPECT_EQ(shown(), QStringList({"|Qty", "East|-", "North|17", "South|14", "West|3"}));
    EXPECT_EQ(cube->ColWidth(0), 1500);
    cube->setColWidth(0, 2000);
    EXPECT_EQ(cube->ColWidth(0), 2000);
}

TEST_F(DCubeCoreTest, AFieldAddedAfterReadingIsReadWithAutomaticRefresh)
{
    cube->setDCRecordSource(QStringLiteral("SELECT Region, Qty FROM Sales"));
    row("Region");
    data("Qty");
    cube->RefreshData();
    ASSERT_EQ(cube->RowCount(), 4);
    cube->setDCRecordSource(QStringLiteral("SELECT Region, Product, Qty FROM Sales"));
    row("Product");
    // The cube keeps the result of the last reading. Neither the new record source nor the added
    // field changes it by itself.
    EXPECT_EQ(cube->RowCount(), 4) << "without automatic refresh the new field has no column yet";
    EXPECT_EQ(cube->Fields().Item(QStringLiteral("Product")).ItemCount(), 0);
    cube->setAutoDataRefresh(true);
    cube->Fields().Item(QStringLiteral("Product")).setOrientation(dcColumn);
    // Lot is added while the record source does not list it yet; the source set on the next line
    // does.
    cube->Fields().Add(QStringLiteral("Lot"), QString(), dcPage);
    cube->setDCRecordSource(QStringLiteral("SELECT Region, Product, Qty, Lot FROM Sales"));
    EXPECT_EQ(cube->ColCount(), 4) << "read again: four products";
    EXPECT_EQ(cube->Fields().Item(QStringLiteral("Lot")).ItemCount(), 5);
}

TEST_F(DCubeCoreTest, AnOperandThatIsNotThereLeavesTheCellEmpty)
{
    row("Region");
    DCubeField& ratio = cube->Fields().Add(QStringLiteral("Ratio"), QStringLiteral("Ratio"), dcData);
    ratio.setCalculated(true, std::make_shared<RatioFormula>(QStringLiteral("Qty"), QStringLiteral("NoSuchField")));
    // A missing operand leaves the cells empty and raises nothing, and the rows still appear.
    EXPECT_EQ(shown(), QStringList({"|Ratio", "East|-", "North|-", "South|-", "West|-"}));
}

TEST_F(DCubeCoreTest, ReadingNeedsTheCallersDatabase)
{
    auto lone = FakeDCube::create();
    lone->setDCRecordSource(QStringLiteral("Sales"));
    // Without a database the reading fails with 91 before the record source matters.
    EXPECT_EQ(daotest::errorOf([&] { lone->RefreshData(); }), 91);
    lone->setDatabase(db);
    lone->setDCRecordSource(QStringLiteral("NoSuchTable"));
    EXPECT_NE(daotest::errorOf([&] { lone->RefreshData(); }), 0);
    // A failed reading leaves the cube without rows.
    EXPECT_EQ(lone->RowCount(), 0);
}

}  // namespace
