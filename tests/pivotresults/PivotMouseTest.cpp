// The pivot handler's reactions to the mouse on the fake cube: which pop-up menu a right click opens
// (settings on a column heading, the row-field menu on a row field's heading with its items shown as
// the field allows, the drill-down menu elsewhere), one menu per click, left clicks and Shift-clicks
// on rows, the totals switch on a field heading, totals switched off after a layout change puts a
// field over a variable without totals, and widths kept across the grid's recomputation.
#include "pivotresults/PivotGraphFixture.h"
#include "support/QStringPrinter.h"

namespace {

using pivotresults::PivotGraphFixture;

class PivotMouseTest : public PivotGraphFixture {
protected:
    void SetUp() override
    {
        PivotGraphFixture::SetUp();
        handler->setMenuPopper([this](const KGUI_PivotGraph::PopupMenu& menu) {
            popped << menu.name;
            last = menu;
        });
    }
    DCubeField& field(const QString& name) { return cube->Fields().Item(name); }
    // The items the last menu showed, of those it set; greyed ones marked "(greyed)".
    QStringList shownItems() const
    {
        QStringList out;
        for (const char* item : {"Menu_Show_Totals", "Menu_Hide_Totals", "Menu_Show_Codes", "Menu_Show_Names"})
            if (last.visible.value(QString::fromLatin1(item)))
                out << QString::fromLatin1(item) + (last.enabled.value(QString::fromLatin1(item), true) ? "" : " (greyed)");
        return out;
    }

    QStringList popped;
    KGUI_PivotGraph::PopupMenu last;
};

TEST_F(PivotMouseTest, ARightClickOnTheColumnHeadingsOpensTheSettingsOfThatColumn)
{
    ASSERT_EQ(show("get (Qty, Price) @() by (Region, Product)"), 0);
    handler->BlankZeroes = true;
    cube->rightClickColHeading(1, 1);
    EXPECT_EQ(popped, QStringList{"Menu_Settings"});
    EXPECT_TRUE(last.checked.value(QStringLiteral("Menu_Blank_Zeroes")));
    EXPECT_TRUE(menus.isEmpty());
    // The clicked column from top to bottom.
    EXPECT_EQ(cube->SelStartCol(), 1);
    EXPECT_EQ(cube->SelEndCol(), 1);
    EXPECT_EQ(cube->SelStartRow(), 0);
    EXPECT_EQ(cube->SelEndRow(), cube->RowCount() - 1);
    // One click, one menu: a further right-button notification of the same click opens nothing.
    cube->MouseUp.raise(dcRightButton, 0);
    EXPECT_EQ(popped.size(), 1);
    EXPECT_TRUE(menus.isEmpty());
    // Its items then act on that column's data field.
    ASSERT_TRUE(handler->Execute(QStringLiteral("Menu_Share_By_Rows"), QString()));
    EXPECT_EQ(field("Price").DisplayMode(), dcDisplayShareOfRow);
    EXPECT_EQ(field("Qty").DisplayMode(), dcDisplayNormal);
}

TEST_F(PivotMouseTest, WithoutRowFieldsAColumnHeadingOpensTheDrillDownMenu)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    cube->dragField(QStringLiteral("Region"), dcColumn);
    cube->dragField(QStringLiteral("Product"), dcColumn);
    ASSERT_EQ(cube->RowFields().Count(), 0);
    cube->rightClickColHeading(1, 0);
    EXPECT_TRUE(popped.isEmpty());
    EXPECT_EQ(menus.size(), 1);
}

