// The pivot handler's graph: the chart view, the cube drawn into the chart, graph settings and the
// selection in the graph.
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/KGUI_PivotGraphParts.h"
#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/KGUI_IQryLists.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/views/KGUI_CopyOptions.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_Workbook.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/db/clsDatabase.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeFormula.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartControl.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChartSheet.h"
#include "platform/widgets/GraphChartRender.h"
#include "platform/office/PptxPresentation.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/TextCut.h"
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QFile>
#include <cmath>

// ---- The graph -------------------------------------------------------------------------------------------


std::shared_ptr<GraphChart> KGUI_PivotGraph::EmbeddedChart() const
{
    // The cast result is tested before use, so a null Graph, another kind of host or an object
    // that is not a "Chart" gives null. CubeToChart2, GraphSettingsSave and HighlightSelectedCells
    // take that null as a reason to do nothing.
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph); ole && ole->className() == QLatin1String("OLE"))
        if (ole->Object() && ole->Object()->className() == QLatin1String("Chart"))
            return ole->Object();
    return nullptr;
}

int KGUI_PivotGraph::visibleDataCount() const { return int(visibleDataNames().size()); }

// The order follows dataFields_, not the layout of the grid, and names that the grid does not know
// or has hidden are left out. Position in this list is the field number used for captions and for
// grouping series, so a change of order here shifts both.
QStringList KGUI_PivotGraph::visibleDataNames() const
{
    QStringList names;
    if (!Grid)
        return names;
    for (const QString& name : dataFields_)
        if (DCubeField* f = Grid->Fields().Find(name); f && f->Visible())
            names << name;
    return names;
}

// k counts from 1, while the field numbers worked out from columns count from 0, so callers add 1.
// Out of range gives an empty string.
QString KGUI_PivotGraph::VisibleDataCaption(int k)
{
    const QStringList names = visibleDataNames();
    if (k < 1 || k > names.size())
        return QString();
    // The caption of the field's expression wins; the grid's own caption is used only when the
    // field has no expression.
    if (const OP_ExpressionPtr ex = FieldExpr(names[k - 1]))
        return OP_Lib::OP_GetCaption(ex);
    // Grid cannot be null here: without a grid the name list is empty and the range test above has
    // already returned.
    DCubeField* f = Grid->Fields().Find(names[k - 1]);
    return f ? f->Caption().trimmed() : QString();
}

// The text of the column's expression serves as the key of a series in ZuRez_GraphSetting. Saving
// and drawing must pass the same size, otherwise a long expression is cut differently and its
// stored row is not found. A size of 0 or less means no cut.
QString KGUI_PivotGraph::ColumnMeaning(int col, int size)
{
    const OP_ExpressionPtr ex = GetColExpr(col);
    const QString text = ex ? ex->toString() : QString();
    return size > 0 ? rt::TextCut::Left(text, size) : text;
}

// The chart is filled from the cube on each switch to the graph, before it is made visible;
// switching back to the grid only swaps visibility. Without valid data nothing changes, GraphView
// included.
void KGUI_PivotGraph::SetViewMode(bool SetGraphView)
{
    if (!DataValid)
        return;
    const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph);
    const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
    const auto sheet = std::dynamic_pointer_cast<GraphChartSheet>(Graph);
    // The type of host picks the drawing method. CubeToChart2 is also the fallback when Graph is
    // null, and it returns at once if there is no embedded chart.
    if (SetGraphView)
        control ? CubeToChart() : sheet ? CubeToChart1() : CubeToChart2();
    if (control)
        control->setVisible(SetGraphView);
    if (sheet)
        sheet->setVisible(SetGraphView);
    if (ole) {
        ole->setVisible(SetGraphView);
        ole->Update();
    }
    if (Grid)
        Grid->setVisible(!SetGraphView);
    GraphView = SetGraphView;
}

