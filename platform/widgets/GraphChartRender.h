// Draws a GraphChart with Qt Charts: clustered columns and lines over the data sheet's categories,
// each series on its value axis (a secondary one on the right) with labels in the axis' number format,
// the series' colours (old colour numbers converted here), one-colour gradients, border styles,
// markers, data labels in their number format, the axes' titles, gridlines and ends, the legend and
// the chart area's font. Cells the user highlighted are drawn in the highlight colour.
#pragma once

#include <QSize>
#include <QString>

class GraphChart;
class QImage;
class QPicture;
class QPalette;
class QChart;
class QColor;

class GraphChartRender {
public:
    // A new chart (owned by the caller) showing the chart's state.
    static QChart* BuildChart(const GraphChart& chart, const QPalette& palette);
    // The chart drawn into an image of the size (in pixels) on white.
    static QImage Render(const GraphChart& chart, QSize size);
    // The chart drawn as a vector picture laid out at the size (in pixels at 96 dpi), on white: a
    // print document scales it into its rectangle and draws it at the device's own resolution.
    static QPicture Picture(const GraphChart& chart, QSize size);
    // The colour series k (from 1) is drawn in: its own, else the chart's automatic colour for k.
    static QColor SeriesColour(const GraphChart& chart, int k, const QPalette& palette);
    // Digits after the decimal point of a number format ("0.00" 2, "#,##0" 0); -1 for none given.
    static int FormatDecimals(const QString& format);
    // A value axis' label: the value in the axis' number format ("#,##0.00" gives "20,000.00"), in the
    // general number form without one.
    static QString AxisLabel(double value, const QString& format);
};
