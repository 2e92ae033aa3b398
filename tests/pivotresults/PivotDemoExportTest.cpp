// The pivot exports end to end over the demonstration database: a pivot report's window switched to
// its graph writes a slide into a new presentation, and its table into a spreadsheet file, each
// opened by the desktop afterwards (a picture of the graph view is written to the folder named by
// CB_PIVOT_IMAGES when set).
#include "detailtabs/Details2Fixture.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmPivotGraphMenus.h"
#include "framework/views/frmResults2.h"
#include "platform/office/PptxPresentation.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChartWidget.h"
#include <QProcess>

namespace {

class PivotDemoExportTest : public details2test::Details2Test {
protected:
    void TearDown() override
    {
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                if (qobject_cast<frmResults2*>(sub->widget()))
                    sub->close();
        settle();
        frmPivotGraphMenus::unload();
        KGUI_ListExchange::setExportFolder(QString());
        Details2Test::TearDown();
    }
    rt::FakeHost host;
};

TEST_F(PivotDemoExportTest, AReportsGraphToASlideAndItsTableToASpreadsheet)
{
    KGUI_ListExchange::setExportFolder(dir.path());
    ASSERT_TRUE(QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("cmdExec"), QStringLiteral("MnuPivSalesByCustDate")));
    settle();
    frmResults2* form = nullptr;
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        if (auto* w = qobject_cast<frmResults2*>(sub->widget()))
            form = w;
    ASSERT_TRUE(form);
    form->window()->resize(1100, 750);
    const auto pivot = form->mHandler();
    ASSERT_TRUE(pivot->DataValid);
    // The customers alone in the rows (the dates to the pages) keep the chart readable.
    const auto cube = form->Grid()->cube();
    ASSERT_EQ(cube->RowFields().Count(), 2);
    cube->RowFields().Item(1).setOrientation(dcPage);
    settle();

    // Graph: the chart takes the grid's place.
    ASSERT_TRUE(form->Execute(QStringLiteral("cmdGraph"), QString()));
    settle();
    EXPECT_TRUE(pivot->GraphView);
    EXPECT_TRUE(form->Graph()->isVisible());
    EXPECT_FALSE(form->Grid()->isVisible());
    const auto chart = form->GraphOle()->Object();
    EXPECT_GT(chart->SeriesCount(), 0);
    EXPECT_GT(chart->PointCount(1), 0);
    if (const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES"); !folder.isEmpty())
        form->window()->grab().save(folder + QStringLiteral("/pivot-graph.png"));

    // The edit menu's copy puts the chart on the clipboard as a picture.
    ASSERT_TRUE(form->Execute(QStringLiteral("cmdEditCopy"), QString()));
    EXPECT_FALSE(host.clipboard->image.isEmpty());

    // Ppt: a new presentation of one slide, opened afterwards.
    const QString deck = dir.filePath(QStringLiteral("report.pptx"));
    host.fileDialog->answers.enqueue({deck});
    ASSERT_TRUE(form->Execute(QStringLiteral("cmdPpt"), QString()));
    office::PptxPresentation read;
    ASSERT_TRUE(read.Open(deck)) << read.ErrorText().toStdString();
    const auto slides = read.Slides();
    ASSERT_EQ(slides.size(), 1);
    EXPECT_TRUE(slides[0].title.startsWith(pivot->TitleStr)) << slides[0].title.toStdString();
    EXPECT_EQ(slides[0].pictures.size(), 1);

    // Table, then Excel: the spreadsheet file is written and opened; a copy now gives the table's text.
    ASSERT_TRUE(form->Execute(QStringLiteral("cmdTable"), QString()));
    ASSERT_TRUE(form->Execute(QStringLiteral("cmdEditCopy"), QString()));
    EXPECT_TRUE(host.clipboard->content.contains(QLatin1Char('\t')));
    ASSERT_TRUE(form->Execute(QStringLiteral("cmdToExcel"), QString()));
    ASSERT_EQ(host.desktopOpen->opened.size(), 2);
    EXPECT_EQ(host.desktopOpen->opened[0], deck);
    const QString book = host.desktopOpen->opened[1];
    EXPECT_TRUE(book.endsWith(QLatin1String(".xlsx")));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(CB_TESTS_DIR "/pivotresults/pivot_xlsx_dump.py"), book});
    ASSERT_TRUE(p.waitForFinished(60000));
    if (p.exitCode() == 3)
        GTEST_SKIP() << "openpyxl is not installed";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray dump = p.readAllStandardOutput();
    EXPECT_TRUE(dump.contains("\"DataArea\"")) << dump.left(400).toStdString();
    EXPECT_TRUE(dump.contains("\"PivotTable\""));
}

}  // namespace
