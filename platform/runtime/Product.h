// The product's name as its users see it, from one place: the title the launcher gives the program,
// the caption of message boxes that name no title of their own, the about screen, the home screen's
// notice and the creator of the files it writes. The framework sets it to the title the program was
// started with. The licence statement that the about screen and the home screen show is here too:
// the product is free software under the GNU GPL, version 3 or later (it links Qt Charts, GPL-3).
#pragma once

#include <QString>

namespace rt {

class Product {
public:
    // The product's own title, which the launcher passes in its command string.
    static QString DefaultTitle() { return QStringLiteral("Tallybook"); }
    // The title in force: the one set, else the default.
    static QString Title();
    // A blank title leaves the one in force.
    static void setTitle(const QString& title);
    // The licence the product is distributed under, and the name of the file that holds its text in
    // the repository and in the program folder.
    static QString LicenceName() { return QStringLiteral("the GNU General Public License, version 3 or later"); }
    static QString LicenceFileName() { return QStringLiteral("LICENSE"); }
    // The one licence statement of the product: the licence and where its text is. Without a folder
    // the file is named as the one in the program's folder; with one, by its full name there.
    static QString Licence(const QString& programFolder = QString());
    // "Copyright (C) the <title> developers."
    static QString Copyright();
};

}  // namespace rt
