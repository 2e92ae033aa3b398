// The pivot exports end to end over the demonstration database: a pivot report's window switched to
// its graph writes a slide into a new presentation, and its table into a spreadsheet file, each
// opened by the desktop afterwards (a picture of the graph view is written to the folder named by
// CB_PIVOT_IMAGES when set).
#include "pivotresults/PivotDemoFixture.h"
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
#include "platform/office/SystemDocRenderer.h"
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

class PivotDemoExportTest : public pivottest::PivotDemoFixture {
protected:
    void TearDown() override
    {
        closeAll();
        KGUI_ListExchange::setExportFolder(QString());
        PivotDemoFixture::TearDown();
    }
    rt::FakeHost host;

    static int emptyPoints(const GraphChart& chart)
    {
        int n = 0;
        for (int k = 1; k <= chart.SeriesCount(); ++k)
            for (int p = 1; p <= chart.PointCount(k); ++p)
                n += chart.PointValue(k, p) ? 0 : 1;
        return n;
    }

    // The office suite opens the presentation and draws the chart as a chart: the page of the PDF it
    // makes carries the axis title as text (a picture carries none). The page is kept as a picture in
    // the folder named by CB_PIVOT_IMAGES when set.
    void convertsWithItsChart(const QString& deck, const QString& axisTitle)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            return;
        const QString pdf = QFileInfo(deck).absolutePath() + QLatin1Char('/') + QFileInfo(deck).completeBaseName() + ".pdf";
        office::SystemDocRenderer().convert(deck, pdf);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(5).startsWith("%PDF"));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        if (!text.waitForFinished(60000))
            return;
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(words.contains(axisTitle)) << words.left(400).toStdString();
        if (const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES"); !folder.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                           QStringLiteral("-singlefile"), pdf, folder + QStringLiteral("/pivot-slide")});
    }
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
    // The chart is a chart part of the slide, holding the graph's categories and values.
    ASSERT_EQ(slides[0].charts.size(), 1);
    EXPECT_TRUE(slides[0].pictures.isEmpty());
    const QByteArray xml = read.Part(slides[0].charts[0]);
    EXPECT_TRUE(xml.contains("<c:barChart>"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<c:v>%1</c:v>").arg(chart->CategoryName(1)).toUtf8()));
    // Each series names the categories and holds its values; an empty cell is a gap.
    EXPECT_EQ(xml.count("<c:pt idx="), 2 * chart->PointCount(1) * chart->SeriesCount() - emptyPoints(*chart));
    convertsWithItsChart(deck, chart->ValueAxis.Title);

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
