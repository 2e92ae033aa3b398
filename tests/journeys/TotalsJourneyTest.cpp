// Totals as users read them: every ready report of the Reports menus run as a user runs it, and the
// lists and pivot tables of a Customer Overview: the text of every cell of a total row (and of a pivot's
// total column) fits its column, nothing cut with an ellipsis. A pivot's totals are switched on for
// the check. Then the graph of "Sales of a Salesperson by City": each bar's label is its value in the
// series' number format, whole within the plot area. Pictures: /tmp/journey-totals-*.png.
#include "journeys/StepsFixture.h"

#include "framework/clauses/Edit_FixedClause.h"
#include "framework/core/DaoDatabaseLayer.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_Layouts.h"
#include "platform/dao/Database.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResults2.h"
#include "framework/views/frmResultsGen.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeModel.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChartWidget.h"
#include "platform/widgets/GridColumnFit.h"

#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QLocale>
#include <QMap>
#include <QTabWidget>
#include <QGraphicsObject>

namespace {

using journeys::StepsFixture;

class TotalsJourney : public StepsFixture {
protected:
    // The cells of a list's total rows whose text is cut; the number of total rows in total.
    static QStringList cutTotals(QTableView* grid, int& totalRows)
    {
        QStringList cut;
        QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            bool total = false;
            for (int c = 0; c < model->columnCount() && !total; ++c)
                total = !grid->isColumnHidden(c) && model->index(r, c).data().toString().startsWith(QLatin1String("Total:"));
            if (!total)
                continue;
            ++totalRows;
            for (int c = 0; c < model->columnCount(); ++c)
                if (!grid->isColumnHidden(c) && GridColumnFit::CellWidth(*grid, model->index(r, c)) > grid->columnWidth(c))
                    cut << QStringLiteral("row %1 column %2 \"%3\" (%4 > %5)")
                               .arg(r)
                               .arg(c)
                               .arg(model->index(r, c).data().toString())
                               .arg(GridColumnFit::CellWidth(*grid, model->index(r, c)))
                               .arg(grid->columnWidth(c));
        }
        return cut;
    }
    // A pivot's totals switched on (every row and column field), then the cells of its total rows and
    // columns whose text is cut; the number of total cells in total.
    QStringList cutTotals(DCubeWidget* pivot, int& totalCells)
    {
        DCube& cube = *pivot->cube();
        for (DCubeFields* fields : {&cube.RowFields(), &cube.ColFields()})
            for (int i = 0; i < fields->Count(); ++i)
                fields->Item(i).setTotals(dcTotalsOn);
        settle(300);
        QStringList cut;
        QTableView* table = pivot->table();
        const auto* model = static_cast<const DCubeModel*>(table->model());
        for (int r = 0; r < cube.RowCount(); ++r)
            for (int c = 0; c < cube.ColCount(); ++c) {
                if (!cube.IsTotalRow(r) && !cube.IsTotalCol(c))
                    continue;
                ++totalCells;
                const QModelIndex cell = model->index(model->headRows() + r, model->headCols() + c);
                if (GridColumnFit::CellWidth(*table, cell) > table->columnWidth(cell.column()))
                    cut << QStringLiteral("row %1 column %2 \"%3\"").arg(r).arg(c).arg(cell.data().toString());
            }
        return cut;
    }
    // Runs a Reports menu row: its questions answered (the value given for the first row's caption, else
    // none given) and Run; the window it opens.
    QWidget* runReport(const QString& caption, const QMap<QString, QString>& answers)
    {
        const QList<QMdiSubWindow*> before = screen->mdiArea()->subWindowList();
        choose(caption);
        settle(300);
        auto opened = [&]() -> QWidget* {
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                if (!before.contains(sub) && sub->isVisible() && (qobject_cast<frmResults*>(sub->widget()) || qobject_cast<frmResults2*>(sub->widget())))
                    return sub->widget();
            return nullptr;
        };
        // The question window stays after its run: it is answered until the report's window opens.
        for (int round = 0; round < 3 && !opened(); ++round) {
            frmSpecifyParams* ask = prompt();
            if (!ask)
                break;
            if (Edit_FixedClause* filter = filterIn(ask); filter && filter->Lbl(1))
                for (auto it = answers.cbegin(); it != answers.cend(); ++it)
                    if (plain(filter->Lbl(1)->text()).contains(it.key()))
                        journeys::typeInto(filter->Txt(1), it.value());
            click(ask->cmdOK);
            settle(300);
        }
        return opened();
    }
};

