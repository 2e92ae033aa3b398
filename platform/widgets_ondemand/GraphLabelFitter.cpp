#include "platform/widgets_ondemand/GraphLabelFitter.h"
#include <QBarSet>
#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Labels longer than this many average characters are cut.
constexpr int kGraphLabelChars = 24;

}  // namespace

GraphLabelFitter::GraphLabelFitter(QCategoryAxis* axis, QStringList categories, const QFont& font, int barsPerCategory,
                                   std::vector<QBarSet*> bars, QObject* parent)
    : QObject(parent),
      axis_(axis),
      categories_(std::move(categories)),
      font_(font),
      barsPerCategory_(std::max(1, barsPerCategory)),
      bars_(std::move(bars))
{
    for (QBarSet* set : bars_)
        pens_.push_back(set->pen());
}

std::pair<int, int> GraphLabelFitter::Choose(int n, double widest, double height, double gap, double width)
{
    if (n <= 0 || width <= 0)
        return {1, 0};
    const double slot = width / n;
    // Side by side: each label needs its width and a gap; upright: its line height and a gap.
    const int across = std::max(1, int(std::ceil((widest + gap) / slot - 1e-9)));
    const int upright = std::max(1, int(std::ceil((height + gap) / slot - 1e-9)));
    if (across == 1 || across <= upright)
        return {across, 0};
    return {upright, -90};
}

void GraphLabelFitter::fit(const QSizeF& plotArea)
{
    const int n = int(categories_.size());
    if (n == 0 || plotArea.width() <= 0)
        return;
    const QFontMetricsF fm(font_);
    const double longest = fm.averageCharWidth() * kGraphLabelChars;
    double widest = 0;
    for (const QString& c : categories_)
        widest = std::max(widest, std::min(longest, fm.horizontalAdvance(c)));
    const double gap = fm.averageCharWidth() * 1.5;
    const auto [step, angle] = Choose(n, widest, fm.height(), gap, plotArea.width());

    // Outlines only on bars a few pixels wide.
    const double barWidth = plotArea.width() / (double(n) * barsPerCategory_);
    const bool outlined = barWidth >= 4;
    if (int(outlined) != outlined_) {
        outlined_ = outlined ? 1 : 0;
        for (size_t i = 0; i < bars_.size(); ++i) {
            // A thin bar is drawn as a line of its own colour.
            const QBrush brush = bars_[i]->brush();
            const QColor colour = brush.gradient() && !brush.gradient()->stops().isEmpty() ? brush.gradient()->stops().first().second
                                                                                          : brush.color();
            bars_[i]->setPen(outlined ? pens_[i] : QPen(colour, 0));
        }
    }
    if (step == step_ && angle == angle_)
        return;
    step_ = step;
    angle_ = angle;
    for (const QString& label : axis_->categoriesLabels())
        axis_->remove(label);
    // The axis takes each label once: a repeated one gets an invisible mark.
    QSet<QString> used;
    for (int p = 0; p < n; p += step) {
        QString label = fm.elidedText(categories_[p], Qt::ElideRight, longest);
        while (used.contains(label))
            label += QChar(0x200B);
        used.insert(label);
        axis_->append(label, p);
    }
    axis_->setLabelsAngle(angle);
}
