// The pivot control on screen (offscreen platform): group headings span their rows and columns,
// totals are drawn in the totals colour, field buttons drop onto another area's bar, an item's tick
// in a button's check list filters the grid, and mouse gestures reach the notifications.
// With CB_PIVOT_SHOT set to a file name, the test of the three-level grid saves a picture there.
#include "pivot/PivotFixture.h"
#include "platform/widgets/DCubeModel.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/GridColumnFit.h"
#include "platform/widgets/PopupAnchor.h"
#include "support/QStringPrinter.h"
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using pivottest::PivotFixture;

namespace {

class DCubeWidgetTest : public PivotFixture {
protected:
    void SetUp() override
    {
        PivotFixture::SetUp();
        widget = std::make_unique<DCubeWidget>(QStringLiteral("Pivot1"));
        widget->resize(900, 560);
        DCubeCore& c = widget->core();
        c.setDatabase(db);
        c.setDCBuild(true);
        c.setDCRecordSource(QStringLiteral("Sales"));
        for (const char* name : {"Region", "Product", "Lot"})
            c.Fields().Add(QString::fromLatin1(name), QString::fromLatin1(name), dcRow).setTotals(dcTotalsOn);
        c.Fields().Add(QStringLiteral("Qty"), QStringLiteral("Quantity"), dcData);
        c.Fields().Add(QStringLiteral("Price"), QStringLiteral("Price"), dcData).setNumberFormat(QStringLiteral("0.00"));
        c.setTotalsBackColor(0x00C0FFFF);  // light yellow
        c.RefreshData();
        widget->show();
        settle();
    }
    void TearDown() override
    {
        widget.reset();
        PivotFixture::TearDown();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    QString cell(int row, int col) { return widget->table()->model()->index(row, col).data().toString(); }
    // Drops a field's button on an area's bar, left of everything there, as a drag would end.
    void dropOnBar(const QString& field, int orientation)
    {
        QWidget* bar = widget->findChild<QWidget*>(QStringLiteral("FieldBar%1").arg(orientation));
        ASSERT_TRUE(bar);
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-dcube-field"), field.toUtf8());
        QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(1, 1), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &drop);
        settle();
    }

