#include "platform/runtime/Product.h"

namespace rt {

namespace {

QString& productTitle()
{
    static QString title;
    return title;
}

}  // namespace

QString Product::Title()
{
    const QString& title = productTitle();
    return title.isEmpty() ? DefaultTitle() : title;
}

void Product::setTitle(const QString& title)
{
    if (!title.trimmed().isEmpty())
        productTitle() = title.trimmed();
}

QString Product::Copyright() { return QStringLiteral("Copyright (C) the ") + Title() + QStringLiteral(" developers."); }

}  // namespace rt
