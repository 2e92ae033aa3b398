#include "platform/widgets_ondemand/GraphValueLabels.h"
#include <QBarSeries>
#include <QBrush>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <algorithm>
#include <cmath>

GraphValueLabels::GraphValueLabels(QChart* chart) : QObject(chart), chart_(chart) {}

void GraphValueLabels::add(QBarSeries* series, int set, int setCount, const QStringList& texts, const std::vector<double>& values,
                           const QFont& font, const QColor& colour)
{
    const QFontMetricsF metrics(font);
    for (int p = 0; p < texts.size() && p < int(values.size()); ++p) {
        if (texts[p].isEmpty())
            continue;
        auto* item = new QGraphicsSimpleTextItem(texts[p], chart_);
        item->setFont(font);
        item->setBrush(colour);
        item->setData(0, kValueLabel);
        item->setZValue(chart_->zValue() + 100);
        item->hide();
        labels_.push_back({series, set, std::max(1, setCount), p, values[size_t(p)], item});
        widest_ = std::max(widest_, metrics.horizontalAdvance(texts[p]));
    }
}

void GraphValueLabels::place(const QRectF& plotArea)
{
    if (labels_.empty())
        return;
    // Where Qt Charts puts a bar: the bar series of a chart share each category side by side, each in
    // its part of the category; the sets of a series share the series' bar width (a share of its part)
    // side by side, centred in that part.
    QList<QAbstractBarSeries*> barSeries;
    for (QAbstractSeries* s : chart_->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
            barSeries << bars;
    const double part = barSeries.size() > 1 ? 1.0 / barSeries.size() : 1.0;
    auto barCentre = [&](const Label& l) {
        const double adjust = barSeries.size() > 1 ? part * barSeries.indexOf(l.series) + part / 2 - 0.5 : 0.0;
        const double width = l.series->barWidth() * part;
        return adjust + l.point - width / 2 + (l.set + 0.5) / l.setCount * width;
    };
    // The room of a label: the distance between the bars that carry labels (an empty slot beside a bar
    // is room too).
    QBarSeries* first = labels_.front().series;
    const double category = std::abs(chart_->mapToPosition(QPointF(1, 0), first).x() - chart_->mapToPosition(QPointF(0, 0), first).x());
    std::vector<double> centres;
    for (const Label& l : labels_)
        if (l.point == labels_.front().point)
            centres.push_back(barCentre(l));
    std::sort(centres.begin(), centres.end());
    centres.push_back(centres.front() + 1);
    double room = 1;
    for (size_t i = 1; i < centres.size(); ++i)
        room = std::min(room, centres[i] - centres[i - 1]);
    room *= category;
    // Across when the room takes the widest label, else upright when it takes a line.
    const double lineHeight = labels_.front().item->boundingRect().height();
    const bool across = room >= widest_;
    const bool shown = across || room >= lineHeight;
    constexpr double gap = 2;
    for (const Label& l : labels_) {
        if (!shown) {
            l.item->hide();
            continue;
        }
        l.item->setRotation(across ? 0 : -90);
        const double x = barCentre(l);
        const QPointF end = chart_->mapToPosition(QPointF(x, l.value), l.series);
        const QPointF base = chart_->mapToPosition(QPointF(x, 0), l.series);
        const QRectF text = l.item->boundingRect();
        // Its extent along and across the bar.
        const double along = across ? text.height() : text.width();
        const double wide = across ? text.width() : text.height();
        const bool up = end.y() <= base.y();
        // Beyond the bar's end when that stays inside the plot area, else within its end.
        double top = up ? end.y() - gap - along : end.y() + gap;
        if (up && top < plotArea.top())
            top = std::max(plotArea.top(), end.y() + gap);
        if (!up && top + along > plotArea.bottom())
            top = std::min(plotArea.bottom() - along, end.y() - gap - along);
        const double left = std::clamp(end.x() - wide / 2, plotArea.left(), std::max(plotArea.left(), plotArea.right() - wide));
        // An upright label turns about its top left corner: it stands from there upwards.
        l.item->setPos(left, across ? top : top + along);
        l.item->show();
    }
}