    std::unique_ptr<DCubeWidget> widget;
};

TEST_F(DCubeWidgetTest, ThreeLevelsWithSpansTotalsADragAndAHiddenItem)
{
    EXPECT_EQ(widget->objectName(), "Pivot1");
    EXPECT_EQ(widget->property("controlType").toString(), "DCube");
    EXPECT_EQ(widget->cube()->className(), "DCube");
    QTableView* t = widget->table();
    // One heading row (the data captions), three heading columns.
    EXPECT_EQ(cell(0, 0), "Region");
    EXPECT_EQ(cell(0, 3), "Quantity");
    EXPECT_EQ(cell(1, 0), "East");
    EXPECT_EQ(cell(1, 1), "Pears");
    EXPECT_GT(t->rowSpan(1, 0), 1) << "East spans its rows";
    const int last = t->model()->rowCount() - 1;
    EXPECT_EQ(cell(last, 0), "Total");
    EXPECT_EQ(t->columnSpan(last, 0), 3) << "the grand total's heading spans every level";
    EXPECT_EQ(t->model()->index(last, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xFF, 0xFF, 0xC0));

    dropOnBar(QStringLiteral("Product"), dcColumn);
    DCubeCore& c = widget->core();
    ASSERT_EQ(c.ColFields().Count(), 1);
    EXPECT_EQ(c.ColFields().Item(0).Name(), "Product");
    ASSERT_TRUE(widget->fieldButton(QStringLiteral("Product")));
    EXPECT_EQ(widget->fieldButton(QStringLiteral("Product"))->parentWidget()->objectName(), "FieldBar1");

    // Untick West in the Region button's check list.
    QToolButton* region = widget->fieldButton(QStringLiteral("Region"));
    ASSERT_TRUE(region && region->menu());
    emit region->menu()->aboutToShow();
    QAction* west = nullptr;
    for (QAction* a : region->menu()->actions())
        if (a->text() == "West")
            west = a;
    ASSERT_TRUE(west);
    west->setChecked(false);
    settle();
    EXPECT_EQ(c.RowHeading(1, c.RowCount() - 2), "South") << "West is gone";
    EXPECT_EQ(cell(0, 2), "") << "the column headings' first level";
    EXPECT_EQ(cell(0, 4), "Apples") << "after the Null product's two columns";
    EXPECT_EQ(t->columnSpan(0, 4), 2) << "a product spans its two data columns";
    EXPECT_EQ(cell(1, 4), "Quantity");

    if (const QByteArray shot = qgetenv("CB_PIVOT_SHOT"); !shot.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(shot));
}

TEST_F(DCubeWidgetTest, MouseOnTheGridReachesTheNotifications)
{
    QStringList events;
    DCubeCore& c = widget->core();
    auto down = c.MouseDown.connect([&](int b, int s) { events << QStringLiteral("Down(%1,%2)").arg(b).arg(s); });
    auto up = c.MouseUp.connect([&](int b, int s) { events << QStringLiteral("Up(%1,%2)").arg(b).arg(s); });
    auto dbl = c.DblClick.connect([&] { events << QStringLiteral("Dbl"); });
    QTableView* t = widget->table();
    const QPoint dataCell = t->visualRect(t->model()->index(2, 4)).center();
    // A right click outside the marking marks the cell first, as a left click on it would.
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, dataCell);
    EXPECT_EQ(events, QStringList({"Down(1,0)", "Up(1,0)", "Down(2,0)"}));
    EXPECT_EQ(c.SelStartRow(), 1);
    EXPECT_EQ(c.SelStartCol(), 1);
    events.clear();
    // Inside the marking it keeps the marking.
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, dataCell);
    EXPECT_EQ(events, QStringList({"Down(2,0)"}));
    EXPECT_EQ(c.MouseArea(), dcAreaData);
    EXPECT_EQ(c.MouseRow(), 1);
    EXPECT_EQ(c.MouseCol(), 1);
    events.clear();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::ShiftModifier, dataCell);
    EXPECT_EQ(events, QStringList({"Down(1,1)", "Up(1,1)"}));
    EXPECT_EQ(c.SelEndRow(), 1);
    events.clear();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(3, 1)).center());
    EXPECT_EQ(c.MouseArea(), dcAreaRowHeadings);
    EXPECT_EQ(c.MouseCol(), -1);
    EXPECT_EQ(c.MouseRow(), 2);
    EXPECT_EQ(c.MouseField()->Name(), "Product");
    events.clear();
    QToolButton* region = widget->fieldButton(QStringLiteral("Region"));
    ASSERT_TRUE(region);
    // A double click on a field's button reaches the cube once the click's event has ended.
    QTest::mouseDClick(region, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_TRUE(events.contains("Dbl"));
    EXPECT_EQ(c.MouseArea(), dcAreaRowHeadings);
    EXPECT_EQ(c.MouseCol(), -1);
    EXPECT_EQ(c.MouseRow(), -1);
    EXPECT_EQ(c.MouseField()->Name(), "Region");
    events.clear();
    QTest::mouseClick(region, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(events, QStringList({"Down(2,0)"}));
}

// The keys on the grid: the arrows move the current cell and mark the cell reached as a click on it
// does (Shift as Shift+click), the menu keys and Return raise the right button's notification with
// the current cell as the mouse information and the menu anchored below the cell.
TEST_F(DCubeWidgetTest, KeysMoveTheMarkedCellAndAskForTheCellsMenuBelowIt)
{
    DCubeCore& c = widget->core();
    QTableView* t = widget->table();
    // Without totals no heading spans rows: each key below reaches one cell.
    for (DCubeField* f : c.areaFields(dcRow))
        f->setTotals(dcTotalsNone);
    settle();
    QStringList events;
    QPoint anchor;
    auto down = c.MouseDown.connect([&](int b, int s) {
        events << QStringLiteral("Down(%1,%2) area %3 at %4,%5 %6")
                      .arg(b).arg(s).arg(c.MouseArea()).arg(c.MouseRow()).arg(c.MouseCol())
                      .arg(c.MouseField() ? c.MouseField()->Name() : QString());
        if (b == dcRightButton)
            anchor = PopupAnchor::Position();
    });
    auto cellBelow = [&] {
        const QRect r = t->visualRect(widget->currentCell());
        return t->viewport()->mapToGlobal(r.bottomLeft());
    };
    // One heading row (the data captions) above, three heading columns (Region, Product, Lot).
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row, col;          // the current cell after the key (model row and column)
        QString event;         // the notification raised, "" for none
        int selFrom, selTo;    // the marked rows after it
    };
    // Reached by the keys (the focus, or a first key where the window took no focus), the first data
    // cell is current and marked.
    t->setFocus(Qt::TabFocusReason);
    settle();
    if (!widget->currentCell().isValid())
        QTest::keyClick(t, Qt::Key_Down);
    EXPECT_EQ(widget->currentCell(), t->model()->index(1, 3));
    EXPECT_EQ(c.MouseArea(), dcAreaData);
    EXPECT_EQ(c.SelEndRow(), 0);
    const Step steps[] = {
        {Qt::Key_Right, {}, 1, 4, "Down(1,0) area 1 at 0,1 Price", 0, 0},
        {Qt::Key_Down, {}, 2, 4, "Down(1,0) area 1 at 1,1 Price", 1, 1},
        {Qt::Key_Down, Qt::ShiftModifier, 3, 4, "Down(1,1) area 1 at 2,1 Price", 1, 2},
        {Qt::Key_Menu, {}, 3, 4, "Down(2,0) area 1 at 2,1 Price", 1, 2},
        {Qt::Key_F10, Qt::ShiftModifier, 3, 4, "Down(2,0) area 1 at 2,1 Price", 1, 2},
        {Qt::Key_Return, {}, 3, 4, "Down(2,0) area 1 at 2,1 Price", 1, 2},
        {Qt::Key_Left, {}, 3, 3, "Down(1,0) area 1 at 2,0 Qty", 2, 2},
        {Qt::Key_Left, {}, 3, 2, "Down(1,0) area 3 at 2,-1 Lot", 2, 2},
        {Qt::Key_Return, {}, 3, 2, "Down(2,0) area 3 at 2,-1 Lot", 2, 2},
        {Qt::Key_Up, {}, 2, 2, "Down(1,0) area 3 at 1,-1 Lot", 1, 1},
        {Qt::Key_Up, {}, 1, 2, "Down(1,0) area 3 at 0,-1 Lot", 0, 0},
        // The corner: the row fields' headings. Their menu by keys; Return there asks for nothing.
        {Qt::Key_Up, {}, 0, 2, "Down(1,0) area 3 at -1,-1 Lot", 0, 0},
        {Qt::Key_Menu, {}, 0, 2, "Down(2,0) area 3 at -1,-1 Lot", 0, 0},
        {Qt::Key_Return, {}, 0, 2, "", 0, 0},
        // A column's heading.
        {Qt::Key_Right, {}, 0, 3, "Down(1,0) area 2 at -1,0 Qty", 0, 0},
        {Qt::Key_F10, Qt::ShiftModifier, 0, 3, "Down(2,0) area 2 at -1,0 Qty", 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QStringLiteral("key %1 to %2,%3").arg(step.key, 0, 16).arg(step.row).arg(step.col).toStdString());
        events.clear();
        anchor = {};
        QTest::keyClick(t, step.key, step.mods);
        settle();
        EXPECT_EQ(widget->currentCell().row(), step.row);
        EXPECT_EQ(widget->currentCell().column(), step.col);
        EXPECT_EQ(events.value(0), step.event);
        EXPECT_EQ(events.size(), step.event.isEmpty() ? 0 : 1) << events.join(" | ").toStdString();
        EXPECT_EQ(std::min(c.SelStartRow(), c.SelEndRow()), step.selFrom);
        EXPECT_EQ(std::max(c.SelStartRow(), c.SelEndRow()), step.selTo);
        if (step.event.startsWith("Down(2")) {
            EXPECT_EQ(anchor, cellBelow()) << "the menu opens below the cell";
        }
    }
    // A click makes the cell clicked current; the current cell outlives a rebuild of the grid.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(4, 3)).center());
    EXPECT_EQ(widget->currentCell(), t->model()->index(4, 3));
    widget->refreshNow();
    EXPECT_EQ(widget->currentCell(), t->model()->index(4, 3));
}

