// The values written on a chart's bars, each in its series' number format ("#,##0.00" gives
// "11,346.96"): Qt Charts' own bar labels know no number format. Each label stands centred over the
// end of its bar, inside the plot area: where the room beyond the bar's end is too small it stands
// within the bar's end instead, so that no label is cut at the edge. Labels lie across their bars when
// the room between the labelled bars takes the widest label, stand upright when it takes a line of
// text, and are left out otherwise; they are laid out again whenever the plot area changes size. Owned by the
// chart; the labels are items of the chart carrying kValueLabel as their data under key 0.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <vector>

class QBarSeries;
class QChart;
class QGraphicsSimpleTextItem;

class GraphValueLabels : public QObject {
public:
    static constexpr int kValueLabel = 0x56414c;

    explicit GraphValueLabels(QChart* chart);
    // The labels of bar set `set` of `setCount` sets side by side in the series: one text per point
    // (an empty text: no label), with the values they stand for.
    void add(QBarSeries* series, int set, int setCount, const QStringList& texts, const std::vector<double>& values,
             const QFont& font, const QColor& colour);
    // Lays the labels out over the plot area (in the chart's co-ordinates).
    void place(const QRectF& plotArea);

private:
    struct Label {
        QBarSeries* series;
        int set;
        int setCount;
        int point;
        double value;
        QGraphicsSimpleTextItem* item;
    };
    QChart* chart_;
    std::vector<Label> labels_;
    double widest_ = 0;
};
