/*
 * Builds a Qt chart from the state of a GraphChart, then hands it over, shows it in a view or
 * paints it off screen into an image or a picture. BuildChart creates the axes first, then the
 * lines, the bars and last the helpers that place labels, because each step attaches to objects of
 * the steps before. The result is a snapshot: a later change of the GraphChart shows only after
 * another build. The extern "C" functions at the end are the entries through which the rest of the
 * program reaches this code.
 */
#include "platform/widgets_ondemand/GraphChartDrawing.h"
#include "platform/widgets/GraphChartRender.h"
#include "platform/widgets/WidgetsOnDemand.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets_ondemand/GraphLabelFitter.h"
#include "platform/widgets_ondemand/GraphValueLabels.h"
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QBarLegendMarker>
#include <QCategoryAxis>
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
#include <QPicture>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// A size of zero or less becomes 10 points, since Qt rejects such sizes.
QFont graphRenderFont(const GraphFont& f)
{
    QFont font(f.Name);
    font.setPointSizeF(f.Size > 0 ? f.Size : 10);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    return font;
}

// A style not listed draws a solid line, so only 0 and xlNone hide it.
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
    // Each channel moves towards full by the degree: 0.2 at degree 0.5 becomes 0.2 + 0.8 * 0.5 =
    // 0.6. Degree 0 keeps the colour and degree 1 gives white.
    const QColor light = QColor::fromRgbF(colour.redF() + (1 - colour.redF()) * degree, colour.greenF() + (1 - colour.greenF()) * degree,
                                          colour.blueF() + (1 - colour.blueF()) * degree);
    QLinearGradient g;
    // The coordinates run from 0 to 1 over the shape being filled, so each bar shows the whole
    // gradient whatever its size.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    switch (s.GradientStyle) {
    case 1: g.setStart(0, 0); g.setFinalStop(0, 1); break;   // horizontal bands
    case 2: g.setStart(0, 0); g.setFinalStop(1, 0); break;   // vertical bands
    default: g.setStart(0, 0); g.setFinalStop(1, 1); break;  // diagonal
    }
    // Variants 2 and 4 swap the two ends; the others start from the full colour.
    const bool reversed = s.GradientVariant == 2 || s.GradientVariant == 4;
    g.setColorAt(0, reversed ? light : colour);
    g.setColorAt(1, reversed ? colour : light);
    return QBrush(g);
}

// A value axis of the chart: its ends (the scales set, else nice numbers around the data), a label at
// each tick in the axis' number format, its gridlines and title.
QAbstractAxis* graphRenderValueAxis(const GraphChart& chart, int group, const QFont& font)
{
    const GraphAxis& a = chart.ValueAxisOf(group);
    double low = chart.MinimumScale(group), high = chart.MaximumScale(group);
    // Equal ends, as from data with a single value, would leave no range to divide into ticks.
    if (high <= low)
        high = low + 1;
    // This axis never joins the chart; it only does the rounding. From 0 to 97 with Qt's default
    // of five ticks it arrives at 0 to 100 with six ticks, 20 apart.
    QValueAxis probe;
    probe.setRange(low, high);
    probe.applyNiceNumbers();
    // A scale that was set replaces the rounded end exactly, while the number of ticks still comes
    // from the probe. Ends of 0 and 90 with six ticks therefore put labels at 0, 18, 36 and so on.
    const double min = a.MinimumScale ? *a.MinimumScale : probe.min();
    double max = a.MaximumScale ? *a.MaximumScale : probe.max();
    // A set minimum can lie above the rounded maximum, or the other way round, so the order is
    // checked again.
    if (max <= min)
        max = min + 1;
    // At least two, because the loop divides by ticks - 1.
    const int ticks = std::max(2, probe.tickCount());
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(min);
    // Texts already on the axis. Three ticks that all read "1" end up with none, one and two
    // invisible marks.
    QStringList used;
    // The ticks go in from low to high, since the axis ignores a label whose value is not above
    // the last one's.
    for (int i = 0; i < ticks; ++i) {
        double v = min + (max - min) * i / (ticks - 1);
        // Rounding can leave a tiny remainder where zero is meant; it is made exactly 0 so that it
        // is not written as a small or negative number.
        if (std::fabs(v) < (max - min) * 1e-12)
            v = 0;
        QString label = GraphChartRender::ValueText(v, a.TickLabelsFormat);
        // The axis takes each label once: a repeated one gets an invisible mark.
        while (used.contains(label))
            label += QChar(0x200B);
        used << label;
        axis->append(label, v);
    }
    axis->setRange(min, max);
    axis->setGridLineVisible(a.HasMajorGridlines);
    axis->setLabelsFont(font);
    if (a.HasTitle) {
        axis->setTitleText(a.Title);
        axis->setTitleFont(font);
    }
    return axis;
}

}  // namespace

