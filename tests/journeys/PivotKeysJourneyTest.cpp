// The pivot table worked by keys, in a report's pivot window and on the Customer Overview's tab "Sales
// by Product and Salesperson": the arrow keys move the current cell and mark it (Shift widens the
// marking), Shift+F10 and the menu key open at the cell the menu a right click opens there, a column
// heading's settings and a row field's menu are reached by keys, and Return on a data cell drills down:
// the window of the field chosen by keys shows the rows that were marked. Pictures of the menus opened
// by keys: /tmp/journey-pivot-keys-*.png.
#include "journeys/JourneyFixture.h"

#include "framework/clauses/Edit_FixedClause.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmResults2.h"
#include "framework/views/frmResultsGen.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeField.h"
#include "platform/widgets/DCubeFields.h"
#include "platform/widgets/DCubeModel.h"
#include "platform/widgets/DCubeWidget.h"
#include "journeys/StepsFixture.h"

#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QEventLoop>
#include <QWindow>
#include <QToolButton>
#include <algorithm>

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
    // Down until the item `choose` (by name, or by caption in the drill-down) is active and Return, its
    // access key when `choose` is "&" and the letter, or Escape when `choose` is empty; with byClick a
    // click on the item.
    Shown whileMenu(const std::function<void()>& open, const QString& choose = QString(), const QString& picture = QString(),
                    bool byClick = false)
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
            // The item is chosen as the desktop delivers a key or a click: to the menu's window, among
            // the events waiting in the event loop (where objects deleted later go too).
            QWindow* window = menu->windowHandle();
            auto deliver = [menu](std::function<void()> act) { QMetaObject::invokeMethod(menu, std::move(act), Qt::QueuedConnection); };
            // "&X": the item's access key.
            if (choose.startsWith(QLatin1Char('&'))) {
                const char letter = choose.at(1).toLatin1();
                deliver([window, letter] { QTest::keyClick(window, Qt::Key(QChar(letter).toUpper().unicode())); });
                return;
            }
            auto matches = [&](QAction* a) {
                return a && (a->objectName() == choose || (a->objectName() == QLatin1String("Menu_Drill_Entities") && a->text() == choose));
            };
            if (byClick) {
                for (QAction* a : menu->actions())
                    if (a->isVisible() && matches(a)) {
                        const QPoint at = menu->actionGeometry(a).center();
                        deliver([window, at] { QTest::mouseClick(window, Qt::LeftButton, {}, at); });
                        return;
                    }
                ADD_FAILURE() << "no item " << choose.toStdString() << " to click";
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            for (int i = 0; i < menu->actions().size() + 1 && !matches(menu->activeAction()); ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            if (!matches(menu->activeAction())) {
                ADD_FAILURE() << "no item " << choose.toStdString() << " reached by keys";
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            deliver([window] { QTest::keyClick(window, Qt::Key_Return); });
        });
        watch.start();
        open();
        settle(100);
        watch.stop();
        return shown;
    }
    // A click of the button at a point of the widget as the desktop delivers it: through the widget's
    // window, from within the running event loop (a command that rebuilds the widget under the mouse
    // while the click's event is still being handled ends the program there).
    static void clickAsDesktop(QWidget* widget, Qt::MouseButton button, QPoint at, bool twice = false)
    {
        QWindow* window = widget->window()->windowHandle();
        ASSERT_TRUE(window);
        const QPoint inWindow = widget->mapTo(widget->window(), at);
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            if (twice)
                QTest::mouseDClick(window, button, {}, inWindow);
            else
                QTest::mouseClick(window, button, {}, inWindow);
            loop.quit();
        });
        loop.exec();
        settle();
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
    // Customer Overview's tab "Sales by Product and Salesperson" brought to the front by a click on it:
    // its pivot table, nullptr when there is none.
    DCubeWidget* overviewPivot(frmResultsGen* overview)
    {
        QTabWidget* tabs = overview->tabControl();
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Sales by Product and Salesperson")) {
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                settle(300);
                return tabs->widget(i)->findChild<DCubeWidget*>();
            }
        return nullptr;
    }
    // The drill-down window a menu opened by `open` gives when `by` is chosen there (by keys, or by a
    // click with byClick), its figures read; nullptr unless it opened.
    frmResults2* drillDown(const std::function<void()>& open, const QString& by, bool byClick = false)
    {
        const QList<frmResults2*> before = windows<frmResults2>();
        const Shown drill = whileMenu(open, by, QString(), byClick);
        EXPECT_EQ(drill.menu, "Menu_Drill");
        settle(300);
        frmResults2* drilled = newPivotWindow(before);
        if (drilled && !QTest::qWaitFor([&] { return drilled->mHandler()->DataValid; }, 5000))
            return nullptr;
        return drilled;
    }
    // The drill-down window closed and the pivot's window active again.
    void backTo(DCubeWidget* grid, frmResults2* drilled)
    {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(drilled->parentWidget()))
            sub->close();
        settle(200);
        for (QWidget* w = grid; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
                screen->mdiArea()->setActiveSubWindow(sub);
        settle();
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
        ASSERT_TRUE(f10.items.contains(by)) << f10;
        frmResults2* drilled = drillDown([&] { QTest::keyClick(table, Qt::Key_Return); }, by);
        ASSERT_TRUE(drilled) << windowTitles().join(QStringLiteral(" | ")).toStdString();
        DCube& result = *drilled->Grid()->cube();
        bool grouped = false;
        for (int i = 0; i < result.Fields().Count(); ++i)
            grouped = grouped || (result.Fields().Item(i).Caption().trimmed() == by && result.Fields().Item(i).Orientation() != dcData);
        EXPECT_TRUE(grouped) << "the drill-down groups by " << by.toStdString();
        EXPECT_DOUBLE_EQ(columnSum(result, 0), marked) << "the drill-down shows the marked rows";
        backTo(grid, drilled);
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
    frmResultsGen* overview = openOverview<frmResultsGen>(busiestCustomer());
    ASSERT_TRUE(overview) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    DCubeWidget* grid = overviewPivot(overview);
    ASSERT_TRUE(grid);
    std::shared_ptr<KGUI_PivotGraph> handler;
    for (int n = 1; n <= overview->ctlObjects->Count() && !handler; ++n)
        if (auto h = std::dynamic_pointer_cast<KGUI_PivotGraph>(overview->ctlObjects->Item(rt::Variant(n)).toObject()); h && h->Grid == grid->cube())
            handler = h;
    ASSERT_TRUE(handler);
    ASSERT_TRUE(handler->DataValid);
    workByKeys(grid, *handler, QStringLiteral("overview"), 1, QStringLiteral("Sale Status"));
}

