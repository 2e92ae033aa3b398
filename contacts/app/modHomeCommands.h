// Commands around the home screen: the one-time menu rows run at its display, help topics opened
// from the program folder's help pages, and the launcher's about screen.
#pragma once

#include <QString>
#include <QStringList>

namespace Clientbook {

class modHomeCommands {
public:
    // Deletes the rows of the menu "ONCEONLY" from ZuRez_Menus, then runs those rows as the framework
    // loaded them ("MenuRecordSet"), in its order, through the framework's command handler. A row that
    // is not handled stops the rest; each row not run is logged with its command, since it is gone.
    static void CheckOnceOnly();

    // The help page of topic n: module n / 100000, topic n mod 100000. The module's Help_FileName (or,
    // when that is blank or holds "/" or "..", the short application name + ".hlp") names the folder
    // help/<base name> of the program folder; the page is <topic>.html there, index.html when that is
    // missing. Empty for a text that is not a whole number, or without a program folder.
    static QString HelpPage(const QString& topicNumber);
    // The folder name a Help_FileName value gives, or empty when the value is blank or not a plain name.
    static QString HelpFolderName(const QString& helpFileName);
    // Opens HelpPage (its translated copy when a translation language is chosen) through the
    // desktop-open service; errors are ignored.
    static void HelpContext(const QString& topicNumber);

    // The launcher of the program folder (TBK) and its arguments: "/about" and the template.
    static QString AboutProgram();
    static QStringList AboutArguments();
    // Starts the launcher's about screen without waiting; 53 when it cannot be started (or there is no
    // program folder to start it from).
    static void ShowAbout();
};

}  // namespace Clientbook