TEST_F(TotalsJourney, EveryTotalIsReadableAndTheChartsLabelsAreInTheirNumberFormat)
{
    // The program's own profile (the shipped one copied beside the program), as users have it: the
    // saved layouts of the lists and the graphs' settings.
    DatabaseLayer::Install(std::make_shared<DaoDatabaseLayer>());
    startOnDemo();
    ASSERT_TRUE(KGUI_Layouts::ProfileDatabase() && KGUI_Layouts::ProfileDatabase()->isOpen());
    screen->showMaximized();
    settle(200);
    const QString city = scalar(QStringLiteral("SELECT TOP 1 City FROM Customer GROUP BY City ORDER BY COUNT(*) DESC")).toString();
    QStringList reports;
    const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(
        QStringLiteral("SELECT Caption FROM ZuRez_Menus WHERE Menu IN ('Menu_Dynamic_Reports', 'Menu_Dynamic_Database') "
                       "AND Command IN ('cmdListView', 'cmdView') ORDER BY Menu, Seq_No"),
        dao::Params{}, dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext())
        reports << rs->value(0).toString();
    rs->Close();
    ASSERT_GE(reports.size(), 10);

    int lists = 0, pivots = 0;
    for (const QString& report : reports) {
        SCOPED_TRACE(report.toStdString());
        QWidget* window = runReport(report, {{QStringLiteral("City"), city}});
        ASSERT_TRUE(window) << windowTitles().join(QStringLiteral(" | ")).toStdString() << " / "
                            << host.messageBox->prompts.join(QStringLiteral(" | ")).toStdString();
        if (auto* list = qobject_cast<frmResults*>(window)) {
            list->ctlObject()->CompleteFill();
            settle(200);
            int totalRows = 0;
            const QStringList cut = cutTotals(list->Grid(), totalRows);
            EXPECT_GE(totalRows, 1) << "the grand total";
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
            if (plain(report) == QLatin1String("Sales by Customer")) {
                list->Grid()->scrollToBottom();
                settle();
                picture(QStringLiteral("totals-sales-by-customer"));
            }
            ++lists;
        } else if (auto* pivot = qobject_cast<frmResults2*>(window)) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return pivot->mHandler()->DataValid; }, 5000));
            int totalCells = 0;
            const QStringList cut = cutTotals(pivot->Grid(), totalCells);
            EXPECT_GT(totalCells, 0);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
            ++pivots;
        }
        closeWindows();
    }
    EXPECT_GE(lists, 8);
    EXPECT_GE(pivots, 3);

    // Customer Overview's lists and pivot table, tab by tab.
    auto* overview = openOverview<frmResultsGen>(busiestCustomer());
    ASSERT_TRUE(overview) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    QTabWidget* tabs = overview->tabControl();
    ASSERT_TRUE(tabs);
    int checked = 0;
    for (int t = 0; t < tabs->count(); ++t) {
        SCOPED_TRACE(tabs->tabText(t).toStdString());
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(t).center());
        settle(300);
        for (SSDBGridWidget* grid : tabs->widget(t)->findChildren<SSDBGridWidget*>()) {
            int totalRows = 0;
            const QStringList cut = cutTotals(grid, totalRows);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
            checked += totalRows;
        }
        for (DCubeWidget* pivot : tabs->widget(t)->findChildren<DCubeWidget*>()) {
            const QStringList cut = cutTotals(pivot, checked);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
        }
    }
    EXPECT_GT(checked, 0);
    closeWindows();

    // The graph: the amounts of BRAMO's sales by city on the bars, as "#,##0.00" writes them.
    auto* pivot = qobject_cast<frmResults2*>(runReport(QStringLiteral("Sales of a Salesperson by City"), {{QStringLiteral("Salesperson"), QStringLiteral("BRAMO")}}));
    ASSERT_TRUE(pivot);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pivot->mHandler()->DataValid; }, 5000));
    // The report's window in front (the question window stays open after its run), maximised.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(pivot->parentWidget())) {
        screen->mdiArea()->setActiveSubWindow(sub);
        sub->showMaximized();
    }
    settle();
    QPushButton* graph = pivot->findChild<QPushButton*>(QStringLiteral("cmdGraph"));
    ASSERT_TRUE(graph);
    click(graph);
    settle(500);
    ASSERT_TRUE(pivot->mHandler()->GraphView) << host.messageBox->prompts.join(QStringLiteral(" | ")).toStdString();
    const GraphChart& chart = *pivot->GraphOle()->Object();
    QStringList expected;
    for (int k = 1; k <= chart.SeriesCount(); ++k) {
        const GraphSeries& s = chart.Series(k);
        if (!s.HasDataLabels)
            continue;
        // The amounts' own format, the counts' "0.00" (a field without a format of its own).
        EXPECT_TRUE(s.DataLabelsFormat == QLatin1String("#,##0.00") || s.DataLabelsFormat == QLatin1String("0.00"))
            << s.DataLabelsFormat.toStdString();
        for (int p = 1; p <= chart.PointCount(k); ++p)
            if (const auto v = chart.PointValue(k, p)) {
                QString text = QLocale(QLocale::English, QLocale::UnitedKingdom).toString(*v, 'f', 2);
                if (!s.DataLabelsFormat.contains(QLatin1Char(',')))
                    text.remove(QLatin1Char(','));
                expected << text;
            }
    }
    auto* view = pivot->Graph()->findChild<QGraphicsView*>();
    ASSERT_TRUE(view && view->scene());
    // The chart (Qt Charts is the program's library opened on first use: read through its properties).
    QGraphicsObject* drawn = nullptr;
    for (QGraphicsItem* item : view->scene()->items())
        if (QGraphicsObject* o = item->toGraphicsObject(); o && o->inherits("QChart"))
            drawn = o;
    ASSERT_TRUE(drawn);
    const QRectF plotArea = drawn->property("plotArea").toRectF();
    ASSERT_FALSE(plotArea.isEmpty());
    QStringList shown;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* label = dynamic_cast<QGraphicsSimpleTextItem*>(item);
        if (!label || !label->isVisible() || label->data(0).isNull() || label->parentItem() != drawn)
            continue;
        shown << label->text();
        EXPECT_TRUE(plotArea.contains(label->mapToParent(label->boundingRect()).boundingRect()))
            << label->text().toStdString() << " outside the plot area";
    }
    picture(QStringLiteral("totals-graph"));
    expected.sort();
    shown.sort();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, expected);
}

}  // namespace