// GraphChart counts series and points from 1, while Qt's bar indexes and the x positions count
// from 0, hence the p - 1 and hp - 1 below.
QChart* GraphChartDrawing::BuildChart(const GraphChart& chart, const QPalette& palette)
{
    auto* c = new QChart;
    const QFont areaFont = graphRenderFont(chart.ChartAreaFont);
    c->setFont(areaFont);
    c->setTitleFont(areaFont);
    c->setBackgroundRoundness(0);
    c->setMargins(QMargins(4, 4, 4, 4));
    const int series = chart.SeriesCount();
    // The first series sets the number of points for the whole chart: further points of a longer
    // series are not drawn.
    const int points = series > 0 ? chart.PointCount(1) : 0;

    QStringList categories;
    for (int p = 1; p <= points; ++p)
        categories << chart.CategoryName(p);
    // Category p stands at x = p - 1; its label is placed there when there is room for it (the
    // labels are laid out again whenever the plot area changes size).
    auto* xAxis = new QCategoryAxis;
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    xAxis->setStartValue(-0.5);
    // Half a category is left free at each end: 3 points give -0.5 to 2.5. Without points the
    // range still has a width of 1.
    xAxis->setRange(-0.5, std::max(1, points) - 0.5);
    xAxis->setGridLineVisible(chart.CategoryAxis.HasMajorGridlines);
    xAxis->setLabelsFont(areaFont);
    if (chart.CategoryAxis.HasTitle) {
        xAxis->setTitleText(chart.CategoryAxis.Title);
        xAxis->setTitleFont(areaFont);
    }
    c->addAxis(xAxis, Qt::AlignBottom);
    // Indexed by axis group, 1 or 2; entry 0 is unused. Entry 2 stays null without a secondary
    // axis, and groupOf then returns 1 for each series, so the null is not reached.
    QAbstractAxis* yAxes[3] = {nullptr, graphRenderValueAxis(chart, 1, areaFont), nullptr};
    c->addAxis(yAxes[1], Qt::AlignLeft);
    const bool secondary = chart.HasSecondaryAxis();
    if (secondary) {
        yAxes[2] = graphRenderValueAxis(chart, 2, areaFont);
        c->addAxis(yAxes[2], Qt::AlignRight);
    }
    const auto groupOf = [&](const GraphSeries& s) { return secondary && s.AxisGroup == 2 ? 2 : 1; };

    // Bars of both axes stand side by side: each axis' bar series holds a slot for every bar series,
    // an empty one for the bars of the other axis.
    std::vector<int> barSeries;
    std::vector<QAbstractSeries*> lines;
    for (int k = 1; k <= series; ++k) {
        const GraphSeries& s = chart.Series(k);
        if (s.ChartType != GraphChart::xlLine) {
            barSeries.push_back(k);
            continue;
        }
        const QColor colour = GraphChartRender::SeriesColour(chart, k, palette);
        auto* line = new QLineSeries;
        line->setName(chart.SeriesName(k));
        line->setPen(QPen(colour, 2, graphRenderPenStyle(s.BorderLineStyle)));
        // A missing value is skipped, so the line joins its neighbours directly; in a bar series
        // it counts as 0.
        for (int p = 1; p <= points; ++p)
            if (const auto v = chart.PointValue(k, p))
                line->append(p - 1, *v);
        line->setPointsVisible(s.MarkerStyle != GraphChart::xlNone);
        // The series must be in the chart before axes can be attached to it.
        c->addSeries(line);
        line->attachAxis(xAxis);
        line->attachAxis(yAxes[groupOf(s)]);
        lines.push_back(line);
    }
    struct ValueLabels {
        QBarSeries* bars;
        int set;
        QStringList texts;
        std::vector<double> values;
        QFont font;
    };
    std::vector<ValueLabels> valueLabels;
    for (int group = 1; group <= (secondary ? 2 : 1); ++group) {
        bool any = false;
        for (int k : barSeries)
            any = any || groupOf(chart.Series(k)) == group;
        // Without a bar of its own, the group would get a series made of nothing but empty slots.
        if (!any)
            continue;
        auto* bars = new QBarSeries;
        std::vector<QBarSet*> placeholders;
        // With bar series 1 and 3 on the first axis and 2 on the second, the first group holds
        // bar, empty, bar and the second empty, bar, empty. Equal slot counts keep the bars the
        // same width and clear of each other.
        for (int k : barSeries) {
            const GraphSeries& s = chart.Series(k);
            if (groupOf(s) != group) {
                auto* empty = new QBarSet(QString());
                empty->setBrush(Qt::NoBrush);
                empty->setPen(Qt::NoPen);
                empty->setLabelColor(Qt::transparent);
                for (int p = 1; p <= points; ++p)
                    *empty << 0.0;
                bars->append(empty);
                placeholders.push_back(empty);
                continue;
            }
            const QColor colour = GraphChartRender::SeriesColour(chart, k, palette);
            auto* set = new QBarSet(chart.SeriesName(k));
            set->setBrush(graphRenderBrush(s, colour));
            set->setPen(QPen(Qt::black, 1, graphRenderPenStyle(s.BorderLineStyle)));
            for (int p = 1; p <= points; ++p)
                *set << chart.PointValue(k, p).value_or(0.0);
            for (const auto& [hs, hp] : chart.Highlighted)
                if (hs == k && hp >= 1 && hp <= points) {
                    set->setSelectedColor(palette.color(QPalette::Highlight));
                    set->selectBar(hp - 1);
                }
            // Its values are written by the chart's value labels, in the series' number format.
            if (s.HasDataLabels) {
                QStringList texts;
                std::vector<double> values;
                for (int p = 1; p <= points; ++p) {
                    const auto v = chart.PointValue(k, p);
                    // A missing value gets an empty text, so its zero-height bar shows no "0", yet
                    // texts and values keep one entry for each point.
                    texts << (v ? GraphChartRender::ValueText(*v, s.DataLabelsFormat) : QString());
                    values.push_back(v.value_or(0.0));
                }
                // The count is taken before the set is appended, so it equals the index the set is
                // about to get. Appending first would make it one too high.
                valueLabels.push_back({bars, int(bars->count()), texts, values, graphRenderFont(s.DataLabelsFont)});
            }
            bars->append(set);
        }
        c->addSeries(bars);
        bars->attachAxis(xAxis);
        bars->attachAxis(yAxes[group]);
        // The legend has markers for the bars only once the series is in the chart. Those of the
        // empty slots are hidden, or the legend would show nameless entries.
        for (QLegendMarker* marker : c->legend()->markers(bars))
            if (auto* barMarker = qobject_cast<QBarLegendMarker*>(marker))
                if (std::find(placeholders.begin(), placeholders.end(), barMarker->barset()) != placeholders.end())
                    marker->setVisible(false);
    }
    // Labels fitted to the plot area as it is laid out, and again at every change of its size.
    std::vector<QBarSet*> drawn;
    for (QAbstractSeries* s : c->series())
        if (auto* bars = qobject_cast<QBarSeries*>(s))
            for (QBarSet* set : bars->barSets())
                if (set->pen().style() != Qt::NoPen)
                    drawn.push_back(set);
    auto* fitter = new GraphLabelFitter(xAxis, categories, areaFont, int(barSeries.size()), drawn, c);
    // A provisional size gives the axis labels before the first layout; the connection below fits
    // them again to the real plot area.
    fitter->fit(QSizeF(640, 400));
    QObject::connect(c, &QChart::plotAreaChanged, fitter, [fitter](const QRectF& area) { fitter->fit(area.size()); });
    if (!valueLabels.empty()) {
        auto* labels = new GraphValueLabels(c);
        for (const ValueLabels& v : valueLabels)
            labels->add(v.bars, v.set, int(barSeries.size()), v.texts, v.values, v.font, Qt::black);
        QObject::connect(c, &QChart::plotAreaChanged, labels, [labels](const QRectF& area) { labels->place(area); });
    }
    c->legend()->setVisible(chart.HasLegend);
    c->legend()->setFont(areaFont);
    // Every position other than the top is shown at the right.
    c->legend()->setAlignment(chart.LegendPosition == GraphChart::xlLegendTop ? Qt::AlignTop : Qt::AlignRight);
    // Hiding the background also hides its pen, which is what draws the border.
    c->setPlotAreaBackgroundVisible(chart.PlotAreaBorderLineStyle != 0 && chart.PlotAreaBorderLineStyle != GraphChart::xlNone);
    c->setPlotAreaBackgroundPen(QPen(Qt::gray));
    return c;
}

