// Draws a GraphChart with Qt Charts: clustered columns and lines over the data sheet's categories,
// each series on its value axis (a secondary one on the right) with labels in the axis' number format,
// the series' colours (old colour numbers converted here), one-colour gradients, border styles,
// markers, data labels in their number format, the axes' titles, gridlines and ends, the legend and
// the chart area's font. Cells the user highlighted are drawn in the highlight colour.
// Part of the library opened on first use (WidgetsOnDemand.h); others reach it through GraphChartRender.
#pragma once

#include <QSize>

class GraphChart;
class QChart;
class QImage;
class QPalette;
class QPicture;

class GraphChartDrawing {
public:
    // A new chart (owned by the caller) showing the chart's state.
    static QChart* BuildChart(const GraphChart& chart, const QPalette& palette);
    // The chart drawn into an image of the size (in pixels) on white.
    static QImage Render(const GraphChart& chart, QSize size);
    // The chart drawn as a vector picture laid out at the size (in pixels at 96 dpi), on white.
    static QPicture Picture(const GraphChart& chart, QSize size);
};
