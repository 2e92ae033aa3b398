// The pivot window's row-field menu as a user meets it on the demonstration database: a right click
// with the mouse on a row heading of the real table, or on a field's button in the Rows bar, opens the
// menu "RowFields"; its items switch the field's totals and its codes or names on screen. The first
// screen shows every row heading filled. Pictures of the window with its menu open are written to the
// folder named by CB_PIVOT_IMAGES when set.
#include "pivotresults/PivotDemoFixture.h"
#include "detailtabs/Details2Fixture.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmPivotGraphMenus.h"
#include "framework/views/frmResults2.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeCore.h"
#include "platform/widgets/DCubeField.h"
#include "platform/widgets/DCubeFields.h"
#include "platform/widgets/DCubeWidget.h"
#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QPushButton>
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChartWidget.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class PivotMenusDemoTest : public pivottest::PivotDemoFixture {
protected:
    frmResults2* openPivot(const char* menuRow)
    {
        EXPECT_TRUE(QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("cmdExec"), QString::fromLatin1(menuRow)));
        settle();
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<frmResults2*>(sub->widget())) {
                w->window()->resize(1100, 750);
                screen->resize(1200, 850);
                screen->show();
                settle();
                return w;
            }
        return nullptr;
    }

    // Opens a menu by a right click on the widget at pos, records the items it shows and chooses one
    // ("" closes it without a choice); a picture of the window with the menu open is kept.
    QStringList rightClickAndChoose(QWidget* target, QPoint pos, const QString& item, const QString& picture)
    {
        QStringList shown;
        QPointer<QWidget> window = target->window();
        // Whatever else opens instead of the menu is closed, so that the test goes on.
        QTimer watchdog;
        int tries = 0;
        watchdog.setInterval(20);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                if (++tries > 100) {
                    watchdog.stop();
                    if (QWidget* other = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::activeModalWidget()) {
                        ADD_FAILURE() << "opened instead: " << other->metaObject()->className() << " " << other->windowTitle().toStdString();
                        other->close();
                    }
                }
                return;
            }
            watchdog.stop();
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator())
                    shown << a->objectName();
            keepPicture(window, menu, picture);
            for (QAction* a : menu->actions())
                if (!item.isEmpty() && a->objectName() == item) {
                    menu->setActiveAction(a);
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(menu, &enter);
                    return;
                }
            menu->close();
        });
        watchdog.start();
        QTest::mouseMove(target, pos);
        QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, pos);
        QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, pos);
        settle();
        watchdog.stop();
        return shown;
    }

    static void keepPicture(QWidget* window, QMenu* menu, const QString& name)
    {
        const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES");
        if (folder.isEmpty() || !window)
            return;
        QPixmap shot = window->grab();
        QPainter painter(&shot);
        painter.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
        painter.end();
        shot.save(QStringLiteral("%1/%2.png").arg(folder, name));
    }

    // A point on the table's cell of a row heading (level from 1) on grid row r, in the viewport's
    // coordinates: on the first line of the heading's span that is on screen.
    static QPoint headingCell(DCubeWidget* grid, int level, int row)
    {
        QTableView* table = grid->table();
        const auto* model = table->model();
        const int modelRow = model->rowCount() - grid->cube()->RowCount() + row;
        const QRect r = table->visualRect(model->index(modelRow, level - 1)).intersected(table->viewport()->rect());
        return QPoint(r.center().x(), r.top() + table->rowHeight(modelRow) / 2);
    }

    static int totalRows(DCube& cube)
    {
        int n = 0;
        for (int r = 0; r < cube.RowCount(); ++r)
            n += cube.IsTotalRow(r) ? 1 : 0;
        return n;
    }
};

TEST_F(PivotMenusDemoTest, TheRowFieldMenuOpensFromTheRowHeadingsAndTheRowsBarAndItsItemsWork)
{
    frmResults2* form = openPivot("MnuPivSalesByCustDate");
    ASSERT_TRUE(form);
    DCubeWidget* grid = form->Grid();
    const auto cube = grid->cube();
    ASSERT_TRUE(form->mHandler()->DataValid);
    ASSERT_EQ(cube->RowFields().Count(), 2);
    // One date chosen in its button's list and the date dropped on the pages (as the user does): the
    // customers alone in the rows may show totals (the average sale has none by date).
    DCubeField& date = cube->RowFields().Item(1);
    QVector<bool> one(date.ItemCount(), false);
    one[0] = true;
    grid->core().showItems(date.Name(), one);
    grid->core().moveField(date.Name(), dcPage, 0);
    settle();
    ASSERT_EQ(cube->RowFields().Count(), 1);
    DCubeField& customer = cube->RowFields().Item(0);
    ASSERT_EQ(customer.Name(), "Customer");
    ASSERT_EQ(customer.Totals(), dcTotalsNone);
    ASSERT_EQ(totalRows(*cube), 0);
    QTableView* table = grid->table();

    // A right click on a customer's heading in the table opens the row-field menu; Show Totals.
    QStringList shown = rightClickAndChoose(table->viewport(), headingCell(grid, 1, 0), QStringLiteral("Menu_Show_Totals"),
                                            QStringLiteral("pivot-rowfield-menu"));
    EXPECT_EQ(shown, (QStringList{"Menu_Show_Totals", "Menu_Show_Codes"}));
    EXPECT_EQ(form->mHandler()->LastRightClickedField(), "Customer");
    EXPECT_EQ(customer.Totals(), dcTotalsOn);
    EXPECT_EQ(totalRows(*cube), 1);

    // The same menu from the field's button in the Rows bar; Hide Totals: the totals row is gone.
    QToolButton* button = grid->fieldButton(QStringLiteral("Customer"));
    ASSERT_TRUE(button);
    shown = rightClickAndChoose(button, button->rect().center(), QStringLiteral("Menu_Hide_Totals"), QStringLiteral("pivot-rowfield-menu-button"));
    EXPECT_EQ(shown, (QStringList{"Menu_Hide_Totals", "Menu_Show_Codes"}));
    EXPECT_EQ(customer.Totals(), dcTotalsNone);
    EXPECT_EQ(totalRows(*cube), 0);

    // Codes, then names again, on the headings shown.
    const QString name = cube->RowHeading(1, 0);
    rightClickAndChoose(table->viewport(), headingCell(grid, 1, 0), QStringLiteral("Menu_Show_Codes"), QString());
    const QString code = cube->RowHeading(1, 0);
    EXPECT_NE(code, name);
    bool number = false;
    code.trimmed().toInt(&number);
    EXPECT_TRUE(number) << code.toStdString();
    EXPECT_EQ(table->model()->data(table->model()->index(table->model()->rowCount() - cube->RowCount(), 0)).toString(), code);
    shown = rightClickAndChoose(table->viewport(), headingCell(grid, 1, 0), QStringLiteral("Menu_Show_Names"), QString());
    EXPECT_EQ(shown, (QStringList{"Menu_Show_Totals", "Menu_Show_Names"}));
    EXPECT_EQ(cube->RowHeading(1, 0), name);
}

