// The pivot graph: the data sheet and series the handler plots from the grid, the saved series
// formats of the graph settings table (applied when plotting, saved after a question), the value
// axis held at zero, zeroes left blank, the switch between table and chart.
#include "pivotresults/PivotGraphFixture.h"
#include "support/QStringPrinter.h"
#include "platform/widgets/GraphChartControl.h"
#include "platform/widgets/GraphChartRender.h"
#include "platform/widgets/GraphChartSheet.h"
#include "platform/office/PptxPresentation.h"
#include <QProcess>
#include "platform/widgets/GraphSeriesDialog.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include "datalib/expr/OP_Lib.h"
#include <QImage>

namespace {

using pivotresults::PivotGraphFixture;

class PivotGraphTest : public PivotGraphFixture {
protected:
    // Two data fields, customers by region in the rows, products in the columns.
    void showSales()
    {
        ASSERT_EQ(show("get (Qty, Price) @() by (Region, Customer, Product)"), 0);
        cube->dragField(QStringLiteral("Product"), dcColumn);
    }
};

TEST_F(PivotGraphTest, DataSheetAndSeriesFromTheGridWithDefaultFormats)
{
    showSales();
    ASSERT_TRUE(handler->Execute(QStringLiteral("cmdGraph"), QString()));
    EXPECT_TRUE(handler->GraphView);
    EXPECT_TRUE(ole->Visible());
    EXPECT_FALSE(cube->Visible());
    // Row labels join the row headings with blanks; a series is named by its column headings and,
    // with several data items, the data field's caption; empty cells stay empty.
    EXPECT_EQ(sheet(), (QStringList{"|Apples Qty|Apples Price|Pears Qty|Pears Price|Plums Qty|Plums Price",
                                    "North Smith|10|2|5|4||", "North Jones|2|2|4|1||", "North Brown|||||3|1",
                                    "South Smith|7|3||||"}));
    ASSERT_EQ(chart->SeriesCount(), 6);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(chart->Series(k).ChartType, GraphChart::xlColumnClustered);
        EXPECT_TRUE(chart->Series(k).HasDataLabels);
        EXPECT_EQ(chart->Series(k).DataLabelsFormat, "0.00");
        EXPECT_FALSE(chart->Series(k).InteriorColor);
    }
    EXPECT_EQ(chart->ValueAxis.Title, OP_Lib::OP_GetCaption(handler->GetColExpr(0)));
    EXPECT_EQ(chart->ValueAxis.TickLabelsFormat, "0.00");
    EXPECT_TRUE(chart->ValueAxis.HasTitle);
    EXPECT_FALSE(chart->ValueAxis.HasMajorGridlines);
    EXPECT_FALSE(chart->CategoryAxis.HasMajorGridlines);
    EXPECT_TRUE(chart->HasLegend);
    EXPECT_EQ(chart->LegendPosition, GraphChart::xlLegendTop);
    EXPECT_EQ(chart->ChartAreaFont.Name, "Arial");
    EXPECT_EQ(chart->ChartAreaFont.Size, 12);
    EXPECT_EQ(handler->ColumnMeaning(0, 255), "Qty @Product=\"Apples\"");
    EXPECT_EQ(handler->ColumnMeaning(0, 5), "Qty @");

    // Back to the table; the window's toggle goes to the chart again.
    handler->Execute(QStringLiteral("cmdTable"), QString());
    EXPECT_FALSE(ole->Visible());
    EXPECT_TRUE(cube->Visible());
    handler->Execute(QStringLiteral("cmdToggleView"), QString());
    EXPECT_TRUE(handler->GraphView);
}

TEST_F(PivotGraphTest, SwitchingBeforeAConfigurationDoesNothing)
{
    handler->SetViewMode(true);
    EXPECT_FALSE(handler->GraphView);
    EXPECT_FALSE(ole->Visible());
    EXPECT_EQ(chart->SheetRows(), 0);
}