// Rebuilds the embedded chart in two passes over the cube: first the row headings and values, then
// one pass over the columns for series names and stored formatting. Axes come last because they
// depend on the finished series.
void KGUI_PivotGraph::CubeToChart2()
{
    const auto chart = EmbeddedChart();
    if (!chart || !Grid)
        return;
    pivotGraphStatus(QStringLiteral("Plotting ..."), true);
    const auto profile = pivotGraphProfile();
    const int size = pivotGraphFieldSize(*profile);
    DCube& cube = *Grid;

    // Reset comes before the defaults and the stored settings, so formatting from the previous
    // drawing does not mix with the new one.
    chart->Reset();
    chart->ChartType = GraphChart::xlColumnClustered;
    chart->PlotBy = GraphChart::xlColumns;
    chart->ChartAreaFont.Name = QStringLiteral("Arial");
    chart->ChartAreaFont.Size = 12;

    const int n = visibleDataCount();
    const int rowLevels = cube.RowFields().Count();
    const int colLevels = cube.ColFields().Count();
    const int rows = cube.RowCount();
    const int cols = cube.ColCount();

    // Row 1 and column 1 of the chart's cells are kept for series names and category texts, so
    // values start at cell (2, 2). The first cube row visited goes to chart row 2, the second to
    // row 3, whatever their cube indexes are.
    int j = 2;
    for (int r = 0; r < rows; r = cube.GetNextRow(r), ++j) {
        yieldEvents();
        QStringList texts;
        for (int level = 1; level <= rowLevels; ++level)
            texts << cube.RowHeading(level, r);
        chart->setCell(j, 1, pivotGraphJoin(texts));
        int k = 2;
        for (int c = 0; c < cols; c = cube.GetNextCol(c), ++k) {
            const double v = cube.DataValue(c, r);
            // An empty variant is written instead of 0 so that a blank stays distinct from a real
            // zero. With BlankZeroes set, zeros are treated as blanks too.
            if (cube.IsCellEmpty(c, r) || (BlankZeroes && v == 0))
                chart->setCell(j, k, rt::Variant());
            else
                chart->setCell(j, k, v);
        }
    }

    // With more than one item shown, column headings alone may not tell which figure a series
    // holds, so the data field's caption is added to the name below.
    const bool manyItems = shown_ && shown_->Data() && shown_->Data()->Count() > 1;
    QString valueTitle;
    // Each series' data field (from 0).
    std::vector<int> seriesField;
    int k = 1;
    for (int c = 0; c < cols; c = cube.GetNextCol(c), ++k) {
        const QString meaning = ColumnMeaning(c, size);
        // Stored settings are looked up by the meaning of the column, not its position, so they
        // follow a column that moves within the cube.
        const auto rs = profile->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_GraphSetting WHERE Field = ?"),
                                               dao::Params{rt::Variant(meaning)}, dao::dbOpenSnapshot);
        const bool found = rs && !rs->Eof();
        QString format;
        rt::tryRun([&] { format = GetDataField(c).NumberFormat(); });
        // Data fields repeat in turn across the columns: with n = 2, columns 0, 1, 2, 3 belong to
        // fields 0, 1, 0, 1. The push happens once per column, outside the guarded blocks, so
        // entry k - 1 always belongs to series k.
        seriesField.push_back(n > 0 ? c % n : 0);
        if (format.trimmed().isEmpty())
            format = QStringLiteral("0.00");
        // The first column's caption is the default title of the value axis; a stored yTitle for
        // that same column replaces it further down.
        if (c == 0)
            rt::tryRun([&] { valueTitle = OP_Lib::OP_GetCaption(GetColExpr(c)); });
        QStringList texts;
        for (int level = 1; level <= colLevels; ++level)
            texts << cube.ColHeading(level, c);
        QString name = pivotGraphJoin(texts);
        if (manyItems && n > 0)
            name += QLatin1Char(' ') + VisibleDataCaption(c % n + 1);
        chart->setCell(1, k + 1, name);

        rt::tryRun([&] {
            GraphSeries& s = chart->Series(k);
            if (found) {
                // Settings tested with pivotGraphHas keep the chart's default when the stored
                // field has no value. The three gradient fields below have no such test and are
                // taken over as converted.
                if (const auto v = pivotGraphField(rs, "SeriesType"); pivotGraphHas(v))
                    s.ChartType = int(v.toDouble());
                // The number goes through a signed 64-bit integer because converting a negative
                // double straight to an unsigned type is undefined in C++. A stored -1 thus
                // becomes 0xFFFFFFFF.
                if (const auto v = pivotGraphField(rs, "Color"); pivotGraphHas(v))
                    s.InteriorColor = std::uint32_t(qint64(v.toDouble()));
                if (const auto v = pivotGraphField(rs, "Border"); pivotGraphHas(v))
                    s.BorderLineStyle = int(v.toDouble());
                s.GradientStyle = int(pivotGraphField(rs, "GradientStyle").toDouble());
                s.GradientVariant = int(pivotGraphField(rs, "GradientVariant").toDouble());
                s.GradientDegree = pivotGraphField(rs, "GradientDegree").toDouble();
                if (const auto v = pivotGraphField(rs, "MarkerStyle"); pivotGraphHas(v))
                    s.MarkerStyle = int(v.toDouble());
                if (c == 0)
                    if (const auto v = pivotGraphField(rs, "yTitle"); pivotGraphHas(v))
                        valueTitle = v.toString();
            }
            // Tested after the stored SeriesType is applied, so a series turned into a line by its
            // settings also loses its labels. The return leaves only this lambda; the recordset is
            // still closed afterwards.
            if (s.ChartType == GraphChart::xlLine) {
                s.HasDataLabels = false;
                return;
            }
            s.HasDataLabels = true;
            // The data field's number format is set first and a non-empty stored format overrides
            // it.
            s.DataLabelsFormat = format;
            if (found) {
                // Once a stored row exists it decides whether labels are shown; the default of
                // true holds for series without one.
                s.HasDataLabels = pivotGraphField(rs, "HasDataLabels").toBool();
                if (const auto v = pivotGraphField(rs, "DataLabelsFontName"); pivotGraphHas(v) && !v.toString().isEmpty())
                    s.DataLabelsFont.Name = v.toString();
                if (const auto v = pivotGraphField(rs, "DataLabelsFontSize"); pivotGraphHas(v) && v.toDouble() > 0)
                    s.DataLabelsFont.Size = v.toDouble();
                s.DataLabelsFont.Italic = pivotGraphField(rs, "DataLabelsFontItalic").toBool();
                s.DataLabelsFont.Underline = pivotGraphField(rs, "DataLabelsFontUnderLine").toBool();
                s.DataLabelsFont.Bold = pivotGraphField(rs, "DataLabelsFontBold").toBool();
                if (const auto v = pivotGraphField(rs, "DataLabelsFormat"); pivotGraphHas(v) && !v.toString().isEmpty())
                    s.DataLabelsFormat = v.toString();
            }
        });
        if (rs)
            rs->Close();
    }

    rt::tryRun([&] {
        chart->CategoryAxis.HasMajorGridlines = false;
        chart->CategoryAxis.CategoryType = 2;
        chart->ValueAxis.HasMajorGridlines = false;
        if (chart->SeriesCount() >= 1)
            chart->ValueAxis.TickLabelsFormat = chart->Series(1).DataLabelsFormat;
        chart->ValueAxis.HasTitle = true;
        chart->ValueAxis.Title = valueTitle;
        chart->ValueAxis.TitleOrientation = 90;
        // The axis is tied to zero when the figures lie wholly on one side of it, so column
        // heights stay comparable. A scale starting at 40 is pulled down to 0, while one running
        // from -5 to 90 is left alone.
        if (chart->MinimumScale() > 0)
            chart->ValueAxis.MinimumScale = 0.0;
        if (chart->MaximumScale() < 0)
            chart->ValueAxis.MaximumScale = 0.0;
        chart->HasLegend = chart->SeriesCount() > 1;
        chart->LegendPosition = GraphChart::xlLegendTop;
        chart->PlotAreaBorderLineStyle = 0;
    });
    // Must follow the axis settings above, since it keeps a limit already set there, and precede
    // Update so that the chart is refreshed with the final axes.
    rt::tryRun([&] { PlaceSeriesOnAxes(*chart, seriesField); });
    rt::tryRun([&] { chart->Update(); });
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
        ole->Update();
    pivotGraphStatus(QString(), false);
}

