// Cell selection, drill-down and the description from the cube's filters, driven through the fake
// cube's gestures over the fixture database: the selection's filter items and its widening to whole
// groups, two customers of one name, day 0 as a date, the drill-down menu and its enquiry, and the
// filter pass (hidden items, page fields, one pass at a time).
#include "pivotresults/PivotResultsFixture.h"
#include "support/QStringPrinter.h"
#include "datalib/expr/OP_Constant.h"

namespace {

using pivotresults::PivotResultsFixture;

class PivotSelectTest : public PivotResultsFixture {
protected:
    // The rows as their headings, "/"-joined, one entry per row.
    QStringList rowHeadings()
    {
        QStringList rows;
        for (int r = 0; r < cube->RowCount(); r = cube->GetNextRow(r)) {
            QStringList heads;
            for (int level = 1; level <= cube->RowHeadingLevels(); ++level)
                heads << cube->RowHeading(level, r);
            rows << heads.join(QLatin1Char('/'));
        }
        return rows;
    }
    int rowOf(const QString& headings) { return int(rowHeadings().indexOf(headings)); }
    QString selectedRows() { return QStringLiteral("%1-%2").arg(cube->SelStartRow()).arg(cube->SelEndRow()); }
};

TEST_F(PivotSelectTest, SelectionsBecomeFilterItemsAndWidenToWholeGroups)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product, Customer)"), 0);
    ASSERT_EQ(rowHeadings(), (QStringList{"North/Apples/Smith", "North/Apples/Jones", "North/Pears/Smith", "North/Pears/Jones",
                                          "North/Plums/Brown", "South/Apples/Smith"}));
    const struct {
        const char* what;
        int from, to;
        const char* selection;
        const char* rows;
    } cases[] = {
        // North, Apples down to North, Pears: a fixed region and a list of products.
        {"North Apples to Pears", 0, 3, "Region=\"N\", Product=(\"Apples\", \"Pears\")", "0-3"},
        // Inside the same two groups: widened to both groups.
        {"widening", 1, 2, "Region=\"N\", Product=(\"Apples\", \"Pears\")", "0-3"},
        // One row: one fixed item per level.
        {"one row", 1, 1, "Region=\"N\", Product=\"Apples\", Customer=3", "1-1"},
        // Rows that differ at the first level: no fixed item, a list of regions.
        {"regions", 0, 5, "Region=(\"N\", \"S\")", "0-5"},
        // The second "Smith" is customer 2, not the first one's key.
        {"two customers of one name", 5, 5, "Region=\"S\", Product=\"Apples\", Customer=2", "5-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cube->clickCell(0, c.from);
        if (c.to != c.from)
            cube->shiftClickCell(0, c.to);
        EXPECT_EQ(selection(), QString::fromLatin1(c.selection));
        EXPECT_EQ(selectedRows(), QString::fromLatin1(c.rows));
    }
}

TEST_F(PivotSelectTest, ShiftClickWidensDownwardsAndHeadingClicksSelect)
{
    ASSERT_EQ(show("get (Qty, Stock) @() by (Region, Product)"), 0);
    ASSERT_EQ(rowHeadings(), (QStringList{"North/Apples", "North/Pears", "North/Plums", "South/Apples"}));
    cube->clickCell(1, 0);
    cube->shiftClickCell(1, 2);
    EXPECT_EQ(selectedRows(), "0-2");
    EXPECT_EQ(selection(), "Region=\"N\", Product=(\"Apples\", \"Pears\", \"Plums\")");
    // A row heading selects the row across every column.
    cube->clickRowHeading(2, 3);
    EXPECT_EQ(cube->SelStartCol(), 0);
    EXPECT_EQ(cube->SelEndCol(), cube->ColCount() - 1);
    EXPECT_EQ(selection(), "Region=\"S\", Product=\"Apples\"");
    // A click in the column headings changes nothing.
    cube->click(cube->colHeadingHit(1, 0));
    EXPECT_EQ(selection(), "Region=\"S\", Product=\"Apples\"");
}

