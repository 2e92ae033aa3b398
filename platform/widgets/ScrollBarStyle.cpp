/*
 * Lets the base style paint the scroll bar, then paints a darker, framed thumb over it where the
 * style in force places the thumb. A bar that is disabled or has nothing to scroll keeps the base
 * drawing alone.
 */
#include "platform/widgets/ScrollBarStyle.h"

#include <QPainter>
#include <QStyleOptionSlider>

ScrollBarStyle::ScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

QColor ScrollBarStyle::ThumbColour(const QStyleOptionSlider& bar)
{
    const QColor face = bar.palette.color(QPalette::Active, QPalette::Window);
    const bool onThumb = bar.activeSubControls & QStyle::SC_ScrollBarSlider;
    const bool held = onThumb && (bar.state & QStyle::State_Sunken);
    const bool hovered = onThumb && (bar.state & QStyle::State_MouseOver);
    // The factor divides the colour's brightness: 240 becomes about 171 at rest, 154 under the
    // mouse and 137 while held. Held is tested first because a held thumb is usually under the
    // mouse too.
    return face.darker(held ? 175 : hovered ? 155 : 140);
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || bar->maximum <= bar->minimum || !(bar->state & State_Enabled))
        return;
    QRect thumb = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (thumb.isEmpty())
        return;
    // A margin across the bar, so that the groove shows on both sides of the thumb.
    thumb = bar->orientation == Qt::Vertical ? thumb.adjusted(2, 1, -2, -1) : thumb.adjusted(1, 2, -1, -2);
    if (thumb.width() < 2 || thumb.height() < 2)
        return;
    const QColor fill = ThumbColour(*bar);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(fill.darker(130), 1));
    painter->setBrush(fill);
    // The half-pixel inset centres the one-pixel pen on whole pixels, inside the thumb's
    // rectangle.
    painter->drawRoundedRect(QRectF(thumb).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}