// The menus of a field's button in the bars, on a row field and (moved by keys) on a column field, by
// a click and by keys: "Show Totals" and "Hide Totals" (and the double click that switches them), the
// ranking of the column headings' menu and the moves by Ctrl and the arrows. Each command rebuilds the
// grid and the bars, the button whose menu it came from among them: the program lives on and the
// totals show, in the pivot's figures and on the screen. Report "Sales of a Salesperson by City" for
// BRAMO, as a user runs it.
TEST_F(PivotKeysJourney, TheFieldButtonsMenusActAndTheProgramLivesOn)
{
    startOnDemo();
    screen->showMaximized();
    settle(200);
    choose(QStringLiteral("Sales of a Salesperson by City"));
    settle(300);
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    Edit_FixedClause* filter = nullptr;
    for (QWidget* w : ask->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<Edit_FixedClause*>(w); f && f->isVisible())
            filter = f;
    ASSERT_TRUE(filter && filter->Txt(1));
    journeys::typeInto(filter->Txt(1), QStringLiteral("BRAMO"));
    const QList<frmResults2*> before = windows<frmResults2>();
    click(ask->cmdOK);
    settle(300);
    frmResults2* pivot = newPivotWindow(before);
    ASSERT_TRUE(pivot) << windowTitles().join(QStringLiteral(" | ")).toStdString() << " / "
                       << host.messageBox->prompts.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pivot->mHandler()->DataValid; }, 5000));
    DCubeWidget* grid = pivot->Grid();
    DCube& cube = *grid->cube();
    const auto* model = static_cast<const DCubeModel*>(grid->table()->model());
    ASSERT_EQ(cube.RowFields().Count(), 1);
    const QString city = cube.RowFields().Item(0).Name();
    const double amount = number(QStringLiteral("SELECT SUM(Ttl_Amount) FROM Sale WHERE Salesperson = 'BRAMO'"));
    ASSERT_GT(amount, 0);
    const int amountCol = 1;  // Num_Sale, Ttl_Amount

    auto button = [&] { return grid->fieldButton(city); };
    auto byClick = [&](const QString& item) {
        return whileMenu([&] {
            QToolButton* b = button();
            ASSERT_TRUE(b);
            clickAsDesktop(b, Qt::RightButton, b->rect().center());
        }, item, QString(), true);
    };
    auto byKeys = [&](const QString& item, Qt::Key key) {
        return whileMenu([&] {
            QToolButton* b = button();
            ASSERT_TRUE(b);
            b->setFocus(Qt::TabFocusReason);
            if (key == Qt::Key_F10)
                QTest::keyClick(b, Qt::Key_F10, Qt::ShiftModifier);
            else
                QTest::keyClick(b, key);
        }, item);
    };
    // The pivot's total rows (or columns) and what the screen shows in the total of the amounts.
    auto totals = [&](bool rows) {
        QStringList out;
        for (int i = 0, n = rows ? cube.RowCount() : cube.ColCount(); i < n; ++i)
            if (rows ? cube.IsTotalRow(i) : cube.IsTotalCol(i))
                out << QString::number(i);
        return out;
    };
    auto shownNumber = [&](int row, int col) {
        QString text = model->index(model->headRows() + row, model->headCols() + col).data().toString();
        return text.remove(QLatin1Char(',')).toDouble();
    };
    auto expectTotals = [&](bool on, bool rows, const char* step) {
        SCOPED_TRACE(step);
        settle(200);
        ASSERT_TRUE(button()) << "the field's button is back in its bar";
        DCubeField* f = cube.Fields().Count() ? &cube.Fields().Item(city) : nullptr;
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Totals(), on ? int(dcTotalsOn) : int(dcTotalsNone));
        // One total row; a total column for each data field.
        const QStringList found = totals(rows);
        ASSERT_EQ(found.size(), on ? (rows ? 1 : cube.DataFields().Count()) : 0) << found.join(QLatin1Char(',')).toStdString();
        if (!on)
            return;
        if (rows) {
            const int r = found.first().toInt();
            EXPECT_NEAR(cube.DataValue(amountCol, r), amount, 0.005);
            EXPECT_NEAR(shownNumber(r, amountCol), amount, 0.005) << "the total on the screen";
        } else {
            // The total column of the amounts: the last data column.
            const int c = cube.ColCount() - 1;
            EXPECT_TRUE(cube.IsTotalCol(c));
            EXPECT_NEAR(cube.DataValue(c, 0), amount, 0.005);
            EXPECT_NEAR(shownNumber(0, c), amount, 0.005) << "the total on the screen";
        }
    };

    // The row field: Show Totals by a click, Hide Totals by Shift+F10, Show Totals by the menu key and
    // its access key T.
    Shown shown = byClick(QStringLiteral("Menu_Show_Totals"));
    EXPECT_EQ(shown.menu, "Menu_RowFields");
    expectTotals(true, true, "row field, Show Totals clicked");
    picture(QStringLiteral("pivot-field-totals"));
    byKeys(QStringLiteral("Menu_Hide_Totals"), Qt::Key_F10);
    expectTotals(false, true, "row field, Hide Totals by keys");
    byKeys(QStringLiteral("&T"), Qt::Key_Menu);
    expectTotals(true, true, "row field, Show Totals by its access key");
    // A double click on the button switches them off.
    clickAsDesktop(button(), Qt::LeftButton, button()->rect().center(), true);
    expectTotals(false, true, "row field, double click");

    // Ranking from a column heading's menu, by a click and by keys: the cities in order of the amount.
    auto cityAmounts = [&] {
        QVector<double> out;
        for (int r = 0; r < cube.RowCount(); ++r)
            if (!cube.IsTotalRow(r))
                out << cube.DataValue(amountCol, r);
        return out;
    };
    auto headingOf = [&](int col) { return model->index(0, model->headCols() + col); };
    whileMenu([&] { clickAsDesktop(grid->table()->viewport(), Qt::RightButton, grid->table()->visualRect(headingOf(amountCol)).center()); },
              QStringLiteral("Menu_Sort_Desc"), QString(), true);
    settle(200);
    QVector<double> ranked = cityAmounts();
    EXPECT_TRUE(std::is_sorted(ranked.rbegin(), ranked.rend())) << "ranked descending";
    ASSERT_TRUE(button());
    grid->table()->setFocus(Qt::OtherFocusReason);
    grid->setCurrentCell(0, model->headCols() + amountCol);
    const Shown ascending = byShiftF10(grid, QStringLiteral("Menu_Sort_Asc"));
    EXPECT_EQ(ascending.menu, "Menu_Settings");
    settle(200);
    ranked = cityAmounts();
    EXPECT_TRUE(std::is_sorted(ranked.begin(), ranked.end())) << "ranked ascending";
    byShiftF10(grid, QStringLiteral("Menu_Sort_Remove"));
    settle(200);
    EXPECT_EQ(cube.RowFields().Item(0).RankingMode(), int(dcRankNone));

    // Moved by keys to the columns: a column field, whose button's menu shows and hides its totals.
    button()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button(), Qt::Key_Down, Qt::ControlModifier);
    settle(300);
    ASSERT_EQ(cube.ColFields().Count(), 1);
    ASSERT_EQ(cube.ColFields().Item(0).Name(), city);
    shown = byClick(QStringLiteral("Menu_Show_Totals"));
    EXPECT_EQ(shown.menu, "Menu_RowFields");
    expectTotals(true, false, "column field, Show Totals clicked");
    picture(QStringLiteral("pivot-column-field-totals"));
    byKeys(QStringLiteral("Menu_Hide_Totals"), Qt::Key_Menu);
    expectTotals(false, false, "column field, Hide Totals by keys");
    clickAsDesktop(button(), Qt::LeftButton, button()->rect().center(), true);
    expectTotals(true, false, "column field, double click");
    // And back to the rows, by keys, its totals kept.
    button()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button(), Qt::Key_Up, Qt::ControlModifier);
    settle(300);
    ASSERT_EQ(cube.RowFields().Count(), 1);
    expectTotals(true, true, "moved back to the rows");
    EXPECT_FALSE(host.messageBox->prompts.join(QStringLiteral(" | ")).contains(QStringLiteral("ERROR"), Qt::CaseInsensitive))
        << host.messageBox->prompts.join(QStringLiteral(" | ")).toStdString();
}

