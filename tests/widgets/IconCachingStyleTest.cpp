// The application's style keeps each standard icon once made, apart for right-to-left widgets, and
// makes it afresh for a request with its own option or once the style is polished again.
#include "platform/widgets/IconCachingStyle.h"
#include <QApplication>
#include <QImage>
#include <QStyleOption>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
QImage imageOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }
}  // namespace

TEST(IconCachingStyle, KeepsEachIconOnceAndTheRightToLeftOnesApart)
{
    IconCachingStyle style;
    QWidget leftToRight;
    QWidget rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);

    const QIcon close = style.standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, &leftToRight);
    ASSERT_FALSE(close.isNull());
    EXPECT_EQ(style.standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, &leftToRight).cacheKey(), close.cacheKey());
    EXPECT_EQ(style.standardIcon(QStyle::SP_TitleBarCloseButton).cacheKey(), close.cacheKey());

    // The back arrow points the other way for right-to-left text: each direction gets the base style's own.
    const QStyle* base = style.baseStyle();
    QImage byDirection[2];
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft, Qt::LeftToRight, Qt::RightToLeft}) {
        QGuiApplication::setLayoutDirection(direction);
        for (QWidget* w : {&leftToRight, &rightToLeft})
            EXPECT_EQ(imageOf(style.standardIcon(QStyle::SP_ArrowBack, nullptr, w)),
                      imageOf(base->standardIcon(QStyle::SP_ArrowBack, nullptr, w)));
        byDirection[direction == Qt::RightToLeft] = imageOf(style.standardIcon(QStyle::SP_ArrowBack));
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_NE(byDirection[0], byDirection[1]);
}

TEST(IconCachingStyle, AnOptionOrAFreshPolishMakesTheIconAgain)
{
    IconCachingStyle style;
    QStyleOption option;
    EXPECT_NE(style.standardIcon(QStyle::SP_TitleBarMinButton, &option).cacheKey(),
              style.standardIcon(QStyle::SP_TitleBarMinButton, &option).cacheKey());

    const qint64 before = style.standardIcon(QStyle::SP_TitleBarMinButton).cacheKey();
    style.polish(qApp);
    EXPECT_NE(style.standardIcon(QStyle::SP_TitleBarMinButton).cacheKey(), before);
}