TEST_F(PivotSelectTest, DayZeroIsADateNotABlank)
{
    ASSERT_EQ(show("get (Qty) @() by (Sold)"), 0);
    ASSERT_EQ(rowHeadings(), (QStringList{"", "01/01/1980", "02/01/1980"}));
    cube->clickCell(0, 1);
    EXPECT_EQ(selection(), "Sold=01/01/1980");
    const auto item = std::dynamic_pointer_cast<OP_Constant>(handler->selected()->item(1)->Arguments()->item(2));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->Value().isDate());
    EXPECT_EQ(item->Value().toDouble(), 29221.0);
    cube->clickCell(0, 0);
    EXPECT_EQ(selection(), "");
    cube->shiftClickCell(0, 2);
    EXPECT_EQ(selection(), "Sold=(01/01/1980, 02/01/1980)");
}

TEST_F(PivotSelectTest, TwoCustomersOfOneNameKeepTheirKeysInColumnsAndDrillDowns)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Customer)"), 0);
    cube->dragField(QStringLiteral("Customer"), dcColumn);
    QStringList headings;
    for (int c = 0; c < cube->ColCount(); c = cube->GetNextCol(c))
        headings << cube->ColHeading(1, c);
    ASSERT_EQ(headings.mid(0, 4), (QStringList{"Smith", "Smith", "Jones", "Brown"}));
    EXPECT_EQ(handler->GetColExpr(0)->toString(), "Qty @Customer=1");
    EXPECT_EQ(handler->GetColExpr(1)->toString(), "Qty @Customer=2");

    cube->dragField(QStringLiteral("Customer"), dcRow);
    ASSERT_EQ(show("get (Qty) @() by (Customer)"), 0);
    ASSERT_EQ(rowHeadings(), (QStringList{"Smith", "Smith", "Jones", "Brown"}));
    cube->clickCell(0, 1);
    EXPECT_EQ(selection(), "Customer=2");
    EXPECT_EQ(handler->BuildDrillDownDescript(QStringLiteral("Product"))->toString(), "get (Qty) @(Customer=2) by (Product)");
}

TEST_F(PivotSelectTest, ASubtotalRowStandsForItsGroupInTheDrillDown)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    cube->RowFields().Item(1).setTotals(dcTotalsOn);
    const int total = rowOf(QStringLiteral("North/Total"));
    ASSERT_GE(total, 0) << rowHeadings().join(QLatin1Char(';')).toStdString();
    cube->clickCell(0, total);
    // The total's level adds no item: the selection is the region North.
    EXPECT_EQ(selection(), "Region=\"N\"");
    EXPECT_EQ(handler->BuildDrillDownDescript(QStringLiteral("City"))->toString(), "get (Qty) @(Region=\"N\") by (Product, City)");
    // The menu offers the fields not fixed by the selection; a choice opens the drill-down read-only.
    choose = QStringLiteral("City");
    cube->rightClickCell(0, total);
    EXPECT_EQ(menus, QStringList{"City=City, Customer=Customer, Product=Product, Sold=Sold"});
    EXPECT_EQ(road->loaded, QStringList{"get (Qty) @(Region=\"N\") by (Product, City) read-only [] []"});
    EXPECT_EQ(beeps, 0);
}

TEST_F(PivotSelectTest, FixedAndParentFieldsAreLeftOutOfTheMenu)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product, Customer)"), 0);
    // The customer's parents are the fields of its table.
    auto parents = QX_LibGlobals::QX_Parents()->item(QStringLiteral("Customer"));
    if (!parents)
        parents = QX_LibGlobals::QX_Parents()->AddNew(QStringLiteral("Customer"));
    if (!parents->item(QStringLiteral("City")))
        parents->Add(QX_LibGlobals::QX_Fields()->item(QStringLiteral("City")), QStringLiteral("City"));
    cube->clickCell(0, 0);
    ASSERT_EQ(selection(), "Region=\"N\", Product=\"Apples\", Customer=1");
    cube->rightClickCell(0, 0);
    EXPECT_EQ(menus, QStringList{"Sold=Sold"});
    // Nothing left to offer: a beep and no menu.
    lists->fields = QStringList{"Region", "City", "Customer", "Product"};
    cube->rightClickCell(0, 0);
    EXPECT_EQ(menus.size(), 1);
    EXPECT_EQ(beeps, 1);
    // Without the enquiry menu the drill-down is not offered at all.
    enquiryMenu = false;
    cube->rightClickCell(0, 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(menus.size(), 1);
}