TEST_F(PivotGraphTest, SavedFormatsApplyAndALineSeriesShowsNoDataLabels)
{
    showSales();
    const auto insert = [&](const QString& field, int type, qint64 colour, bool labels, const QString& yTitle) {
        profile->Execute(QStringLiteral("INSERT INTO ZuRez_GraphSetting (Field, SeriesType, Color, Border, GradientStyle, GradientVariant, "
                                        "GradientDegree, MarkerStyle, HasDataLabels, DataLabelsFontName, DataLabelsFontSize, "
                                        "DataLabelsFontBold, DataLabelsFormat, yTitle) VALUES (?, ?, ?, 1, 1, 2, 0.5, -4142, ?, "
                                        "'Courier', 9, -1, '#,##0.0', ?)"),
                         dao::Params{field, double(type), double(colour), labels, yTitle});
    };
    // Apples' quantity as a line, even though its row asks for data labels; Apples' price as columns
    // in a colour of its own (blue-green-red order), with a gradient and the saved label format.
    insert(QStringLiteral("Qty @Product=\"Apples\""), 4, 0x0000FF, true, QStringLiteral("Quantity sold"));
    insert(QStringLiteral("Price @Product=\"Apples\""), 51, 0x00FF00, true, QString());
    handler->SetViewMode(true);

    const GraphSeries& line = chart->Series(1);
    EXPECT_EQ(line.ChartType, GraphChart::xlLine);
    EXPECT_FALSE(line.HasDataLabels);
    EXPECT_EQ(line.InteriorColor.value_or(0), 0x0000FFu);
    EXPECT_EQ(line.MarkerStyle, GraphChart::xlNone);
    EXPECT_EQ(chart->ValueAxis.Title, "Quantity sold");

    const GraphSeries& columns = chart->Series(2);
    EXPECT_EQ(columns.ChartType, GraphChart::xlColumnClustered);
    EXPECT_TRUE(columns.HasDataLabels);
    EXPECT_EQ(columns.DataLabelsFormat, "#,##0.0");
    EXPECT_EQ(columns.DataLabelsFont.Name, "Courier");
    EXPECT_TRUE(columns.DataLabelsFont.Bold);
    EXPECT_EQ(columns.GradientStyle, 1);
    EXPECT_EQ(columns.GradientVariant, 2);
    EXPECT_DOUBLE_EQ(columns.GradientDegree, 0.5);
    // A column without a row keeps the defaults.
    EXPECT_EQ(chart->Series(3).ChartType, GraphChart::xlColumnClustered);
    EXPECT_EQ(chart->Series(3).DataLabelsFormat, "0.00");

    // The chart renders with the saved formats.
    const QImage image = GraphChartRender::Render(*chart, QSize(400, 260));
    EXPECT_EQ(image.size(), QSize(400, 260));
}

TEST_F(PivotGraphTest, TheValueAxisStartsAndEndsAtZero)
{
    // Quantities of 3 to 12 would start the axis above 0; negated they would end it below 0.
    const struct {
        const char* sql;
        std::optional<double> minimum, maximum;
    } cases[] = {
        {"UPDATE Sale SET Qty = Qty", 0.0, std::nullopt},
        {"UPDATE Sale SET Qty = -Qty", std::nullopt, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        run(QString::fromLatin1(c.sql));
        ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
        handler->SetViewMode(true);
        EXPECT_EQ(chart->ValueAxis.MinimumScale, c.minimum);
        EXPECT_EQ(chart->ValueAxis.MaximumScale, c.maximum);
        EXPECT_FALSE(chart->HasLegend);  // one series
        handler->SetViewMode(false);
    }
}

TEST_F(PivotGraphTest, BlankZeroesLeavesEmptyCells)
{
    run(QStringLiteral("UPDATE Sale SET Qty = 0 WHERE Product = 'Plums'"));
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    const struct {
        bool blank;
        const char* plums;
    } cases[] = {{false, "North Plums|0"}, {true, "North Plums|"}};
    for (const auto& c : cases) {
        handler->BlankZeroes = c.blank;
        handler->SetViewMode(true);
        EXPECT_EQ(sheet().value(3), QString::fromLatin1(c.plums)) << c.blank;
        handler->SetViewMode(false);
    }
}

TEST_F(PivotGraphTest, SettingsAreSavedOnlyAfterYes)
{
    showSales();
    handler->SetViewMode(true);
    chart->Series(1).ChartType = GraphChart::xlLine;
    chart->Series(1).InteriorColor = 0x123456;
    chart->Series(2).HasDataLabels = false;

    // No (the default button) writes nothing.
    host.messageBox->answers.enqueue(rt::vbNo);
    ASSERT_TRUE(handler->Execute(QStringLiteral("cmdSettingsSave"), QString()));
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Do you want to save graph settings ?"});
    EXPECT_EQ(host.messageBox->styles, QList<int>{260});
    EXPECT_TRUE(settings().isEmpty());

    host.messageBox->answers.enqueue(rt::vbYes);
    handler->GraphSettingsSave();
    EXPECT_EQ(host.messageBox->prompts.last(), "Settings saved!");
    const QStringList rows = settings();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], "Price @Product=\"Apples\": 51  False Qty Apples Price");
    EXPECT_EQ(rows[3], "Qty @Product=\"Apples\": 4 1193046 True " + OP_Lib::OP_GetCaption(handler->GetColExpr(0)) + " Apples Qty");

    // The next plot of the same column meanings looks the same; saving again edits the rows.
    handler->SetViewMode(false);
    handler->SetViewMode(true);
    EXPECT_EQ(chart->Series(1).ChartType, GraphChart::xlLine);
    EXPECT_EQ(chart->Series(1).InteriorColor.value_or(0), 0x123456u);
    EXPECT_FALSE(chart->Series(2).HasDataLabels);
    host.messageBox->answers.enqueue(rt::vbYes);
    handler->GraphSettingsSave();
    EXPECT_EQ(settings().size(), 6);
}

