// The application's scroll bars with a thumb that reads as the thumb. The base style (Fusion, where no
// desktop theme gives one) draws the thumb lighter than its groove, so that beside a long thumb the
// groove's darker rest reads as the thumb and seems to move against the list: at the top of a list it
// stands at the bottom. Here the thumb is drawn over the base style's, darker than the groove and
// framed, darker still while it is dragged or under the mouse.
#pragma once

#include <QColor>
#include <QProxyStyle>

class QStyleOptionSlider;

class ScrollBarStyle : public QProxyStyle {
public:
    // Over the given style (taken over), or the style the application would use on its own.
    explicit ScrollBarStyle(QStyle* base = nullptr);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // The colour of the thumb of a scroll bar in this state.
    static QColor ThumbColour(const QStyleOptionSlider& bar);
};
