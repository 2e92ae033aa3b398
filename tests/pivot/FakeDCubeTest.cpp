// The hand on the pivot control: what each gesture sets in the mouse information and the selection,
// and which notifications it raises (one right click, one notification with the right button).
#include "pivot/PivotFixture.h"
#include "support/QStringPrinter.h"

using pivottest::PivotFixture;

namespace {

// Drives a FakeDCube through its gesture calls and compares three strings: the logged
// notifications, the mouse information and the selection. SetUp lays out a grid with Region in
// rows, Product in columns and two data fields, and computes it before any handler is connected,
// so each test starts with an empty log. Since the grid is computed only when it is read, the
// order of reads and event checks inside a test matters.
class FakeDCubeTest : public PivotFixture {
protected:
    void SetUp() override
    {
        PivotFixture::SetUp();
        row("Region").setTotals(dcTotalsOn);
        col("Product");
        data("Qty");
        data("Price");
        cube->RefreshData();
        conns.push_back(cube->MouseDown.connect([this](int b, int s) { events << QStringLiteral("MouseDown(%1,%2)").arg(b).arg(s); }));
        conns.push_back(cube->MouseUp.connect([this](int b, int s) { events << QStringLiteral("MouseUp(%1,%2)").arg(b).arg(s); }));
        conns.push_back(cube->DblClick.connect([this] { events << QStringLiteral("DblClick"); }));
        conns.push_back(cube->AfterLayout.connect([this] { events << QStringLiteral("AfterLayout"); }));
        conns.push_back(cube->BeforeRecalc.connect([this] { events << QStringLiteral("BeforeRecalc"); }));
        conns.push_back(cube->AfterRecalc.connect([this] { events << QStringLiteral("AfterRecalc"); }));
    }
    // Order is area, row, column, field, with -1 where the hit has no row or column and "-" where
    // it has no field.
    QString mouse()
    {
        DCubeField* f = cube->MouseField();
        return QStringLiteral("%1 %2 %3 %4").arg(cube->MouseArea()).arg(cube->MouseRow()).arg(cube->MouseCol()).arg(f ? f->Name() : "-");
    }
    // Reads column before row, the reverse of mouse(): "2,1-4,3" runs from column 2, row 1 to
    // column 4, row 3.
    QString selection()
    {
        return QStringLiteral("%1,%2-%3,%4").arg(cube->SelStartCol()).arg(cube->SelStartRow()).arg(cube->SelEndCol()).arg(cube->SelEndRow());
    }