QImage GraphChartDrawing::Render(const GraphChart& chart, QSize size)
{
    // Each side is at least 16 pixels, so a request for 10 x 200 gives an image of 16 x 200.
    QImage image(size.expandedTo(QSize(16, 16)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QChart* c = BuildChart(chart, QApplication::palette());
    QGraphicsScene scene;
    // The scene takes ownership of the chart and deletes it on return.
    scene.addItem(c);
    // No view is there to size the chart, so its geometry is set by hand; this also triggers the
    // layout that places the labels before the rendering.
    c->setGeometry(QRectF(QPointF(0, 0), QSizeF(image.size())));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(image.rect()), QRectF(image.rect()));
    painter.end();
    return image;
}

QPicture GraphChartDrawing::Picture(const GraphChart& chart, QSize size)
{
    const QRect area(QPoint(0, 0), size.expandedTo(QSize(16, 16)));
    QPicture picture;
    QChart* c = BuildChart(chart, QApplication::palette());
    QGraphicsScene scene;
    scene.addItem(c);
    c->setGeometry(QRectF(area));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A picture starts without a background, so the white is recorded as its first drawing step.
    painter.fillRect(area, Qt::white);
    scene.render(&painter, QRectF(area), QRectF(area));
    painter.end();
    // Set after the recording has ended, because the picture works out bounds of its own while it
    // is painted.
    picture.setBoundingRect(area);
    return picture;
}

extern "C" {

QChart* CbBuildChart(const GraphChart& chart, const QPalette& palette)
{
    return GraphChartDrawing::BuildChart(chart, palette);
}

void CbRenderChart(const GraphChart& chart, int width, int height, QImage* image)
{
    *image = GraphChartDrawing::Render(chart, QSize(width, height));
}

void CbChartPicture(const GraphChart& chart, int width, int height, QPicture* picture)
{
    *picture = GraphChartDrawing::Picture(chart, QSize(width, height));
}

// The parent deletes the view; with a null parent that falls to the caller.
QGraphicsView* CbNewChartView(QWidget* parent)
{
    return new QChartView(parent);
}

void CbShowChart(QGraphicsView* view, const GraphChart& chart, const QPalette& palette)
{
    // The cast is unchecked, so the view must be one made by CbNewChartView.
    auto* chartView = static_cast<QChartView*>(view);
    QChart* old = chartView->chart();
    chartView->setChart(GraphChartDrawing::BuildChart(chart, palette));
    // setChart passes ownership of the earlier chart back to the caller, so it is deleted here,
    // once the view no longer uses it.
    delete old;
}

}  // extern "C"