// Works in two passes: the largest absolute value per data field is gathered over all its series,
// then each series is assigned an axis by its field. Series of one field therefore share an axis,
// even if one of them is small by itself.
void KGUI_PivotGraph::PlaceSeriesOnAxes(GraphChart& chart, const std::vector<int>& seriesField)
{
    // The size of each data field's figures: its largest value, either sign.
    QMap<int, double> size;
    // Series count from 1 and seriesField from 0. The second bound stops the loop if the chart
    // holds more series than were recorded. Points without a value are skipped.
    for (int k = 1; k <= chart.SeriesCount() && k <= int(seriesField.size()); ++k)
        for (int p = 1; p <= chart.PointCount(k); ++p)
            if (const auto v = chart.PointValue(k, p))
                size[seriesField[size_t(k - 1)]] = std::max(size.value(seriesField[size_t(k - 1)]), std::fabs(*v));
    // A data field whose figures are more than ten times larger or smaller than the first one's (an
    // amount beside a count) is plotted on the secondary axis, so that both keep a scale of their own.
    const double first = size.value(0);
    // Both comparisons are strict. With a first size of 500, a field of 40 moves to the secondary
    // axis (400 < 500), 50 stays, 5000 stays and 5001 moves. Field 0 never moves, and if it has no
    // figures or only zeros, no other field moves either.
    const auto ownScale = [&](int field) {
        const double own = size.value(field);
        return field > 0 && first > 0 && own > 0 && (own > 10 * first || own * 10 < first);
    };
    int firstSecondary = 0;
    QStringList titles;
    for (int k = 1; k <= chart.SeriesCount() && k <= int(seriesField.size()); ++k) {
        const int field = seriesField[size_t(k - 1)];
        const bool secondary = ownScale(field);
        // Written for primary series as well, so no series keeps an earlier assignment.
        chart.Series(k).AxisGroup = secondary ? 2 : 1;
        if (!secondary)
            continue;
        if (!firstSecondary)
            firstSecondary = k;
        const QString caption = VisibleDataCaption(field + 1);
        // A field has one series per column heading, so its caption would otherwise be repeated in
        // the axis title.
        if (!titles.contains(caption))
            titles << caption;
    }
    if (!firstSecondary)
        return;
    // Without the other figures the primary axis may now start above 0 (or end below it).
    GraphAxis& primary = chart.ValueAxis;
    // The scale is asked for again per axis group, which only makes sense after the loop has
    // assigned the groups. A limit that is already set is kept.
    if (!primary.MinimumScale && chart.MinimumScale(1) > 0)
        primary.MinimumScale = 0.0;
    if (!primary.MaximumScale && chart.MaximumScale(1) < 0)
        primary.MaximumScale = 0.0;
    GraphAxis& axis = chart.SecondaryValueAxis;
    axis.HasMajorGridlines = false;
    // The secondary axis has one format for everything on it, taken from its first series, whereas
    // its title lists the captions of all fields placed there.
    axis.TickLabelsFormat = chart.Series(firstSecondary).DataLabelsFormat;
    axis.HasTitle = true;
    axis.Title = titles.join(QStringLiteral(", "));
    axis.TitleOrientation = 90;
    if (chart.MinimumScale(2) > 0)
        axis.MinimumScale = 0.0;
    if (chart.MaximumScale(2) < 0)
        axis.MaximumScale = 0.0;
}