TEST_F(PivotGraphTest, SelectedCellsAreMarkedInTheChart)
{
    showSales();
    handler->SetViewMode(true);
    cube->setSelStartCol(0);
    cube->setSelEndCol(1);
    cube->setSelStartRow(1);
    cube->setSelEndRow(1);
    handler->HighlightSelectedCells();
    EXPECT_EQ(chart->Highlighted, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

}  // namespace

namespace {

class PivotChartControlTest : public pivotresults::PivotGraphFixture {};

TEST_F(PivotChartControlTest, TheChartControlTakesTheGridWithLabelsAndLegendTextsButNoSavedFormats)
{
    run(QStringLiteral("UPDATE Sale SET Qty = 0 WHERE Product = 'Plums'"));
    ASSERT_EQ(show("get (Qty, Price) @() by (Region, Customer, Product)"), 0);
    cube->dragField(QStringLiteral("Product"), dcColumn);
    profile->Execute(QStringLiteral("INSERT INTO ZuRez_GraphSetting (Field, SeriesType) VALUES (?, 4)"),
                     dao::Params{rt::Variant(QStringLiteral("Qty @Product=\"Apples\""))});
    const auto control = GraphChartControl::create();
    handler->Connect(cube, control);
    handler->BlankZeroes = true;
    handler->SetViewMode(true);
    EXPECT_TRUE(control->Visible());
    EXPECT_FALSE(cube->Visible());
    EXPECT_EQ(control->RowCount(), 4);
    EXPECT_EQ(control->ColumnCount(), 6);
    EXPECT_EQ(control->RowLabelCount(), 3);
    EXPECT_EQ(control->ColumnLabelCount(), 2);
    // Label 3 holds the outer level, label 2 the inner one, label 1 stays empty.
    EXPECT_EQ(control->RowLabel(1, 3), "North");
    EXPECT_EQ(control->RowLabel(1, 2), "Smith");
    EXPECT_EQ(control->RowLabel(1, 1), "");
    EXPECT_EQ(control->LegendText(1), "Apples Qty");
    EXPECT_EQ(control->LegendText(6), "Plums Price");
    EXPECT_DOUBLE_EQ(control->Data(1, 1), 10);
    // Zeroes are plotted as they are; no saved format is read.
    EXPECT_EQ(control->Chart()->Cell(4, 6), rt::Variant(0.0));
    EXPECT_EQ(control->Chart()->Series(1).ChartType, GraphChart::xlColumnClustered);
    EXPECT_TRUE(control->ShowLegend);
    EXPECT_EQ(control->Chart()->CategoryName(1), "North Smith");
}

// A click on a point of the chart control marks its row and selects as a click on the table's row
// does; with SelectRange the rows from the point before, widened to whole groups.
TEST_F(PivotChartControlTest, PointsChosenInTheChartMakeTheSelection)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Customer, Product)"), 0);
    cube->dragField(QStringLiteral("Product"), dcColumn);
    const auto control = GraphChartControl::create();
    handler->Connect(cube, control);
    handler->SetViewMode(true);
    ASSERT_EQ(control->RowCount(), 4);
    auto marks = [&] {
        QStringList out;
        for (int r = 1; r <= control->RowCount(); ++r)
            out << control->RowLabel(r, 1);
        return out;
    };
    handler->SelectInGraph(false, 2);
    EXPECT_EQ(marks(), (QStringList{"", "###", "", ""}));
    EXPECT_EQ(selection(), "Region=\"N\", Customer=3");
    handler->SelectInGraph(true, 4);
    EXPECT_EQ(marks(), (QStringList{"###", "###", "###", "###"}));
    EXPECT_EQ(selection(), "Region=(\"N\", \"S\")");
    // A point outside the chart selects nothing.
    handler->SelectInGraph(false, 9);
    EXPECT_EQ(selection(), "");
}

