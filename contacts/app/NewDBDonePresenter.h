// The welcome window's texts: where to start entering data, with the department and the main entity
// of this database.
#pragma once

#include <QString>

namespace Clientbook {

class NewDBDonePresenter {
public:
    static QString WelcomeCaption() { return QStringLiteral("Welcome to your new database!"); }
    static QString EnterDesignText() { return QStringLiteral("To enter the data manually, use the <Sales> department, function Add <Contact>s."); }
    // "<Sales>" becomes "Filing" for the short name "TBK" (any case), else "Sales"; "<Contact>" the
    // main entity. Both replacements ignore case.
    static QString EnterText(const QString& text, const QString& applicationName, const QString& mainEntity);
};

}  // namespace Clientbook