// Fills the chart control, whose rows, columns and labels count from 1. The cube indexes to be
// drawn are collected first because the control needs its size before it receives data.
void KGUI_PivotGraph::CubeToChart()
{
    const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
    if (!control || !Grid)
        return;
    DCube& cube = *Grid;
    const int rowLevels = cube.RowFields().Count();
    const int colLevels = cube.ColFields().Count();
    std::vector<int> rows, cols;
    for (int r = 0; r < cube.RowCount(); r = cube.GetNextRow(r))
        rows.push_back(r);
    for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c))
        cols.push_back(c);
    // One label more than the number of levels is requested in both directions.
    control->setSize(int(rows.size()), int(cols.size()), rowLevels + 1, colLevels + 1);
    const int n = visibleDataCount();
    const bool manyItems = shown_ && shown_->Data() && shown_->Data()->Count() > 1;
    for (size_t ci = 0; ci < cols.size(); ++ci) {
        QStringList texts;
        for (int level = 1; level <= colLevels; ++level)
            texts << cube.ColHeading(level, cols[ci]);
        QString name = pivotGraphJoin(texts);
        if (manyItems && n > 0)
            name += QLatin1Char(' ') + VisibleDataCaption(cols[ci] % n + 1);
        control->setLegendText(int(ci) + 1, name);
    }
    // Headings are stored in reverse: with two levels and three labels, level 1 goes to label 3
    // and level 2 to label 2.
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        yieldEvents();
        // Row label (label count + 1 - level) holds the heading of that level; label 1 stays empty.
        for (int level = 1; level <= rowLevels; ++level)
            control->setRowLabel(int(ri) + 1, control->RowLabelCount() + 1 - level, cube.RowHeading(level, rows[ri]));
        // Cells the cube reports as empty are not written at all; a zero is passed on as a number.
        for (size_t ci = 0; ci < cols.size(); ++ci)
            if (!cube.IsCellEmpty(cols[ci], rows[ri]))
                control->setData(int(ri) + 1, int(ci) + 1, cube.DataValue(cols[ci], rows[ri]));
    }
    control->ShowLegend = cols.size() > 1;
    control->Chart()->HasLegend = control->ShowLegend;
    control->Chart()->Update();
}