// A field's button: the menu keys ask for its right-click menu below it, Ctrl+Left and Ctrl+Right
// move the field within its bar, Ctrl+Up and Ctrl+Down to the bar before or after (Pages, Rows,
// Columns, Data), and the moved field's button keeps the keys.
TEST_F(DCubeWidgetTest, AFieldsButtonTakesTheMenuKeysAndMovesByKeys)
{
    DCubeCore& c = widget->core();
    QStringList events;
    QPoint anchor;
    auto down = c.MouseDown.connect([&](int b, int) {
        events << QStringLiteral("Down(%1) area %2 %3").arg(b).arg(c.MouseArea()).arg(c.MouseField() ? c.MouseField()->Name() : QString());
        anchor = PopupAnchor::Position();
    });
    QToolButton* region = widget->fieldButton(QStringLiteral("Region"));
    ASSERT_TRUE(region);
    QTest::keyClick(region, Qt::Key_Menu);
    EXPECT_EQ(events, QStringList({"Down(2) area 3 Region"}));
    EXPECT_EQ(anchor, region->mapToGlobal(QPoint(0, region->height())));
    events.clear();
    QTest::keyClick(region, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(events, QStringList({"Down(2) area 3 Region"}));

    auto names = [&](int orientation) {
        QStringList out;
        for (DCubeField* f : c.areaFields(orientation))
            out << f->Name();
        return out;
    };
    struct Move {
        Qt::Key key;
        int area;
        QStringList fields;  // the area's fields after the move
    };
    const Move moves[] = {
        {Qt::Key_Right, dcRow, {"Product", "Region", "Lot"}},
        {Qt::Key_Right, dcRow, {"Product", "Lot", "Region"}},
        {Qt::Key_Right, dcRow, {"Product", "Lot", "Region"}},  // already last
        {Qt::Key_Left, dcRow, {"Product", "Region", "Lot"}},
        {Qt::Key_Down, dcColumn, {"Region"}},
        {Qt::Key_Up, dcRow, {"Product", "Lot", "Region"}},
        {Qt::Key_Up, dcPage, {"Region"}},
        {Qt::Key_Up, dcPage, {"Region"}},  // no bar above the pages
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.fields.join(",").toStdString());
        QToolButton* button = widget->fieldButton(QStringLiteral("Region"));
        ASSERT_TRUE(button);
        QTest::keyClick(button, m.key, Qt::ControlModifier);
        settle();
        settle();
        EXPECT_EQ(names(m.area), m.fields);
    }
}