TEST_F(PivotMenusDemoTest, TheFirstScreenShowsEachGroupsHeadingAndForbiddenTotalsAreOfferedGreyed)
{
    frmResults2* form = openPivot("MnuPivAvgBySalesperson");
    ASSERT_TRUE(form);
    DCubeWidget* grid = form->Grid();
    const auto cube = grid->cube();
    QTableView* table = grid->table();
    // The first salesperson's group is taller than the view: its heading stands on the group's first
    // row on screen, at the top and after scrolling into the group.
    const int firstRow = table->model()->rowCount() - cube->RowCount();
    ASSERT_GT(table->rowSpan(firstRow, 0) * table->rowHeight(firstRow), table->viewport()->height());
    const QString person = cube->RowHeading(1, 0);
    ASSERT_FALSE(person.isEmpty());
    for (int scrolled : {0, 3}) {
        SCOPED_TRACE(scrolled);
        table->scrollToTop();
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + scrolled * table->rowHeight(firstRow));
        settle();
        const QImage picture = table->viewport()->grab().toImage();
        if (const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES"); !folder.isEmpty() && scrolled)
            form->window()->grab().save(folder + QStringLiteral("/pivot-first-screen-scrolled.png"));
        // Ink in the heading column's first line on screen: the salesperson's name.
        const int top = std::max(0, table->rowViewportPosition(firstRow));
        int ink = 0;
        for (int y = top + 2; y < top + table->rowHeight(firstRow) - 2; ++y)
            for (int x = 4; x < table->columnWidth(0) - 4; ++x)
                ink += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(ink, 10);
    }

    // The salesperson's totals are forbidden (the average has none by date): the menu offers them greyed.
    QStringList enabled;
    table->scrollToTop();
    settle();
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (a->isVisible())
                    enabled << a->objectName() + (a->isEnabled() ? "" : " (greyed)");
            menu->close();
        }
    });
    QTest::mousePress(table->viewport(), Qt::RightButton, Qt::NoModifier, headingCell(grid, 1, 0));
    settle();
    EXPECT_EQ(enabled, QStringList{"Menu_Show_Totals (greyed)"});
}

TEST_F(PivotMenusDemoTest, TheGraphLabelsWhatFitsAndTitlesItsAxesByTheDataShown)
{
    frmResults2* form = openPivot("MnuPivAvgBySalesperson");
    ASSERT_TRUE(form);
    QPushButton* graphButton = form->picButtonBar->findChild<QPushButton*>(QStringLiteral("cmdGraph"));
    ASSERT_TRUE(graphButton);
    QTest::mouseClick(graphButton, Qt::LeftButton);
    settle();
    ASSERT_TRUE(form->Graph()->isVisible());
    auto* view = form->Graph()->findChild<QChartView*>();
    ASSERT_TRUE(view && view->chart());
    QChart* chart = view->chart();
    const int categories = form->GraphOle()->Object()->PointCount(1);
    ASSERT_GT(categories, 1000);
    if (const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES"); !folder.isEmpty())
        form->window()->grab().save(folder + QStringLiteral("/pivot-graph-labels.png"));

    // Every n-th category is labelled, n large enough that the labels (upright or across) keep apart.
    const QList<QAbstractAxis*> across = chart->axes(Qt::Horizontal);
    ASSERT_EQ(across.size(), 1);
    auto* axis = qobject_cast<QCategoryAxis*>(across.first());
    ASSERT_TRUE(axis);
    const QStringList labels = axis->categoriesLabels();
    ASSERT_GE(labels.size(), 2);
    EXPECT_LT(labels.size(), categories / 10);
    const double apart = chart->plotArea().width() / categories * (axis->endValue(labels[1]) - axis->endValue(labels[0]));
    const QFontMetricsF fm(axis->labelsFont());
    double extent = fm.height();
    if (axis->labelsAngle() == 0)
        for (const QString& label : labels)
            extent = std::max(extent, fm.horizontalAdvance(label));
    EXPECT_GE(apart, extent);

    // The value axes are titled with the data fields they show: the count on the left, the average
    // sale (of another size) on the right.
    QStringList titles;
    for (QAbstractAxis* a : chart->axes(Qt::Vertical))
        titles << a->titleText();
    EXPECT_EQ(titles, (QStringList{"Number of Sales", "Average Sale"}));
}

}  // namespace