// Fills the data sheet first and then, if the host has a path, copies it into a workbook and adds
// a column chart there. Unlike CubeToChart2 it writes no row of series names, so row 1 is already
// data.
void KGUI_PivotGraph::CubeToChart1()
{
    const auto host = std::dynamic_pointer_cast<GraphChartSheet>(Graph);
    if (!host || !Grid)
        return;
    DCube& cube = *Grid;
    GraphChart& sheet = *host->Sheet();
    sheet.ClearDataSheet();
    // The first columns hold the row headings, in reverse order: with two levels, level 2 is in
    // column 1, level 1 in column 2, and values start in column 3.
    const int levels = cube.RowCount() > 0 ? cube.RowFields().Count() : 0;
    int lastRow = 0, lastCol = levels;
    int r1 = 1;
    for (int r = 0; r < cube.RowCount(); r = cube.GetNextRow(r), ++r1) {
        yieldEvents();
        for (int level = 1; level <= levels; ++level)
            sheet.setCell(r1, levels - level + 1, cube.RowHeading(level, r));
        int c1 = 1;
        for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c), ++c1)
            if (!cube.IsCellEmpty(c, r))
                sheet.setCell(r1, levels + c1, cube.DataValue(c, r));
        lastRow = r1;
        // After the inner loop c1 is one past the last column written, hence the - 1. With two
        // levels and three value columns, c1 ends at 4 and lastCol is 5.
        lastCol = std::max(lastCol, levels + c1 - 1);
    }
    host->HasLegend = cube.ColCount() > 1;
    // A workbook is made only if there is a path, at least one row and at least one column beyond
    // the headings; otherwise the result stays in the data sheet.
    if (host->Path.isEmpty() || lastRow < 1 || lastCol <= levels)
        return;
    KGUI_Workbook book;
    if (!book.Open(host->Path))
        KGUI_ListExchange::NotResponding(kPivotClass + QStringLiteral("::CubeToChart1"));
    for (int r = 1; r <= lastRow; ++r)
        for (int c = 1; c <= lastCol; ++c) {
            // Numbers are tested first so that they reach the workbook as numbers the chart can
            // plot, not as text. Empty cells are left out.
            const rt::Variant v = sheet.Cell(r, c);
            if (v.isNumeric())
                book.Put(r, c, v.toDouble());
            else if (!v.isEmpty())
                book.Put(r, c, v.toString());
        }
    book.AddColumnChart(1, 1, lastRow, lastCol, levels, host->HasLegend);
    if (!book.Close())
        KGUI_ListExchange::NotResponding(kPivotClass + QStringLiteral("::CubeToChart1"));
}

