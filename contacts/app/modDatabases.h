// The commands that change the database file the user works on: a new database from a template, another
// database file of the system, and the demonstration database. They prepare the file and ask the
// framework to open it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace Clientbook {

class modDatabases {
public:
    // Chooses one of the template names (more than one); false on Cancel. The default shows frmSetup.
    using TemplateChooser = std::function<bool(const QStringList& names, QString& chosen)>;
    static void InstallTemplateChooser(TemplateChooser chooser);

    // Copies a template into a new file, writes the company name, the home screen's title and the
    // current user's row, and opens it. 17666 without templates, 18000 on Cancel, 14300 for a missing
    // template, 14302 when the target is the open database or locked by another program.
    static void CreateDB();
    // Opens a database file the user picks: 18500 missing, 18501 not writable, 18502 not a database
    // of the system.
    static void AttachToDB();
    // Opens the demonstration database (a per-user copy when the program's folder cannot be written).
    static void OpenDemo();

    // Where new databases start: the program's "Database" folder, or a per-user one when that folder
    // cannot be written.
    static QString DatabaseFolder();
    // The checks of AttachToDB on a chosen name (raises their errors).
    static void CheckDatabaseFile(const QString& name);
    // Makes the new database file name from the template; the steps of CreateDB after its dialogs.
    static void MakeDatabase(const QString& templatePath, const QString& name, const QString& company);
};

}  // namespace Clientbook