TEST_F(PivotMouseTest, TheRowFieldMenuShowsWhatTheFieldAllows)
{
    const struct {
        const char* what;
        const char* enquiry;
        const char* field;
        QStringList shown;
    } cases[] = {
        // Region is coded; City and the date are not; Sold forbids totals (Stock has none by Sold).
        {"coded field without totals", "get (Qty) @() by (Region, City)", "Region", {"Menu_Show_Totals", "Menu_Show_Codes"}},
        {"field without a code table", "get (Qty) @() by (Region, City)", "City", {"Menu_Show_Totals"}},
        // Forbidden totals are offered greyed: the menu never opens empty.
        {"forbidden totals", "get (Stock) @() by (Region, Sold)", "DateDiff('d',#01-Jan-1980#,Sold)", {"Menu_Show_Totals (greyed)"}},
        {"above a field with forbidden totals", "get (Stock) @() by (Region, Sold)", "Region",
         {"Menu_Show_Totals (greyed)", "Menu_Show_Codes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        popped.clear();
        ASSERT_EQ(show(QString::fromLatin1(c.enquiry)), 0);
        cube->rightClickFieldHeading(QString::fromLatin1(c.field));
        ASSERT_EQ(popped, QStringList{"Menu_RowFields"});
        EXPECT_EQ(shownItems(), c.shown);
        EXPECT_EQ(handler->LastRightClickedField(), QString::fromLatin1(c.field));
        EXPECT_EQ(handler->LastRightClickedArea(), dcAreaRowHeadings);
    }
    // A field showing totals offers to hide them; one showing codes offers its names.
    ASSERT_EQ(show("get (Qty) @() by (Region, City)"), 0);
    field("Region").setTotals(dcTotalsOn);
    cube->rightClickFieldHeading(QStringLiteral("Region"));
    ASSERT_TRUE(handler->Execute(QStringLiteral("Menu_Show_Codes"), QString()));
    cube->rightClickFieldHeading(QStringLiteral("Region"));
    EXPECT_EQ(shownItems(), (QStringList{"Menu_Hide_Totals", "Menu_Show_Names"}));
    // A menu closed without a choice changes nothing.
    EXPECT_EQ(field("Region").Totals(), dcTotalsOn);
    EXPECT_TRUE(handler->ShowsCodes(QStringLiteral("Region")));
}

TEST_F(PivotMouseTest, ARightClickOnACellOpensTheDrillDownMenu)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    cube->rightClickCell(0, 0);
    EXPECT_TRUE(popped.isEmpty());
    EXPECT_EQ(menus.size(), 1);
}

TEST_F(PivotMouseTest, LeftClicksSelectRows)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    cube->clickCell(0, 0);
    cube->shiftClickCell(0, 2);
    EXPECT_EQ(cube->SelStartRow(), 0);
    EXPECT_EQ(cube->SelEndRow(), 2);
    EXPECT_EQ(selection(), "Region=\"N\", Product=(\"Apples\", \"Pears\", \"Plums\")");
    // A click in the column headings changes nothing.
    cube->click(cube->colHeadingHit(1, 0));
    EXPECT_EQ(cube->SelEndRow(), 2);
    EXPECT_EQ(selection(), "Region=\"N\", Product=(\"Apples\", \"Pears\", \"Plums\")");
    // A row heading selects its row across every column.
    cube->clickRowHeading(2, 3);
    EXPECT_EQ(cube->SelStartCol(), 0);
    EXPECT_EQ(cube->SelEndCol(), cube->ColCount() - 1);
    EXPECT_EQ(selection(), "Region=\"S\", Product=\"Apples\"");
}

TEST_F(PivotMouseTest, ADoubleClickOnAFieldHeadingSwitchesItsTotals)
{
    ASSERT_EQ(show("get (Stock) @() by (Region, Sold, Product)"), 0);
    cube->setColWidth(0, 3000);
    const QString sold = QStringLiteral("DateDiff('d',#01-Jan-1980#,Sold)");
    const struct {
        const char* field;
        int totals;
    } cases[] = {{"Product", dcTotalsOn}, {"Product", dcTotalsNone}, {"DateDiff('d',#01-Jan-1980#,Sold)", dcTotalsNone}, {"Region", dcTotalsNone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        cube->doubleClickFieldHeading(QString::fromLatin1(c.field));
        EXPECT_EQ(field(QString::fromLatin1(c.field)).Totals(), c.totals);
        // The grid was computed again; the widths came back.
        EXPECT_EQ(cube->ColWidth(0), 3000);
    }
    // A field shown with totals is switched off even where they are not allowed.
    field(sold).setTotals(dcTotalsOn);
    cube->doubleClickFieldHeading(sold);
    EXPECT_EQ(field(sold).Totals(), dcTotalsNone);
    // The public switch reads the mouse the same way.
    cube->hover(cube->fieldHeadingHit(QStringLiteral("Product")));
    handler->ToggleTotals();
    EXPECT_EQ(field(QStringLiteral("Product")).Totals(), dcTotalsOn);
    cube->hover(cube->cellHit(0, 0));
    handler->ToggleTotals();
    EXPECT_EQ(field(QStringLiteral("Product")).Totals(), dcTotalsOn);
}

TEST_F(PivotMouseTest, AFieldDraggedOverAVariableWithoutTotalsLosesItsTotals)
{
    ASSERT_EQ(show("get (Stock) @() by (Region, Sold, Product)"), 0);
    const QString sold = QStringLiteral("DateDiff('d',#01-Jan-1980#,Sold)");
    cube->dragField(sold, dcColumn);
    field(QStringLiteral("Region")).setTotals(dcTotalsOn);
    field(QStringLiteral("Product")).setTotals(dcTotalsOn);
    // Region goes to the columns, outside the date: its totals would add up days.
    cube->dragField(QStringLiteral("Region"), dcColumn, 0);
    EXPECT_EQ(field(QStringLiteral("Region")).Totals(), dcTotalsNone);
    EXPECT_EQ(field(QStringLiteral("Product")).Totals(), dcTotalsOn);
    // The description follows the layout.
    EXPECT_EQ(descript(), "get (Stock) @() by (Region, Sold, Product)");
}

}  // namespace
