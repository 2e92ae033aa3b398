// The application's style, with the standard icons kept once made. Qt's styles read a standard icon
// from its image files at every size on each request, and every window in the work area asks for the
// same few (its system menu's and its title bar's): each window opened after the first takes them
// from here.
#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

class IconCachingStyle : public QProxyStyle {
public:
    // Over the style the application would use on its own.
    IconCachingStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void polish(QApplication* application) override;
    using QProxyStyle::polish;

private:
    mutable QHash<quint64, QIcon> icons_;
};
