// Fits a chart's category labels to its plot area: every label when all of them fit side by side,
// else every n-th label, turned upright when that shows more of them, so that no two labels overlap.
// Long labels are cut with an ellipsis. Bars too thin for an outline are drawn as lines of their own
// colour (the outlines of a thousand thin bars would paint the plot black). Owned by the chart; fit() is called with the plot area's size
// whenever it changes.
#pragma once

#include <QFont>
#include <QObject>
#include <QPen>
#include <QSizeF>
#include <QStringList>
#include <vector>

class QBarSet;
class QCategoryAxis;

class GraphLabelFitter : public QObject {
public:
    // barsPerCategory: the bar series standing side by side in one category; bars: the bar sets drawn.
    GraphLabelFitter(QCategoryAxis* axis, QStringList categories, const QFont& font, int barsPerCategory,
                     std::vector<QBarSet*> bars, QObject* parent);

    void fit(const QSizeF& plotArea);
    // What the last fit chose: every step-th label shown, at the angle (0 or -90).
    int Step() const { return step_; }
    int Angle() const { return angle_; }
    // The step and angle for n labels of the widest width w and the line height h in a plot width:
    // the choice that shows the most labels without overlap.
    static std::pair<int, int> Choose(int n, double widest, double height, double gap, double width);

private:
    QCategoryAxis* axis_;
    QStringList categories_;
    QFont font_;
    int barsPerCategory_;
    std::vector<QBarSet*> bars_;
    std::vector<QPen> pens_;
    int step_ = 0;
    int angle_ = 1;
    int outlined_ = -1;
};
