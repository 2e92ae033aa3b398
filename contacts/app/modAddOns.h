// Add-on modules of the database: their list and the un-install of one, which removes the system rows
// that module registered and no other module did.
#pragma once

#include "datalib/expr/OP_Types.h"

namespace Clientbook {

class modAddOns {
public:
    // The list of add-ons (modules that are not the application); 18500 when there is none.
    static void ListAddOns();
    // Un-installs the module the items select (18501 without a single one, 18700 for an irreversible
    // module, 18000 on Cancel), in one transaction, then re-opens the database.
    static void DeleteModule(const OP_ExpressionsPtr& Fixed);
};

}  // namespace Clientbook
