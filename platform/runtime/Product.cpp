#include "platform/runtime/Product.h"

#include <QDir>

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

QString Product::Licence(const QString& programFolder)
{
    // Without a folder the sentence ends "LICENSE in the program's folder."; with /opt/app it
    // names /opt/app/LICENSE.
    const QString file = programFolder.isEmpty() ? LicenceFileName() + QStringLiteral(" in the program's folder")
                                                 : QDir(programFolder).filePath(LicenceFileName());
    return QStringLiteral("Free software under ") + LicenceName() + QStringLiteral("; see the file ") + file + QLatin1Char('.');
}

QString Product::Copyright() { return QStringLiteral("Copyright (C) the ") + Title() + QStringLiteral(" developers."); }

}  // namespace rt
