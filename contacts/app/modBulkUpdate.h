// Bulk update and bulk delete: one statement over every record an enquiry selects, after the user
// confirmed the number of records. The selection becomes a work table of keys first.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <memory>
#include <optional>

class DB_Object;

namespace Clientbook {

class modBulkUpdate {
public:
    // Sets the new values (fixed items: field = value) in every record of entity entName that the
    // selection finds. Raises 14555/14556/14557 for an entity that is no table, field or entity,
    // 18766 without new values, 15558 for a field of another table, 18500 for an empty selection.
    static void BulkUpdate(const QString& entName, const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& NewValues);
    // Deletes the records of table tableName that the selection finds. Raises 18503 in a replica,
    // 14555/14556/14557 for a table without one entity key, 18500 for an empty selection and 18500
    // naming a table that still holds rows of the records (no orphans are left behind).
    static void BulkDelete(const QString& tableName, const OP_ExpressionsPtr& Fixed);

    // The application's word on the columns that hold keys (QX_Relations::LinkRule): in ListToContact,
    // Contact holds the main entity's key whatever it is, and no other; every other table is left to
    // the dictionary (nothing).
    static std::optional<QString> ListMembersColumn(const QString& holder, const QString& key);
    // The data engine's object of an entity whose name came from a command: raises 14555 when there is
    // no such object, 14556 when the dictionary has no field of that name, 14557 when it is no entity.
    static std::shared_ptr<DB_Object> CheckEntity(const QString& entName, const QString& where);
    // True in a replica database (records may change but not be added or deleted).
    static bool IsReplica();
};

}  // namespace Clientbook
