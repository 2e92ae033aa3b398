// A GraphChart drawn with Qt Charts (the drawing is done by the library opened on first use,
// GraphChartDrawing), and the series' colours and the texts of values the drawing and the exports
// share.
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
    // A value as the chart writes it (a value axis' tick, a bar's data label): in the number format
    // ("#,##0.00" gives "20,000.00"), in the general number form without one.
    static QString ValueText(double value, const QString& format);
};
