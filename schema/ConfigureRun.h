// The state one current configuration run shares between its phases: the database index statements
// of the list objects go to, the names of the system objects before the phases ran, and the sets of
// fields the field dictionary pass hands to the maintenance menus. A record: public fields only.
#pragma once

#include "platform/runtime/Collection.h"
#include "schema/TemplateLists.h"
#include <QString>
#include <memory>
#include <vector>

namespace dao {
class Database;
}

class ConfigureRun : public TemplateLists {
public:
    // Database files: the back end of the session's linked tables, opened by the run; server
    // databases: the session's own database.
    std::shared_ptr<dao::Database> targetDatabase;
    // The system object names before the phases ran (taken once the back end is read).
    rt::CollectionPtr objectsBefore;
    // Fields whose list of values is a table of its own (list mode 2), keyed by themselves.
    rt::CollectionPtr tableListSet = rt::Collection::create();
    // Fields whose maintenance menus go, keyed by themselves; a column that left the designer
    // altogether is added without a key.
    rt::CollectionPtr menuRemovalSet = rt::Collection::create();

    // Whether the designer has the column IncInFilter.
    bool hasIncInFilter = false;
};
