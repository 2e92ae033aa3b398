// The contacts library's start-up step, run before every command of its command object, and the small
// services around it: the shared database, the privileged connection's release and web pages.
#pragma once

#include <QString>
#include <memory>

namespace dao {
class Database;
}

namespace Clientbook {

class modSale {
public:
    // Settles the variant of the open database (short name, main entity), the title, the standard
    // font, the export folder and template, checks the database version, the station numbering, and
    // loads the entity names; returns at once once completed for this database. A station number
    // outside the station count shows a message, sends "cmdEndSession" and leaves the step incomplete.
    static void InitApplication();
    // The short name of the open database's product variant, by the first three letters of its
    // parameter "DBName": "TBK", "LKR", else "Clientbook". It names the library's settings file.
    static QString VariantName();
    // The shared database of the data engine.
    static std::shared_ptr<dao::Database> GetDatabase();
    // Logs "ResetPrivelegedDB"; the library holds no privileged connection of its own.
    static void ResetPrivelegedDB();
    // Opens an http, https or mailto address in the desktop's browser; anything else raises 18789.
    static void GotoPage(const QString& page);
    // True when the library's ini file enables developer commands ("DeveloperTests" = 1 or Yes).
    static bool DeveloperTestsEnabled();
};

}  // namespace Clientbook
