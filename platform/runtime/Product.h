// The product's name as its users see it, from one place: the title the launcher gives the program,
// the caption of message boxes that name no title of their own, the about screen, the home screen's
// notice and the creator of the files it writes. The framework sets it to the title the program was
// started with. The licence statement that the about screen and the home screen show is here too.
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
    // The one licence statement of the product.
    static QString Licence() { return QStringLiteral("Free software; see the program's licence."); }
    // "Copyright (C) the <title> developers."
    static QString Copyright();
};

}  // namespace rt
