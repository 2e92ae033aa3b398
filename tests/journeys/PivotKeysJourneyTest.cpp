// The pivot table worked by keys, in a report's pivot window and on the Customer Overview's tab "Sales
// by Product and Salesperson": the arrow keys move the current cell and mark it (Shift widens the
// marking), Shift+F10 and the menu key open at the cell the menu a right click opens there, a column
// heading's settings and a row field's menu are reached by keys, and Return on a data cell drills down:
// the window of the field chosen by keys shows the rows that were marked. Pictures of the menus opened
// by keys: /tmp/journey-pivot-keys-*.png.
#include "journeys/JourneyFixture.h"

#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmResults2.h"
#include "framework/views/frmResultsGen.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeField.h"
#include "platform/widgets/DCubeFields.h"
#include "platform/widgets/DCubeModel.h"
#include "platform/widgets/DCubeWidget.h"

#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

namespace journeys {
namespace {

// A menu as it showed: its name, its visible items' names (captions for the drill-down's items), and
// where it opened.
struct Shown {
    QString menu;
    QStringList items;
    QPoint at;
    bool operator==(const Shown& o) const { return menu == o.menu && items == o.items; }
};

std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    return os << s.menu.toStdString() << " [" << s.items.join(QStringLiteral(", ")).toStdString() << "] at " << s.at.x() << ","
              << s.at.y();
}

class PivotKeysJourney : public JourneyFixture {
protected:
    // Runs `open`; the menu it opens is read, pictured when `picture` is named, and then left by keys:
    // Down until the item `choose` (by name, or by caption in the drill-down) is active and Return, or
    // Escape when `choose` is empty.
    Shown whileMenu(const std::function<void()>& open, const QString& choose = QString(), const QString& picture = QString())
    {
        Shown shown;
        QTimer watch;
        int ticks = 0, seen = 0;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The menu shown and drawn on the screen before it is read and pictured.
            if (menu && (!menu->isVisible() || ++seen < 4))
                return;
            if (!menu) {
                if (++ticks > 250) {
                    watch.stop();
                    if (QWidget* other = QApplication::activeModalWidget()) {
                        ADD_FAILURE() << "opened instead: " << other->metaObject()->className();
                        other->close();
                    }
                }
                return;
            }
            watch.stop();
            shown.menu = menu->objectName();
            shown.at = menu->pos();
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator())
                    shown.items << (a->objectName() == QLatin1String("Menu_Drill_Entities") ? a->text() : a->objectName());
            if (!picture.isEmpty() && QGuiApplication::primaryScreen())
                QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("/tmp/journey-pivot-keys-%1.png").arg(picture));
            if (choose.isEmpty()) {
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            auto matches = [&](QAction* a) {
                return a && (a->objectName() == choose || (a->objectName() == QLatin1String("Menu_Drill_Entities") && a->text() == choose));
            };
            for (int i = 0; i < menu->actions().size() + 1 && !matches(menu->activeAction()); ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            if (!matches(menu->activeAction())) {
                ADD_FAILURE() << "no item " << choose.toStdString() << " reached by keys";
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        watch.start();
        open();
        settle(100);
        watch.stop();
        return shown;
    }
    static void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(target, k, mods);
        settle();
    }
    Shown byShiftF10(DCubeWidget* grid, const QString& choose = QString(), const QString& picture = QString())
    {
        return whileMenu([&] { QTest::keyClick(grid->table(), Qt::Key_F10, Qt::ShiftModifier); }, choose, picture);
    }
    Shown byMenuKey(DCubeWidget* grid, const QString& choose = QString())
    {
        return whileMenu([&] { QTest::keyClick(grid->table(), Qt::Key_Menu); }, choose);
    }
    Shown byRightClick(DCubeWidget* grid, const QModelIndex& cell)
    {
        QTableView* t = grid->table();
        const QPoint at = t->visualRect(cell).center();
        return whileMenu([&] {
            QTest::mousePress(t->viewport(), Qt::RightButton, {}, at);
            QTest::mouseRelease(t->viewport(), Qt::RightButton, {}, at);
        });
    }
    // The current cell on screen, in global co-ordinates.
    static QRect cellOnScreen(DCubeWidget* grid)
    {
        QTableView* t = grid->table();
        const QRect r = t->visualRect(grid->currentCell()).intersected(t->viewport()->rect());
        return QRect(t->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // A menu opened by keys stands below the cell's left edge; one opened by a right click, at the mouse
    // within the cell.
    static void expectAtCell(const Shown& shown, const QRect& cell, bool byKeys)
    {
        if (byKeys)
            EXPECT_LE((shown.at - cell.bottomLeft()).manhattanLength(), 4) << shown << " cell " << cell.x() << "," << cell.y();
        else
            EXPECT_TRUE(cell.contains(shown.at)) << shown << " cell " << cell.x() << "," << cell.y();
    }
    // The place of the current cell in the cube's grid (-1 in the headings).
    static std::pair<int, int> gridPlace(DCubeWidget* grid)
    {
        const QModelIndex i = grid->currentCell();
        const auto* model = static_cast<const DCubeModel*>(grid->table()->model());
        return {i.row() - model->headRows(), i.column() - model->headCols()};
    }
    // The data of a grid column over its innermost rows (the one row of a grid without row fields).
    static double columnSum(DCube& cube, int col)
    {
        double sum = 0;
        for (int r = 0; r < cube.RowCount(); ++r)
            if (cube.GetRowDepth(r) == cube.RowHeadingLevels())
                sum += cube.DataValue(col, r);
        return sum;
    }
    // The pivot window opened since `before`, nullptr unless exactly one.
    frmResults2* newPivotWindow(const QList<frmResults2*>& before)
    {
        QList<frmResults2*> added;
        for (frmResults2* w : windows<frmResults2>())
            if (!before.contains(w))
                added << w;
        return added.size() == 1 ? added.first() : nullptr;
    }

    // The journey on one pivot table: arrows, the three menus by keys and by the mouse, and a drill-down
    // by keys, by the field captioned `by`, over the rows marked from the first data cell down `extra`
    // rows.
    void workByKeys(DCubeWidget* grid, KGUI_PivotGraph& handler, const QString& name, int extra, const QString& by)
    {
        SCOPED_TRACE(name.toStdString());
        DCube& cube = *grid->cube();
        QTableView* table = grid->table();
        const auto* model = static_cast<const DCubeModel*>(table->model());
        ASSERT_GT(cube.RowCount(), extra + 1);
        ASSERT_GT(cube.RowFields().Count(), 0);

        // Reached by the keys, the first data cell is current and marked.
        table->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), table);
        ASSERT_EQ(gridPlace(grid), std::make_pair(0, 0));
        EXPECT_EQ(table->verticalScrollBar()->value(), 0) << "the headings stay in sight";
        // The arrows move the cell and the marking with it.
        key(table, Qt::Key_Right);
        EXPECT_EQ(gridPlace(grid), std::make_pair(0, 1));
        EXPECT_EQ(cube.SelStartCol(), 1);
        key(table, Qt::Key_Down);
        EXPECT_EQ(gridPlace(grid).second, 1);
        const int down = gridPlace(grid).first;
        EXPECT_GT(down, 0);
        EXPECT_LE(cube.SelStartRow(), down);
        EXPECT_GE(cube.SelEndRow(), down);
        key(table, Qt::Key_Left);
        key(table, Qt::Key_Up);
        EXPECT_EQ(gridPlace(grid), std::make_pair(0, 0));
        EXPECT_EQ(cube.SelStartCol(), 0);
        EXPECT_EQ(cube.SelStartRow(), 0);

        // On a data cell: the drill-down menu, the same by Shift+F10, the menu key and a right click.
        EXPECT_EQ(table->verticalScrollBar()->value(), 0) << "the headings stay in sight";
        const QRect cell = cellOnScreen(grid);
        const Shown f10 = byShiftF10(grid, QString(), name + QStringLiteral("-menu"));
        EXPECT_EQ(f10.menu, "Menu_Drill");
        EXPECT_EQ(table->verticalScrollBar()->value(), 0) << "the headings stay in sight";
        EXPECT_FALSE(f10.items.isEmpty());
        expectAtCell(f10, cell, true);
        const Shown menuKey = byMenuKey(grid);
        EXPECT_EQ(menuKey, f10);
        expectAtCell(menuKey, cell, true);
        const Shown click = byRightClick(grid, grid->currentCell());
        EXPECT_EQ(click, f10);
        expectAtCell(click, cell, false);
        EXPECT_EQ(gridPlace(grid), std::make_pair(0, 0)) << "the right click kept the cell";

        // A drill-down by keys: Shift+Down marks the rows below, Return opens the drill-down menu and
        // the first field offered opens a window of the marked rows alone.
        for (int i = 0; i < extra; ++i)
            key(table, Qt::Key_Down, Qt::ShiftModifier);
        const int from = std::min(cube.SelStartRow(), cube.SelEndRow()), to = std::max(cube.SelStartRow(), cube.SelEndRow());
        EXPECT_GE(to - from, extra);
        double marked = 0;
        for (int r = from; r <= to; ++r)
            if (cube.GetRowDepth(r) == cube.RowHeadingLevels())
                marked += cube.DataValue(0, r);
        ASSERT_GT(marked, 0);
        const QList<frmResults2*> before = windows<frmResults2>();
        ASSERT_TRUE(f10.items.contains(by)) << f10;
        const Shown drill = whileMenu([&] { QTest::keyClick(table, Qt::Key_Return); }, by);
        EXPECT_EQ(drill.menu, "Menu_Drill");
        settle(300);
        frmResults2* drilled = newPivotWindow(before);
        ASSERT_TRUE(drilled) << windowTitles().join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return drilled->mHandler()->DataValid; }, 5000));
        DCube& result = *drilled->Grid()->cube();
        bool grouped = false;
        for (int i = 0; i < result.Fields().Count(); ++i)
            grouped = grouped || (result.Fields().Item(i).Caption().trimmed() == by && result.Fields().Item(i).Orientation() != dcData);
        EXPECT_TRUE(grouped) << "the drill-down groups by " << by.toStdString();
        EXPECT_DOUBLE_EQ(columnSum(result, 0), marked) << "the drill-down shows the marked rows";
        // Back to the pivot.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(drilled->parentWidget()))
            sub->close();
        settle(200);
        for (QWidget* w = grid; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
                screen->mdiArea()->setActiveSubWindow(sub);
        table->setFocus(Qt::OtherFocusReason);
        settle();

        // Up to the column's heading: its settings, by keys as by the mouse; "Copy/Print zeroes as
        // blanks" chosen by keys.
        key(table, Qt::Key_Home, Qt::ControlModifier);
        while (grid->currentCell().row() >= model->headRows())
            key(table, Qt::Key_Up);
        while (grid->currentCell().column() < model->headCols())
            key(table, Qt::Key_Right);
        const QModelIndex heading = grid->currentCell();
        ASSERT_LT(heading.row(), model->headRows());
        const QRect headingCell = cellOnScreen(grid);
        const Shown settingsByMouse = byRightClick(grid, heading);
        EXPECT_EQ(settingsByMouse.menu, "Menu_Settings");
        const bool blank = handler.BlankZeroes;
        const Shown settings = byShiftF10(grid, QStringLiteral("Menu_Blank_Zeroes"), name + QStringLiteral("-settings"));
        EXPECT_EQ(settings, settingsByMouse);
        expectAtCell(settings, headingCell, true);
        EXPECT_EQ(handler.BlankZeroes, !blank) << "the setting chosen by keys reached the pivot";

        // Left to the first row field's heading: its menu, by keys as by the mouse.
        key(table, Qt::Key_Down);
        while (grid->currentCell().row() > model->headRows() - 1)
            key(table, Qt::Key_Up);
        while (grid->currentCell().column() > 0)
            key(table, Qt::Key_Left);
        const Shown rowField = byMenuKey(grid);
        EXPECT_EQ(rowField.menu, "Menu_RowFields");
        EXPECT_FALSE(rowField.items.isEmpty());
        EXPECT_EQ(byRightClick(grid, grid->currentCell()), rowField);
        EXPECT_EQ(handler.LastRightClickedField(), cube.RowFields().Item(0).Name());
    }
};