// The drill-down menu's array: elements 1 and up unloaded, then candidate k fills element k - 1 with
// its tag and caption; a hidden field leaves its element as it was; no candidate beeps.
TEST_F(PivotChartControlTest, TheDrillDownMenuIsBuiltFromTheGroupingFields)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    int beeps = 0;
    handler->setBeeper([&] { ++beeps; });
    const QX_FieldPtr city = QX_LibGlobals::QX_Fields()->item(QStringLiteral("City"));
    ASSERT_TRUE(city);
    city->setVisible(false);
    using Element = KGUI_PivotGraph::MenuElement;
    KGUI_PivotGraph::MenuElements menu{{0, Element{"Old0", "Old"}}, {1, Element{"Old1", "Old"}}, {7, Element{"Old7", "Old"}}};
    handler->BuildDrillDownMenu(menu);
    city->setVisible(true);
    const KGUI_PivotGraph::MenuElements expected{{0, Element{"DrillDownBy_Region", "Reg"}},
                                                 {2, Element{"DrillDownBy_Customer", "Customer"}},
                                                 {3, Element{"DrillDownBy_Product", "Product"}},
                                                 {4, Element{"DrillDownBy_Sold", "Sold"}}};
    EXPECT_EQ(menu, expected);
    EXPECT_EQ(beeps, 0);
    lists->fields.clear();
    handler->BuildDrillDownMenu(menu);
    EXPECT_EQ(menu, (KGUI_PivotGraph::MenuElements{{0, Element{"DrillDownBy_Region", "Reg"}}}));
    EXPECT_EQ(beeps, 1);
}

}  // namespace

namespace {

class PivotSeriesDialogTest : public pivotresults::PivotGraphFixture {};

TEST_F(PivotSeriesDialogTest, TheDialogWritesTheChosenFormatIntoTheSeriesShown)
{
    ASSERT_EQ(show("get (Qty, Price) @() by (Region, Product)"), 0);
    handler->SetViewMode(true);
    GraphSeriesDialog dialog(chart);
    ASSERT_EQ(dialog.cboSeries->count(), 2);
    dialog.cboSeries->setCurrentIndex(1);
    EXPECT_EQ(dialog.txtFormat->text(), "0.00");
    dialog.cboType->setCurrentIndex(dialog.cboType->findData(GraphChart::xlLine));
    dialog.chkLabels->setChecked(true);
    dialog.txtFormat->setText(QStringLiteral("#,##0"));
    int redraws = 0;
    auto link = chart->Updated.connect([&] { ++redraws; });
    dialog.apply();
    link.disconnect();
    EXPECT_EQ(redraws, 1);
    const GraphSeries& s = chart->Series(2);
    EXPECT_EQ(s.ChartType, GraphChart::xlLine);
    EXPECT_FALSE(s.HasDataLabels);  // a line shows no data labels
    EXPECT_EQ(s.DataLabelsFormat, "#,##0");
    EXPECT_EQ(chart->Series(1).ChartType, GraphChart::xlColumnClustered);
    if (const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES"); !folder.isEmpty())
        dialog.grab().save(folder + QStringLiteral("/series-dialog.png"));
}

}  // namespace

namespace {

class PivotChartSheetTest : public pivotresults::PivotGraphFixture {};

TEST_F(PivotChartSheetTest, TheSpreadsheetChartTakesTheValuesBesideTheRowHeadingsAndChartsThem)
{
    ASSERT_EQ(show("get (Qty, Price) @() by (Region, Customer, Product)"), 0);
    cube->dragField(QStringLiteral("Product"), dcColumn);
    const auto host = GraphChartSheet::create();
    host->Path = dir.filePath(QStringLiteral("chart.xlsx"));
    handler->Connect(cube, host);
    handler->SetViewMode(true);
    EXPECT_TRUE(host->Visible());
    EXPECT_TRUE(host->HasLegend);
    // Row headings from the innermost level in column 1 to the outermost in column 2, values beside.
    const GraphChart& sheet = *host->Sheet();
    EXPECT_EQ(sheet.Cell(1, 1).toString(), "Smith");
    EXPECT_EQ(sheet.Cell(1, 2).toString(), "North");
    EXPECT_EQ(sheet.Cell(1, 3).toDouble(), 10);
    EXPECT_EQ(sheet.Cell(4, 1).toString(), "Smith");
    EXPECT_EQ(sheet.Cell(4, 2).toString(), "South");
    EXPECT_EQ(sheet.SheetCols(), 8);
    // The file holds a native chart of six series over the used range, its legend at the top.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys, zipfile; x = zipfile.ZipFile(sys.argv[1]).read('xl/charts/chart1.xml').decode(); "
                                                  "print(x.count('<c:ser>'), x.count('<c:legendPos val=\"t\"/>'), 'Sheet1!$A$1:$B$4' in x)"),
             host->Path});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), "6 1 True") << p.readAllStandardError().toStdString();
}

}  // namespace

