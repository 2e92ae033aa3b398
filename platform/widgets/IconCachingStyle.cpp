#include "platform/widgets/IconCachingStyle.h"

#include <QApplication>
#include <QWidget>

IconCachingStyle::IconCachingStyle() = default;

QIcon IconCachingStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    // An option can carry its own direction, palette or state: such a request is answered afresh.
    if (option)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // Some icons (the arrows) point the other way for right-to-left text, the application's or the widget's.
    const bool widgetRightToLeft = widget && widget->layoutDirection() == Qt::RightToLeft;
    const quint64 key = (quint64(quint32(standardIcon)) << 2) | (quint64(widgetRightToLeft) << 1) |
                        quint64(QGuiApplication::isRightToLeft());
    auto it = icons_.constFind(key);
    if (it != icons_.constEnd())
        return *it;
    const QIcon icon = QProxyStyle::standardIcon(standardIcon, option, widget);
    icons_.insert(key, icon);
    return icon;
}

void IconCachingStyle::polish(QApplication* application)
{
    // The style is set again, or the desktop's theme changed: its icons may have changed with it.
    icons_.clear();
    QProxyStyle::polish(application);
}
