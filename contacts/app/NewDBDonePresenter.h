// The welcome window's texts: where to change the fields, where to start entering data and where to
// load it, named as the home screen of this database shows those functions.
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

    // The three lines under the caption. Each names the department and buttons of the home screen
    // ("MenuRecordSet") that hold the function: the list of fields, the list of the main entity's
    // records, and the loads. A function the home screen does not show keeps the line as designed.
    struct Texts {
        QString fields;  // Label2
        QString enter;   // lblEnter
        QString load;    // lblLoad
    };
    static Texts WelcomeTexts(const QString& applicationName, const QString& mainEntity);
};

}  // namespace Clientbook
