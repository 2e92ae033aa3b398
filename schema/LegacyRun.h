// The state one run of the older configuration path keeps from start to end: the database it changes,
// the system object names before it changed anything, the maintenance name sets its field rows fill,
// the enquiry lists its templates are expanded with, and whether it ran to its end. A record: public
// fields only.
#pragma once

#include "platform/runtime/Collection.h"
#include "schema/TemplateLists.h"
#include <QString>
#include <memory>
#include <vector>

namespace dao {
class Database;
}

class LegacyRun : public TemplateLists {
public:
    // Database files: the back end of the session's linked tables, opened by the run; server
    // databases: the session's own database.
    std::shared_ptr<dao::Database> targetDatabase;
    // The system object names before any change.
    rt::CollectionPtr objectsBefore;
    // Fields whose maintenance menus go, keyed by themselves; a column that left the designer
    // altogether is added without a key.
    rt::CollectionPtr menuRemovalSet = rt::Collection::create();
    // Fields whose list of values is a table of its own (list mode 2), keyed by themselves.
    rt::CollectionPtr tableListSet = rt::Collection::create();
    // Set only when every step ran to its end: the closing step then asks for the re-open.
    bool reopen = false;
};