namespace {

class PivotChartControlSlideTest : public pivotresults::PivotGraphFixture {};

TEST_F(PivotChartControlSlideTest, TheSlideOfAChartControlTakesThePresentationSettings)
{
    ASSERT_EQ(show("get (Qty, Price) @() by (Region, Product)"), 0);
    profile->Execute(QStringLiteral("INSERT INTO ZuRez_PptSetting (Field, LegendText, SerieType, Color, Border, yTitle) "
                                    "VALUES ('Qty', 'Quantity', 4, 255, 1, 'Units')"));
    const auto control = GraphChartControl::create();
    handler->Connect(cube, control);
    handler->TitleStr = QStringLiteral("Sales");
    handler->SetViewMode(true);
    const QString path = dir.filePath(QStringLiteral("control.pptx"));
    host.fileDialog->answers.enqueue({path});
    handler->GraphToPowerPoint(QString());
    const GraphChart& chart = *control->Chart();
    // Qty has a row: its name, a line in its colour without marker or labels, the axis title.
    EXPECT_EQ(chart.SeriesName(1), "Quantity");
    EXPECT_EQ(chart.Series(1).ChartType, GraphChart::xlLine);
    EXPECT_EQ(chart.Series(1).InteriorColor.value_or(0), 255u);
    EXPECT_EQ(chart.Series(1).MarkerStyle, GraphChart::xlNone);
    EXPECT_FALSE(chart.Series(1).HasDataLabels);
    EXPECT_EQ(chart.ValueAxis.Title, "Units");
    // Price has none: the control's legend text, columns with data labels.
    EXPECT_EQ(chart.SeriesName(2), control->LegendText(2));
    EXPECT_EQ(chart.Series(2).ChartType, GraphChart::xlColumnClustered);
    EXPECT_TRUE(chart.Series(2).HasDataLabels);
    EXPECT_EQ(chart.ChartAreaFont.Size, 16);
    office::PptxPresentation deck;
    ASSERT_TRUE(deck.Open(path));
    ASSERT_EQ(deck.Slides().size(), 1);
    ASSERT_EQ(deck.Slides()[0].charts.size(), 1);
    // The slide's chart as the control plots it: Qty a red line on the titled axis, Price columns.
    const QByteArray xml = deck.Part(deck.Slides()[0].charts[0]);
    EXPECT_TRUE(xml.contains("<c:lineChart>")) << xml.left(300).toStdString();
    EXPECT_TRUE(xml.contains("<c:barChart>"));
    EXPECT_TRUE(xml.contains("<c:v>Quantity</c:v>"));
    EXPECT_TRUE(xml.contains("<a:srgbClr val=\"FF0000\"/>"));
    EXPECT_TRUE(xml.contains("<a:t>Units</a:t>"));
}

}  // namespace
