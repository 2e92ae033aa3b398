#include "platform/widgets/GraphChartRender.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/SSColour.h"
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

QFont graphRenderFont(const GraphFont& f)
{
    QFont font(f.Name);
    font.setPointSizeF(f.Size > 0 ? f.Size : 10);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    return font;
}

// The colours the chart gives series without a colour of their own.
QColor graphRenderAutoColour(int k)
{
    static const QRgb colours[] = {0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF};
    return QColor::fromRgb(colours[size_t(k - 1) % (sizeof colours / sizeof colours[0])]);
}

Qt::PenStyle graphRenderPenStyle(int style)
{
    switch (style) {
    case 1: return Qt::SolidLine;
    case GraphChart::xlNone: case 0: return Qt::NoPen;
    case -4115: return Qt::DashLine;
    case -4118: return Qt::DotLine;
    case 4: return Qt::DashDotLine;
    case 5: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// A one-colour gradient: the colour to its lighter shade by the degree, in the style's direction.
QBrush graphRenderBrush(const GraphSeries& s, const QColor& colour)
{
    if (!s.hasGradient())
        return QBrush(colour);
    const double degree = std::clamp(s.GradientDegree, 0.0, 1.0);
    const QColor light = QColor::fromRgbF(colour.redF() + (1 - colour.redF()) * degree, colour.greenF() + (1 - colour.greenF()) * degree,
                                          colour.blueF() + (1 - colour.blueF()) * degree);
    QLinearGradient g;
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    switch (s.GradientStyle) {
    case 1: g.setStart(0, 0); g.setFinalStop(0, 1); break;   // horizontal bands
    case 2: g.setStart(0, 0); g.setFinalStop(1, 0); break;   // vertical bands
    default: g.setStart(0, 0); g.setFinalStop(1, 1); break;  // diagonal
    }
    const bool reversed = s.GradientVariant == 2 || s.GradientVariant == 4;
    g.setColorAt(0, reversed ? light : colour);
    g.setColorAt(1, reversed ? colour : light);
    return QBrush(g);
}

}  // namespace

int GraphChartRender::FormatDecimals(const QString& format)
{
    if (format.trimmed().isEmpty())
        return -1;
    const QString first = format.section(QLatin1Char(';'), 0, 0);
    const int dot = first.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    for (int i = dot + 1; i < first.size() && (first[i] == QLatin1Char('0') || first[i] == QLatin1Char('#')); ++i)
        ++n;
    return n;
}

QChart* GraphChartRender::BuildChart(const GraphChart& chart, const QPalette& palette)
{
    auto* c = new QChart;
    c->setFont(graphRenderFont(chart.ChartAreaFont));
    c->setTitleFont(graphRenderFont(chart.ChartAreaFont));
    c->setBackgroundRoundness(0);
    c->setMargins(QMargins(4, 4, 4, 4));
    const int series = chart.SeriesCount();
    const int points = series > 0 ? chart.PointCount(1) : 0;

    QStringList categories;
    for (int p = 1; p <= points; ++p)
        categories << chart.CategoryName(p);
    auto* xAxis = new QBarCategoryAxis;
    xAxis->append(categories.isEmpty() ? QStringList{QString()} : categories);
    xAxis->setGridLineVisible(chart.CategoryAxis.HasMajorGridlines);
    xAxis->setLabelsFont(graphRenderFont(chart.ChartAreaFont));
    if (chart.CategoryAxis.HasTitle)
        xAxis->setTitleText(chart.CategoryAxis.Title);
    auto* yAxis = new QValueAxis;
    yAxis->setGridLineVisible(chart.ValueAxis.HasMajorGridlines);
    yAxis->setLabelsFont(graphRenderFont(chart.ChartAreaFont));
    const int tickDecimals = FormatDecimals(chart.ValueAxis.TickLabelsFormat);
    yAxis->setLabelFormat(tickDecimals >= 0 ? QStringLiteral("%.%1f").arg(tickDecimals) : QStringLiteral("%g"));
    if (chart.ValueAxis.HasTitle) {
        yAxis->setTitleText(chart.ValueAxis.Title);
        yAxis->setTitleFont(graphRenderFont(chart.ChartAreaFont));
    }
    double low = chart.MinimumScale(), high = chart.MaximumScale();
    if (high <= low)
        high = low + 1;
    yAxis->setRange(low, high);
    yAxis->applyNiceNumbers();
    if (chart.ValueAxis.MinimumScale)
        yAxis->setMin(*chart.ValueAxis.MinimumScale);
    if (chart.ValueAxis.MaximumScale)
        yAxis->setMax(*chart.ValueAxis.MaximumScale);
    c->addAxis(xAxis, Qt::AlignBottom);
    c->addAxis(yAxis, Qt::AlignLeft);

    auto* bars = new QBarSeries;
    bool anyBars = false;
    std::vector<QAbstractSeries*> lines;
    for (int k = 1; k <= series; ++k) {
        const GraphSeries& s = chart.Series(k);
        const QColor colour = s.InteriorColor ? SSColour::toQColor(*s.InteriorColor, palette) : graphRenderAutoColour(k);
        const QString name = chart.SeriesName(k);
        if (s.ChartType == GraphChart::xlLine) {
            auto* line = new QLineSeries;
            line->setName(name);
            QPen pen(colour, 2, graphRenderPenStyle(s.BorderLineStyle));
            line->setPen(pen);
            for (int p = 1; p <= points; ++p)
                if (const auto v = chart.PointValue(k, p))
                    line->append(p - 1, *v);
            line->setPointsVisible(s.MarkerStyle != GraphChart::xlNone);
            c->addSeries(line);
            lines.push_back(line);
            continue;
        }
        auto* set = new QBarSet(name);
        set->setBrush(graphRenderBrush(s, colour));
        set->setPen(QPen(Qt::black, 1, graphRenderPenStyle(s.BorderLineStyle)));
        for (int p = 1; p <= points; ++p)
            *set << chart.PointValue(k, p).value_or(0.0);
        for (const auto& [hs, hp] : chart.Highlighted)
            if (hs == k && hp >= 1 && hp <= points) {
                set->setSelectedColor(palette.color(QPalette::Highlight));
                set->selectBar(hp - 1);
            }
        if (s.HasDataLabels) {
            set->setLabelFont(graphRenderFont(s.DataLabelsFont));
            set->setLabelColor(Qt::black);
            bars->setLabelsVisible(true);
            bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
            const int d = FormatDecimals(s.DataLabelsFormat);
            bars->setLabelsPrecision(d >= 0 ? std::max(6, d + 4) : 6);
            bars->setLabelsFormat(QStringLiteral("@value"));
        }
        bars->append(set);
        anyBars = true;
    }
    if (anyBars) {
        c->addSeries(bars);
        bars->attachAxis(xAxis);
        bars->attachAxis(yAxis);
    } else {
        delete bars;
    }
    for (QAbstractSeries* line : lines) {
        line->attachAxis(xAxis);
        line->attachAxis(yAxis);
    }
    c->legend()->setVisible(chart.HasLegend);
    c->legend()->setFont(graphRenderFont(chart.ChartAreaFont));
    c->legend()->setAlignment(chart.LegendPosition == GraphChart::xlLegendTop ? Qt::AlignTop : Qt::AlignRight);
    c->setPlotAreaBackgroundVisible(chart.PlotAreaBorderLineStyle != 0 && chart.PlotAreaBorderLineStyle != GraphChart::xlNone);
    c->setPlotAreaBackgroundPen(QPen(Qt::gray));
    return c;
}

QImage GraphChartRender::Render(const GraphChart& chart, QSize size)
{
    QImage image(size.expandedTo(QSize(16, 16)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QChart* c = BuildChart(chart, QApplication::palette());
    QGraphicsScene scene;
    scene.addItem(c);
    c->setGeometry(QRectF(QPointF(0, 0), QSizeF(image.size())));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(image.rect()), QRectF(image.rect()));
    painter.end();
    return image;
}