TEST_F(DCubeWidgetTest, HidingTheControlAndItsDiagnostics)
{
    widget->core().setVisible(false);
    EXPECT_FALSE(widget->isVisible());
    widget->core().setVisible(true);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->core().DiagnosticText().contains("Rows read: 8"));
    widget->core().ShowDiagnostics();
    auto* box = widget->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains("Record source: Sales"));
}

}  // namespace

// A width set on the cube shows at once, and a width dragged in the header strip reaches the cube.
TEST_F(DCubeWidgetTest, ColumnWidthsGoBothWaysBetweenCubeAndGrid)
{
    QTableView* t = widget->table();
    DCubeCore& c = widget->core();
    const int hc = 3;  // three row fields
    c.setColWidth(1, 3000);
    settle();
    EXPECT_EQ(t->columnWidth(hc + 1), 200);
    t->horizontalHeader()->resizeSection(hc, 150);
    EXPECT_DOUBLE_EQ(c.ColWidth(0), 150 * 15.0);
    EXPECT_DOUBLE_EQ(c.ColWidth(1), 3000.0) << "a drag changes only its own column";
    // A heading column is the grid's own: dragging it leaves the cube's widths alone.
    t->horizontalHeader()->resizeSection(0, 120);
    EXPECT_DOUBLE_EQ(c.ColWidth(0), 150 * 15.0);
}

// Widths the cube gives (restored settings, say) never cut a total: a narrow column is widened to its
// total rows' texts; one the user dragged keeps the width the user gave it.
TEST_F(DCubeWidgetTest, AColumnIsNeverNarrowerThanItsTotals)
{
    QTableView* t = widget->table();
    DCubeCore& c = widget->core();
    const int hc = 3;  // three row fields
    for (int col = 0; col < c.ColCount(); ++col)
        c.setColWidth(col, 150);  // 10 pixels
    c.Fields().Item(QStringLiteral("Qty")).setNumberFormat(QStringLiteral("#,##0.00"));
    c.RefreshData();
    settle();
    const int grand = t->model()->rowCount() - 1;
    ASSERT_EQ(cell(grand, 0), "Total");
    for (int col = 0; col < c.ColCount(); ++col) {
        const QModelIndex total = t->model()->index(grand, hc + col);
        ASSERT_FALSE(total.data().toString().isEmpty());
        EXPECT_GE(t->columnWidth(hc + col), GridColumnFit::CellWidth(*t, total)) << total.data().toString().toStdString();
    }
    // Dragged by the user, a column takes the width the cube gives it (its saved width restored), as
    // narrow as the header allows.
    t->horizontalHeader()->resizeSection(hc, 12);
    c.setColWidth(0, 150);
    settle();
    EXPECT_LT(t->columnWidth(hc), GridColumnFit::CellWidth(*t, t->model()->index(grand, hc)));
}