// The first right click on a cell, before any other click or key, drills that cell: in a report's
// pivot window and in Customer Overview's tab "Sales by Product and Salesperson"; a second right click
// on another cell drills that one. The drill-down's figures add up to the cell's.
TEST_F(PivotKeysJourney, TheFirstRightClickDrillsTheCellClicked)
{
    startOnDemo();
    screen->showMaximized();
    settle(200);
    // Right-clicks the cell of a data row (from 0) and column, drills it by the field captioned `by`,
    // and compares the new window's sums of each data field with the cell's row.
    auto drill = [&](DCubeWidget* grid, int row, int col, const QString& by, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        DCube& cube = *grid->cube();
        const auto* model = static_cast<const DCubeModel*>(grid->table()->model());
        ASSERT_LT(row, cube.RowCount());
        const QModelIndex cell = model->index(model->headRows() + row, model->headCols() + col);
        frmResults2* drilled = drillDown([&] {
            QTableView* t = grid->table();
            t->scrollTo(cell);
            clickAsDesktop(t->viewport(), Qt::RightButton, t->visualRect(cell).center());
        }, by, true);
        ASSERT_TRUE(drilled) << windowTitles().join(QStringLiteral(" | ")).toStdString();
        DCube& result = *drilled->Grid()->cube();
        const int fields = cube.DataFields().Count();
        for (int d = 0; d < fields; ++d)
            EXPECT_NEAR(columnSum(result, d), cube.DataValue(col - col % fields + d, row), 0.005)
                << "data field " << d << " of row " << row;
        backTo(grid, drilled);
    };
    // The innermost rows of a pivot, from the third on: cells other than the first one.
    auto innerRows = [](DCube& cube) {
        QVector<int> rows;
        for (int r = 0; r < cube.RowCount(); ++r)
            if (!cube.IsTotalRow(r) && cube.GetRowDepth(r) == cube.RowHeadingLevels())
                rows << r;
        return rows;
    };

    // A report's pivot window.
    choose(QStringLiteral("Sales by Customer and Date"));
    settle(300);
    QList<frmResults2*> pivots = windows<frmResults2>();
    ASSERT_EQ(pivots.size(), 1);
    ASSERT_TRUE(pivots.first()->mHandler()->DataValid);
    const QVector<int> windowRows = innerRows(*pivots.first()->Grid()->cube());
    ASSERT_GT(windowRows.size(), 3);
    drill(pivots.first()->Grid(), windowRows[2], 1, QStringLiteral("Sale Status"), QStringLiteral("window, first right click"));
    drill(pivots.first()->Grid(), windowRows[1], 0, QStringLiteral("Sale Status"), QStringLiteral("window, second right click"));
    closeWindows();

    // Customer Overview's pivot tab, from the customers list, reached by a click on its tab only.
    frmResultsGen* overview = openOverview<frmResultsGen>(busiestCustomer());
    ASSERT_TRUE(overview) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    DCubeWidget* grid = overviewPivot(overview);
    ASSERT_TRUE(grid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->cube()->RowCount() > 0; }, 5000));
    const QVector<int> overviewRows = innerRows(*grid->cube());
    ASSERT_GT(overviewRows.size(), 2);
    drill(grid, overviewRows[2], 1, QStringLiteral("Sale"), QStringLiteral("overview, first right click"));
    drill(grid, overviewRows[1], 0, QStringLiteral("Sale"), QStringLiteral("overview, second right click"));
}

}  // namespace
}  // namespace journeys