    QStringList events;
    // Held as members because the handlers must stay connected after SetUp returns.
    std::vector<rt::ScopedConnection> conns;
};

TEST_F(FakeDCubeTest, MouseInformationPerArea)
{
    // cellHit takes column then row, so cellHit(3, 1) reads back as row 1, column 3. Qty and Price
    // alternate under each product, which makes odd columns Price.
    struct Case {
        const char* what;
        DCubeHit hit;
        QString expected;
    } cases[] = {
        {"data cell", cube->cellHit(3, 1), "1 1 3 Price"},
        {"row heading", cube->rowHeadingHit(1, 2), "3 2 -1 Region"},
        {"column heading", cube->colHeadingHit(1, 4), "2 -1 4 Product"},
        {"data caption", cube->colHeadingHit(2, 5), "2 -1 5 Price"},
        {"row field's heading", cube->fieldHeadingHit("region"), "3 -1 -1 Region"},
        {"column field's heading", cube->fieldHeadingHit("Product"), "2 -1 -1 Product"},
        {"data field's heading", cube->fieldHeadingHit("Qty"), "1 -1 -1 Qty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cube->hover(c.hit);
        EXPECT_EQ(mouse(), c.expected);
    }
    cube->dragField(QStringLiteral("Product"), dcPage);
    cube->hover(cube->fieldHeadingHit("Product"));
    EXPECT_EQ(mouse(), "4 -1 -1 Product");
}

TEST_F(FakeDCubeTest, ClicksSelectAndShiftClicksExtend)
{
    cube->clickCell(2, 1);
    EXPECT_EQ(selection(), "2,1-2,1");
    EXPECT_EQ(events, QStringList({"MouseDown(1,0)", "MouseUp(1,0)"}));
    cube->shiftClickCell(4, 3);
    EXPECT_EQ(selection(), "2,1-4,3");
    // A row heading marks the whole row, from column 0 to the last; with Shift the start row 2
    // stays and only the end row moves, to 4.
    cube->clickRowHeading(1, 2);
    EXPECT_EQ(selection(), QStringLiteral("0,2-%1,2").arg(cube->ColCount() - 1));
    cube->clickRowHeading(1, 4, dcShiftMask);
    EXPECT_EQ(selection(), QStringLiteral("0,2-%1,4").arg(cube->ColCount() - 1));
    events.clear();
    cube->click(cube->colHeadingHit(1, 2));
    EXPECT_EQ(selection(), QStringLiteral("0,2-%1,4").arg(cube->ColCount() - 1)) << "a column heading selects nothing itself";
    EXPECT_EQ(events, QStringList({"MouseDown(1,0)", "MouseUp(1,0)"}));
    cube->setSelStartRow(0);
    EXPECT_EQ(cube->SelStartRow(), 0);
}

TEST_F(FakeDCubeTest, OneRightClickOneNotification)
{
    for (const DCubeHit& hit : {cube->cellHit(0, 0), cube->colHeadingHit(1, 0), cube->fieldHeadingHit("Region")}) {
        events.clear();
        cube->rightClick(hit);
        EXPECT_EQ(events, QStringList({"MouseDown(2,0)"}));
    }
    // The mouse information outlives the click, so it still describes the last hit of the loop.
    EXPECT_EQ(mouse(), "3 -1 -1 Region");
}

TEST_F(FakeDCubeTest, DoubleClickOnAFieldHeading)
{
    cube->doubleClickFieldHeading(QStringLiteral("Region"));
    EXPECT_EQ(events, QStringList({"DblClick"}));
    EXPECT_EQ(mouse(), "3 -1 -1 Region");
}

TEST_F(FakeDCubeTest, DraggingAFieldAndHidingItemsRaiseAfterLayout)
{
    cube->dragField(QStringLiteral("Product"), dcRow, 0);
    EXPECT_EQ(events, QStringList({"AfterLayout"})) << "nothing is computed until the grid is looked at";
    EXPECT_EQ(cube->ColFields().Count(), 0);
    EXPECT_EQ(cube->RowFields().Item(0).Name(), "Product");
    EXPECT_EQ(cube->RowFields().Item(1).Name(), "Region");
    // This read triggers the computation. The pairs are one for the Null product, three for
    // Apples, two for Pears and one for the product named "Total": 7, plus 4 total rows makes 11.
    EXPECT_EQ(cube->RowCount(), 11) << "7 product and region pairs; Region's totals close each of 4 products";
    EXPECT_EQ(events, QStringList({"AfterLayout", "BeforeRecalc", "AfterRecalc"}));
    events.clear();
    // The null string stands for the Null product, which sorts first; once it is hidden, row 0
    // becomes Apples.
    cube->hideItems(QStringLiteral("Product"), {QString()});
    EXPECT_EQ(events, QStringList({"AfterLayout"}));
    // Reading a heading computes the grid too, so the events are checked before it and cleared
    // after it.
    EXPECT_EQ(cube->RowHeading(1, 0), "Apples");
    events.clear();
    cube->RowCount();
    cube->Fields().Item(QStringLiteral("Region")).setTotals(dcTotalsOn);
    cube->RowFields().Item(0).setRankingMode(dcRankNone);
    cube->RowCount();
    EXPECT_TRUE(events.isEmpty()) << "a grid already computed is not computed again, nor for settings it already has";
}

TEST_F(FakeDCubeTest, HandlersMayChangeTheCubeFromItsNotifications)
{
    // As the pivot handler does: on AfterLayout switch a field's totals off, on AfterRecalc read the grid.
    int seen = -1;
    // Runs inside dragField, before anything is computed, so the count below has the 7 pairs and
    // no total rows.
    auto a = cube->AfterLayout.connect([this] { cube->Fields().Item(QStringLiteral("Region")).setTotals(dcTotalsNone); });
    // Reads the grid from inside the computation that RowCount starts below; it must get the
    // finished count, and -1 would show that the handler never ran.
    auto b = cube->AfterRecalc.connect([this, &seen] { seen = cube->RowCount(); });
    cube->dragField(QStringLiteral("Product"), dcRow);
    EXPECT_EQ(cube->RowCount(), 7);
    EXPECT_EQ(seen, 7);
    a.disconnect();
    b.disconnect();
}

}  // namespace
