// Menu rows that databases made by earlier versions of the program hold, put right when such a
// database opens: the details of a new sale opened without the sale's tabs ("MnuViewSaleDetails" had
// no "Tab_" rows), the set-up button "Lists of values" ("MF") ran nothing, "What a user may see"
// asked for a user before it could say that there are none, the report of possible duplicates
// ("MnuRepDuplicates") was sorted by number, the records of a pair far apart, "Export..." of the
// lists' right-click menus wrote columns of its own rather than the list's, the calendar's new
// communication ("MnuNewComm2") did not take the time slot of the row chosen, items of one menu
// shared an access key (the Records menu R with the Reports menu, "Customer &Details" D with
// "&Delete Selected" in the customers' row menu, and more), and the report editor's "Save Report"
// and "Save and Preview" had no access keys. Only rows still exactly as those
// versions wrote them are changed; rows a user changed, and databases without those rows, are left
// as they are. An opening that has nothing to mend only reads.
#pragma once

#include <QStringList>
#include <memory>

namespace dao {
class Database;
}

namespace Clientbook {

class modOlderMenus {
public:
    // Mends the menu rows of the database in one transaction; answers what was mended (empty when
    // nothing was, also when the database cannot be written: it is opened as it is).
    static QStringList Mend(dao::Database& db);
    // Mends the rows of the database the session has open and, when any were mended, has the
    // framework read the menus again.
    static void MendOpenDatabase();
};

}  // namespace Clientbook
