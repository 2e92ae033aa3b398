// The Customer Overview, a generated window with tab pages, opened from the customers list as a user
// opens it: maximised, at its normal size and tiled with the list. Each time every tab, the one shown
// first before any other is clicked, shows its grid with rows on screen (a page laid out before the tab
// control had its size stayed a blank grey area). Pictures go to /tmp/journey-overview-*.png.
#include "journeys/JourneyFixture.h"

#include "framework/views/frmResultsGen.h"
#include "framework/views/frmSpecifyParams.h"

#include <QTabBar>
#include <QTabWidget>

namespace journeys {
namespace {

class OverviewTabsJourney : public JourneyFixture {
protected:
    // The customers list, with the row of the customer whose contacts, sales and communications fill
    // every page of the overview.
    SSDBGridWidget* customers(int& row)
    {
        const QString name = scalar(QStringLiteral(
            "SELECT TOP 1 k.Customer_Name FROM Customer AS k WHERE k.Customer IN (SELECT Customer FROM Contact) "
            "AND k.Customer IN (SELECT Customer FROM Sale) AND k.Customer IN (SELECT Customer FROM Communication) "
            "ORDER BY k.Customer")).toString();
        SSDBGridWidget* grid = listOf(QStringLiteral("Customers"));
        row = -1;
        for (int r = 0; grid && r < grid->model()->rowCount() && row < 0; ++r)
            for (int c = 0; c < grid->model()->columnCount() && row < 0; ++c)
                if (!grid->isColumnHidden(c) && grid->model()->index(r, c).data().toString() == name)
                    row = r;
        EXPECT_GE(row, 0) << name.toStdString();
        return grid;
    }
    // Right click on the customer > Customer Overview, and OK on the window that asks which customer.
    frmResultsGen* openOverview(SSDBGridWidget* grid, int row)
    {
        const QList<frmResultsGen*> before = windows<frmResultsGen>();
        // The row clicked is marked, so the overview opens on its customer at once.
        rightClickCell(grid, row, firstShown(grid), QStringLiteral("Customer Overview"));
        if (prompt())
            return nullptr;
        settle(300);
        for (frmResultsGen* w : windows<frmResultsGen>())
            if (!before.contains(w))
                return w;
        return nullptr;
    }
    // Every window but the home screen closed.
    void closeWindows()
    {
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (!dynamic_cast<Clientbook::frmSwitchboard*>(sub->widget()))
                sub->close();
        settle(200);
    }
    static int firstShown(QTableView* grid)
    {
        int c = 0;
        while (c < grid->model()->columnCount() && grid->isColumnHidden(c))
            ++c;
        return c;
    }
    // What keeps a page's table from showing rows on screen; empty when it shows them.
    static QString rowsShown(QWidget* page)
    {
        QTableView* table = nullptr;
        for (QTableView* t : page->findChildren<QTableView*>())
            if (t->isVisibleTo(page))
                table = t;
        if (!table)
            return QStringLiteral("no table shows");
        const QRect view = table->viewport()->rect();
        if (view.width() <= 0 || view.height() <= 0)
            return QStringLiteral("the table's viewport is %1x%2").arg(view.width()).arg(view.height());
        if (table->model()->rowCount() == 0)
            return QStringLiteral("the table has no rows");
        const QRect first = table->visualRect(table->model()->index(0, firstShown(table)));
        if (!view.intersects(first))
            return QStringLiteral("the first row lies outside the viewport");
        // On screen: not cut away by the page or the window around it.
        const QRect onPage(table->viewport()->mapTo(page, first.topLeft()), first.size());
        if (!page->rect().intersects(onPage) || table->viewport()->visibleRegion().isEmpty())
            return QStringLiteral("the table lies outside its page (%1x%2 at %3,%4 in a page %5x%6)")
                .arg(table->width())
                .arg(table->height())
                .arg(table->mapTo(page, QPoint(0, 0)).x())
                .arg(table->mapTo(page, QPoint(0, 0)).y())
                .arg(page->width())
                .arg(page->height());
        return QString();
    }
    // Every tab of the window, the current one first as it shows, then each clicked in turn.
    QStringList tabFaults(frmResultsGen* gen, const QString& how)
    {
        QStringList faults;
        QTabWidget* tabs = gen->tabControl();
        if (!tabs || tabs->count() < 2)
            return {how + QStringLiteral(": no tabs")};
        picture(QStringLiteral("overview-") + how);
        const int first = tabs->currentIndex();
        QList<int> order{first};
        for (int i = 0; i < tabs->count(); ++i)
            if (i != first)
                order << i;
        for (const int i : order) {
            if (i != tabs->currentIndex()) {
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                settle(200);
            }
            if (const QString fault = rowsShown(tabs->widget(i)); !fault.isEmpty())
                faults << QStringLiteral("%1, tab \"%2\"%3: %4").arg(how, tabs->tabText(i), i == first ? QStringLiteral(" as opened") : QString(), fault);
        }
        return faults;
    }
};

TEST_F(OverviewTabsJourney, EveryTabShowsItsRowsMaximisedNormalAndTiled)
{
    startOnDemo();
    screen->showMaximized();
    settle(200);
    QStringList faults;
    for (const QString& how : {QStringLiteral("maximised"), QStringLiteral("normal"), QStringLiteral("tiled")}) {
        closeWindows();
        int row = -1;
        SSDBGridWidget* grid = customers(row);
        ASSERT_TRUE(grid && row >= 0) << windowTitles().join(QStringLiteral(" | ")).toStdString();
        auto* list = qobject_cast<QMdiSubWindow*>(windows<frmResults>().first()->parentWidget());
        ASSERT_TRUE(list);
        // A window opens maximised over a maximised one.
        if (how == QLatin1String("maximised"))
            list->showMaximized();
        else
            list->showNormal();
        settle(100);
        frmResultsGen* gen = openOverview(grid, row);
        ASSERT_TRUE(gen) << how.toStdString() << ": " << windowTitles().join(QStringLiteral(" | ")).toStdString();
        auto* sub = qobject_cast<QMdiSubWindow*>(gen->parentWidget());
        ASSERT_TRUE(sub);
        if (how == QLatin1String("maximised")) {
            EXPECT_TRUE(sub->isMaximized());
        }
        // Restored, as its window's restore button does.
        if (how != QLatin1String("maximised") && sub->isMaximized()) {
            sub->showNormal();
            settle(200);
        }
        if (how == QLatin1String("tiled")) {
            QAction* tile = screen->itemNamed(QStringLiteral("Menu_Window_Tile_Hor"));
            ASSERT_TRUE(tile);
            tile->trigger();
            settle(300);
        }
        faults << tabFaults(gen, how);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace journeys
