// The embedded chart behind a pivot window's graph: a data sheet of cells from (1, 1) (row 1 holds the
// series names from column 2, column 1 the category labels from row 2, the values below and beside
// them), the format of each series, the two axes, the legend and the chart area's font. Series k is
// the data sheet's column k + 1 (plotted by columns) and exists once that column holds a cell.
//
// Headless: colours stay the old colour numbers (0x00BBGGRR, system colours with the high bit set)
// and are converted only when drawn (GraphChartRender). The chart types are the office chart model's:
// 51 clustered columns, 4 line.
#pragma once

#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct GraphFont {
    QString Name = QStringLiteral("Arial");
    double Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    friend bool operator==(const GraphFont&, const GraphFont&) = default;
};

struct GraphSeries {
    int ChartType = 51;
    std::optional<std::uint32_t> InteriorColor;  // old colour number; automatic when none
    int BorderLineStyle = 1;                     // 1 continuous, -4142 none, other values dashed
    // One-colour gradient: style (1 horizontal, 2 vertical, other values diagonal), variant (1..4:
    // which way the shade runs), degree (0 dark .. 1 light).
    int GradientStyle = 0;
    int GradientVariant = 0;
    double GradientDegree = 0;
    int MarkerStyle = 0;  // -4142 none; 0 automatic
    bool HasDataLabels = false;
    GraphFont DataLabelsFont;
    QString DataLabelsFormat;
    int AxisGroup = 1;  // the value axis it is plotted on: 1 the primary (left), 2 the secondary (right)
    bool hasGradient() const { return GradientStyle != 0 || GradientVariant != 0 || GradientDegree != 0; }
};

struct GraphAxis {
    bool HasTitle = false;
    QString Title;
    int TitleOrientation = 0;
    bool HasMajorGridlines = true;
    int CategoryType = 2;
    QString TickLabelsFormat;
    std::optional<double> MinimumScale;  // automatic when none
    std::optional<double> MaximumScale;
};

class GraphChart : public rt::Object {
public:
    enum : int { xlColumnClustered = 51, xlLine = 4, xlColumns = 2, xlLegendTop = -4160, xlNone = -4142 };

    static std::shared_ptr<GraphChart> create() { return std::make_shared<GraphChart>(); }
    QString className() const override { return QStringLiteral("Chart"); }

    // ---- The data sheet ----------------------------------------------------------------------------
    void ClearDataSheet();
    void setCell(int row, int col, const rt::Variant& value);
    rt::Variant Cell(int row, int col) const;
    int SheetRows() const;  // the last row holding a cell; 0 when empty
    int SheetCols() const;

    // ---- Series --------------------------------------------------------------------------------------
    int SeriesCount() const;
    // Series k (from 1); 1004 "Unable to get the Series property" beyond the data sheet's series.
    GraphSeries& Series(int k);
    const GraphSeries& Series(int k) const;
    QString SeriesName(int k) const;  // the data sheet's cell (1, k + 1)
    int PointCount(int k) const;      // rows of categories
    // The value of point p (from 1) of series k; none for an empty cell.
    std::optional<double> PointValue(int k, int p) const;
    QString CategoryName(int p) const;

    // ---- The chart ------------------------------------------------------------------------------------
    int ChartType = xlColumnClustered;  // the type new series take
    int PlotBy = xlColumns;
    GraphFont ChartAreaFont;
    GraphAxis CategoryAxis;
    GraphAxis ValueAxis;
    // The value axis of the series of axis group 2, drawn on the right when any series is on it.
    GraphAxis SecondaryValueAxis;
    bool HasLegend = false;
    int LegendPosition = xlLegendTop;
    int PlotAreaBorderLineStyle = 1;
    // Cells the user highlighted: (series, point) pairs drawn marked.
    std::vector<std::pair<int, int>> Highlighted;

    // A value axis' effective ends: the scales set, else the lowest and highest value of its series.
    double MinimumScale(int axisGroup = 1) const;
    double MaximumScale(int axisGroup = 1) const;
    GraphAxis& ValueAxisOf(int axisGroup) { return axisGroup == 2 ? SecondaryValueAxis : ValueAxis; }
    const GraphAxis& ValueAxisOf(int axisGroup) const { return axisGroup == 2 ? SecondaryValueAxis : ValueAxis; }
    // True when a series is plotted on the secondary value axis.
    bool HasSecondaryAxis() const;

    // Chart type 51 on a fresh chart: every setting back to its default and an empty data sheet.
    void Reset();
    // Tells the views that the chart changed (the chart application's Update).
    void Update() { Updated.raise(); }
    rt::Event<> Updated;

private:
    QMap<std::pair<int, int>, rt::Variant> cells_;
    mutable std::vector<GraphSeries> series_;
    // The data sheet's extent; -1 when it must be counted again (after a cell was emptied).
    mutable int rows_ = 0;
    mutable int cols_ = 0;
};