// Stores one row per series, keyed by ColumnMeaning, which CubeToChart2 reads at the next drawing.
// Columns are walked in the same order as there, so that series i and column c belong together.
void KGUI_PivotGraph::GraphSettingsSave()
{
    const auto chart = EmbeddedChart();
    if (!chart || !Grid)
        return;
    const auto profile = pivotGraphProfile();
    const int size = pivotGraphFieldSize(*profile);
    const int n = visibleDataCount();
    if (KGUI_Application::ShowMessage(QStringLiteral("Do you want to save graph settings ?"), 260) != rt::vbYes)
        return;
    DCube& cube = *Grid;
    const int cols = cube.ColCount();
    int i = 1;
    for (int c = 0; c < cols; c = cube.GetNextCol(c), ++i) {
        // The chart may hold fewer series than the cube has columns; the rest have no formatting
        // to store.
        if (i > chart->SeriesCount())
            break;
        const QString meaning = ColumnMeaning(c, size);
        const GraphSeries& s = chart->Series(i);
        QString yTitle;
        // The first series carries the title of the value axis, the one CubeToChart2 reads back.
        // Later series get the caption of the first visible data field.
        if (i == 1)
            yTitle = chart->ValueAxis.Title;
        else if (n > 0)
            rt::tryRun([&] { yTitle = OP_Lib::OP_GetCaption(FieldExpr(visibleDataNames().value(0))); });
        QString legend = chart->SeriesName(i);
        if (legend.isEmpty())
            rt::tryRun([&] { legend = OP_Lib::OP_GetCaption(GetColExpr(c)); });
        // A series without a colour of its own is stored as null, so that the default is kept on
        // loading. A double holds every 32-bit unsigned value exactly, including those above the
        // signed range.
        const auto colour = s.InteriorColor ? rt::Variant(double(*s.InteriorColor)) : rt::Variant::null();
        // The order must match both statements below. The key comes last because it fills the
        // WHERE of the UPDATE and the final column of the INSERT, which lets one list of 17 values
        // serve both.
        const dao::Params values{rt::Variant(double(s.ChartType)), colour, rt::Variant(double(s.BorderLineStyle)),
                                 rt::Variant(double(s.GradientStyle)), rt::Variant(double(s.GradientVariant)),
                                 rt::Variant(s.GradientDegree), rt::Variant(double(s.MarkerStyle)), rt::Variant(s.HasDataLabels),
                                 rt::Variant(s.DataLabelsFont.Name.left(50)), rt::Variant(s.DataLabelsFont.Size),
                                 rt::Variant(s.DataLabelsFont.Italic), rt::Variant(s.DataLabelsFont.Underline),
                                 rt::Variant(s.DataLabelsFont.Bold), rt::Variant(s.DataLabelsFormat.left(50)),
                                 yTitle.isEmpty() ? rt::Variant::null() : rt::Variant(rt::TextCut::Left(yTitle, size)),
                                 rt::Variant(legend.left(255)), rt::Variant(meaning)};
        // Checked anew for each column: if two columns have the same key after cutting, the first
        // inserts the row and the second updates it, so the later one's settings remain.
        const auto rs = profile->OpenRecordset(QStringLiteral("SELECT Field FROM ZuRez_GraphSetting WHERE Field = ?"),
                                               dao::Params{rt::Variant(meaning)}, dao::dbOpenSnapshot);
        const bool exists = rs && !rs->Eof();
        if (rs)
            rs->Close();
        if (exists)
            profile->Execute(QStringLiteral("UPDATE ZuRez_GraphSetting SET SeriesType = ?, Color = ?, Border = ?, GradientStyle = ?, "
                                            "GradientVariant = ?, GradientDegree = ?, MarkerStyle = ?, HasDataLabels = ?, "
                                            "DataLabelsFontName = ?, DataLabelsFontSize = ?, DataLabelsFontItalic = ?, "
                                            "DataLabelsFontUnderLine = ?, DataLabelsFontBold = ?, DataLabelsFormat = ?, yTitle = ?, "
                                            "LegendText = ? WHERE Field = ?"),
                             values);
        else
            profile->Execute(QStringLiteral("INSERT INTO ZuRez_GraphSetting (SeriesType, Color, Border, GradientStyle, GradientVariant, "
                                            "GradientDegree, MarkerStyle, HasDataLabels, DataLabelsFontName, DataLabelsFontSize, "
                                            "DataLabelsFontItalic, DataLabelsFontUnderLine, DataLabelsFontBold, DataLabelsFormat, "
                                            "yTitle, LegendText, Field) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             values);
    }
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
        ole->Update();
    pivotGraphStatus(QString(), false);
    KGUI_Application::ShowMessage(QStringLiteral("Settings saved!"), rt::vbOKOnly);
}

// Turns the grid's selected rectangle into pairs of series and point number, in that order. It
// relies on the chart having been drawn with the same column and row order as CubeToChart2 uses.
void KGUI_PivotGraph::HighlightSelectedCells()
{
    const auto chart = EmbeddedChart();
    if (!chart || !Grid)
        return;
    chart->Highlighted.clear();
    DCube& cube = *Grid;
    // Start and end can be in either order, depending on the direction of the selection, so they
    // are sorted first.
    const int c0 = std::min(cube.SelStartCol(), cube.SelEndCol()), c1 = std::max(cube.SelStartCol(), cube.SelEndCol());
    const int r0 = std::min(cube.SelStartRow(), cube.SelEndRow()), r1 = std::max(cube.SelStartRow(), cube.SelEndRow());
    // A negative index means there is nothing to mark. The list is already cleared and Update
    // still runs, so earlier highlighting goes away.
    if (c0 >= 0 && r0 >= 0) {
        int k = 1;
        // k and p count the columns and rows visited, while c and r are cube indexes that may
        // skip. If GetNextCol leads from 0 to 2, cube column 2 is series 2; the range test uses
        // the cube index, the pair uses the count.
        for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c), ++k) {
            int p = 1;
            for (int r = 0; r < cube.RowCount(); r = cube.GetNextRow(r), ++p)
                if (c >= c0 && c <= c1 && r >= r0 && r <= r1)
                    chart->Highlighted.emplace_back(k, p);
        }
    }
    chart->Update();
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
        ole->Update();
}
