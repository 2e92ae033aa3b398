// The application's scroll bars: the thumb is drawn darker than its groove wherever it stands, so that
// it, and not the groove's rest, reads as the thumb; a long thumb at the top of its list shows at the top.
#include "platform/widgets/IconCachingStyle.h"
#include "platform/widgets/ScrollBarStyle.h"
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

namespace {

// Fills the option from the bar's public getters, since QScrollBar keeps its own initStyleOption
// protected. The style works out the thumb and groove rectangles from these values, so they must
// be read after the bar's range, value and size are set.
QStyleOptionSlider optionOf(const QScrollBar& bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    // initFrom copies only general widget state, so the flag for a horizontal bar has to be added
    // by hand.
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return option;
}

}  // namespace

TEST(ScrollBarStyle, TheThumbIsDarkerThanItsGrooveWhereverItStands)
{
    // Declared before the loop because setStyle does not take ownership: the style has to outlive
    // each bar that uses it.
    ScrollBarStyle style(new IconCachingStyle);
    struct Case {
        const char* name;
        Qt::Orientation orientation;
        // With a page of 21, a maximum of 3 gives a thumb of about 21/24 of the groove, and 60
        // gives about 21/81.
        int maximum;  // rows beyond a page of 21
        int value;
    } cases[] = {
        {"a long thumb at the top", Qt::Vertical, 3, 0},
        {"a long thumb at the bottom", Qt::Vertical, 3, 3},
        {"a short thumb half way", Qt::Vertical, 60, 30},
        {"a row of columns at the left", Qt::Horizontal, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QScrollBar bar(c.orientation);
        bar.setStyle(&style);
        bar.setRange(0, c.maximum);
        bar.setPageStep(21);
        bar.setValue(c.value);
        bar.resize(c.orientation == Qt::Vertical ? QSize(16, 380) : QSize(380, 16));
        // Grabbing renders the bar without showing it on screen.
        const QImage image = bar.grab().toImage();
        const QStyleOptionSlider option = optionOf(bar);
        const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        const QRect before = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubPage, &bar);
        const QRect after = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, &bar);
        // The larger stretch of free groove is sampled, as the one before the thumb is empty at
        // value 0 and the one after it at the maximum.
        const QRect groove = before.width() * before.height() > after.width() * after.height() ? before : after;
        ASSERT_FALSE(thumb.isEmpty());
        ASSERT_FALSE(groove.isEmpty());
        const int thumbLight = QColor(image.pixel(thumb.center())).lightness();
        const int grooveLight = QColor(image.pixel(groove.center())).lightness();
        // Asks for a gap of more than 20 lightness levels out of 255, so a barely darker thumb
        // fails.
        EXPECT_LT(thumbLight + 20, grooveLight) << "thumb " << thumbLight << ", groove " << grooveLight;
        // The thumb stands where the value puts it.
        const bool atStart = c.value == 0;
        // The bar is 380 long, so a thumb at the start must begin within the first 20 pixels and
        // one at the end must reach 360 or beyond. The half way case has its colours checked but
        // not its place.
        const int along = c.orientation == Qt::Vertical ? thumb.top() : thumb.left();
        if (atStart)
            EXPECT_LE(along, 20);
        else if (c.value == c.maximum)
            EXPECT_GE((c.orientation == Qt::Vertical ? thumb.bottom() : thumb.right()), 360);
    }
}

TEST(ScrollBarStyle, TheThumbDarkensUnderTheMouseAndWhileDragged)
{
    // The bar is never shown; it only supplies a plain option, and the mouse states are set on
    // that by hand.
    QScrollBar bar(Qt::Vertical);
    QStyleOptionSlider option = optionOf(bar);
    const QColor still = ScrollBarStyle::ThumbColour(option);
    // The mouse-over flag covers the whole bar, so the active sub-control must name the thumb as
    // the part under the mouse.
    option.activeSubControls = QStyle::SC_ScrollBarSlider;
    option.state |= QStyle::State_MouseOver;
    const QColor hovered = ScrollBarStyle::ThumbColour(option);
    // Added on top of the hover flags, so held differs from hovered by this flag alone.
    option.state |= QStyle::State_Sunken;
    const QColor held = ScrollBarStyle::ThumbColour(option);
    EXPECT_LT(hovered.lightness(), still.lightness());
    EXPECT_LT(held.lightness(), hovered.lightness());
}
