// The contacts library's entry procedure and the routines every command and editor uses: the logged
// message box, one row of the parameters table read and written by name, the database's entity names
// and the address fields.
#pragma once

#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace dao {
class Database;
}

namespace Clientbook {

class clsApplication;

class modGlobals {
public:
    // The library's own version, compared with the database's "DBVersion" as 100 * major + minor.
    static constexpr int VersionMajor = 2;
    static constexpr int VersionMinor = 8;

    // Runs Main once per process (the first object of the library asks for it).
    static void EnsureMain();
    // Takes the application name and folder from the named globals "AppName" and "AppPath", logs
    // "new application <name> in <folder>", resets the library state and installs the library's
    // application object in front of the one the data engine holds. Runs again at every database
    // opening: the session puts the framework's own object back when a database closes. With a
    // database open, the library's settings file is at once the one of the database's product variant
    // (modSale::VariantName), so that every command of the library reads its keys where they are
    // written, before the start-up step as after it.
    static void Main();
    // The database the program opens at its next start: the key DATABASE in the framework's settings
    // file (named after the application the program started as), which the framework reads at start.
    static void WriteStartDatabase(const QString& path);
    // Whether Main has run in this process.
    static bool MainRan();
    // Lets the library's application object go and restores the one it replaced (tests, unloading).
    static void Terminate();
    // The library's one application object of the process (nothing before Main).
    static std::shared_ptr<clsApplication> Application();

    // Clears the status, formats prompt with args (translation, then %s1, %s2 ...), shows it with the
    // library's title and logs "Prompted: <text>, user's reply: <n>". The button pressed; 0 when the box
    // could not be shown. Only clearing the status can raise.
    static int ShowMessage(const QString& prompt, int buttons, const rt::Args& args = {});
    // The ParamValue of the row of ZuRez_Parameters named name; Null when there is none.
    static rt::Variant GetParameter(const QString& name);
    // Updates every row of that name, or inserts one when there is none; name and value go in as text
    // literals of the current SQL dialect.
    static void SetParameter(const QString& name, const QString& value);
    // Fills the entity names of the open database from SetEntities once (doubled rows give one entry).
    static void LoadEntityNames();
    // The first column of the first row of "Select field from table[ where condition]" as a snapshot of
    // db (the condition only when not blank); Null when there is no row.
    static rt::Variant LookupValue(const std::shared_ptr<dao::Database>& db, const QString& field,
                                   const QString& table, const QString& condition);
    // Progress of a file copy as the status "Copied <percent> of <source>" with the stop button, letting
    // events through (a stop raises 18000 out of the copy).
    static std::function<void(qint64, qint64)> CopyStatus(const QString& source);
    // "City", "Locality", "Region", "State", "Country", "Area", "CPostCode", "ZipCode", each keyed by itself.
    static rt::CollectionPtr GetAddressFields();
    // The window's caption and the text of each of its labels in the language of the translation table;
    // other controls are left alone. Every error is ignored: a text without a translation stays.
    static void TranslateForm(QWidget* form);
};

}  // namespace Clientbook