TEST_F(PivotKeysJourney, ThePivotWindowAndTheOverviewsPivotTabAreWorkedByKeys)
{
    startOnDemo();
    screen->showMaximized();
    settle(200);

    // A report's pivot window.
    choose(QStringLiteral("Sales by Customer and Date"));
    settle(300);
    QList<frmResults2*> pivots = windows<frmResults2>();
    ASSERT_EQ(pivots.size(), 1) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    frmResults2* pivot = pivots.first();
    ASSERT_TRUE(pivot->mHandler()->DataValid);
    workByKeys(pivot->Grid(), *pivot->mHandler(), QStringLiteral("window"), 3, QStringLiteral("Sale Status"));
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        if (!dynamic_cast<Clientbook::frmSwitchboard*>(sub->widget()))
            sub->close();
    settle(200);

    // The Customer Overview of the customer with the most sales lines, from the customers list.
    const QString customer = scalar(QStringLiteral(
        "SELECT TOP 1 k.Customer_Name FROM Customer AS k INNER JOIN (Sale AS s INNER JOIN SaleItem AS i ON i.Sale = s.Sale) "
        "ON s.Customer = k.Customer GROUP BY k.Customer_Name ORDER BY COUNT(*) DESC, k.Customer_Name")).toString();
    ASSERT_FALSE(customer.isEmpty());
    SSDBGridWidget* list = listOf(QStringLiteral("Customers"));
    ASSERT_TRUE(list);
    int row = -1;
    for (int r = 0; r < list->model()->rowCount() && row < 0; ++r)
        for (int c = 0; c < list->model()->columnCount() && row < 0; ++c)
            if (!list->isColumnHidden(c) && list->model()->index(r, c).data().toString() == customer)
                row = r;
    ASSERT_GE(row, 0) << customer.toStdString();
    int shownColumn = 0;
    while (list->isColumnHidden(shownColumn))
        ++shownColumn;
    list->scrollTo(list->model()->index(row, shownColumn));
    settle();
    const QList<frmResultsGen*> before = windows<frmResultsGen>();
    rightClickCell(list, row, shownColumn, QStringLiteral("Customer Overview"));
    settle(300);
    frmResultsGen* overview = nullptr;
    for (frmResultsGen* w : windows<frmResultsGen>())
        if (!before.contains(w))
            overview = w;
    ASSERT_TRUE(overview) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    QTabWidget* tabs = overview->tabControl();
    ASSERT_TRUE(tabs);
    int tab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QLatin1String("Sales by Product and Salesperson"))
            tab = i;
    ASSERT_GE(tab, 0);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
    settle(300);
    auto* grid = tabs->widget(tab)->findChild<DCubeWidget*>();
    ASSERT_TRUE(grid);
    std::shared_ptr<KGUI_PivotGraph> handler;
    for (int n = 1; n <= overview->ctlObjects->Count() && !handler; ++n)
        if (auto h = std::dynamic_pointer_cast<KGUI_PivotGraph>(overview->ctlObjects->Item(rt::Variant(n)).toObject()); h && h->Grid == grid->cube())
            handler = h;
    ASSERT_TRUE(handler);
    ASSERT_TRUE(handler->DataValid);
    workByKeys(grid, *handler, QStringLiteral("overview"), 1, QStringLiteral("Sale Status"));
}

}  // namespace
}  // namespace journeys