TEST_F(PivotSelectTest, HiddenItemsFoldIntoTheDescription)
{
    int changes = 0;
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    handler->ViewChanged.connect([&] { ++changes; });
    const OP_DescriptionPtr before = handler->descript();
    cube->hideItems(QStringLiteral("Product"), {QStringLiteral("Pears")});
    EXPECT_EQ(descript(), "get (Qty) @(Product=(\"Apples\", \"Plums\")) by (Region, Product)");
    EXPECT_GE(changes, 1);
    cube->hideItems(QStringLiteral("Product"), {QStringLiteral("Pears")}, false);
    EXPECT_EQ(descript(), before->toString());

    // Hiding only the blank item filters nothing.
    ASSERT_EQ(show("get (Qty) @() by (Sold)"), 0);
    const QString sold = QStringLiteral("DateDiff('d',#01-Jan-1980#,Sold)");
    cube->hideItems(sold, {QString()});
    EXPECT_EQ(descript(), "get (Qty) @() by (Sold)");
    // With the blank hidden as well as day 0, day 1 alone remains, as a date.
    cube->hideItems(sold, {QStringLiteral("0")});
    EXPECT_EQ(descript(), "get (Qty) @(Sold=02/01/1980) by (Sold)");
    // Day 0 alone hidden: the blank rows stay in the filter beside day 1.
    cube->hideItems(sold, {QString()}, false);
    EXPECT_EQ(descript(), "get (Qty) @(Sold=(Blank, 02/01/1980)) by (Sold)");
}

TEST_F(PivotSelectTest, PageFieldsFoldIntoTheDescriptionAndNoTotalsFieldsReturnToTheRows)
{
    ASSERT_EQ(show("get (Stock) @() by (Region, Sold)"), 0);
    const QString sold = QStringLiteral("DateDiff('d',#01-Jan-1980#,Sold)");
    // A page field leaves the grouping.
    cube->dragField(QStringLiteral("Region"), dcPage);
    EXPECT_EQ(descript(), "get (Stock) @() by (Sold)");
    // Stock has no totals by Sold: Sold cannot stand in the pages for several days.
    cube->dragField(sold, dcPage);
    EXPECT_EQ(area(dcRow), QStringList{sold});
    EXPECT_EQ(descript(), "get (Stock) @() by (Sold)");
}

TEST_F(PivotSelectTest, OneFilterPassAtATime)
{
    ASSERT_EQ(show("get (Stock) @() by (Region, Sold)"), 0);
    cube->hideItems(QStringLiteral("Region"), {QStringLiteral("S")});
    const OP_DescriptionPtr settled = handler->descript();
    ASSERT_EQ(settled->toString(), "get (Stock) @(Region=\"N\") by (Region, Sold)");
    // The pass yields after moving the page field back; a notification then asks for another pass.
    QVector<const OP_Description*> seen;
    onYield = [&] {
        handler->FilterInGrid();
        seen << handler->descript().get();
    };
    cube->dragField(QStringLiteral("DateDiff('d',#01-Jan-1980#,Sold)"), dcPage);
    onYield = nullptr;
    ASSERT_FALSE(seen.isEmpty());
    // The nested call did nothing: the description was the settled one until the pass ended.
    EXPECT_EQ(seen.first(), settled.get());
    EXPECT_EQ(descript(), "get (Stock) @(Region=\"N\") by (Region, Sold)");
}

}  // namespace
