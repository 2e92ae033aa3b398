// Inserting and removing the designed field definitions of an entity (rows of SetFields), keeping the
// entity's display order Seq_No in steps of 100.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

namespace Clientbook {

class modFieldDefs {
public:
    // Adds a field definition right after the highlighted field (Fixed's Field and Entity), moving the
    // fields after it down by 100, in one transaction. It is named by the first of "NewField0" to
    // "NewField9" that no entity has; the user gives it its real name in the field editor. Raises 18787
    // when all ten exist, 18788 without a highlighted field or an entity for it.
    static void InsertField(const OP_ExpressionsPtr& Fixed);
    // The first of "NewField0" to "NewField9" that no entity's field definition holds; empty when all
    // ten do.
    static QString FreeNewFieldName();
    // Deletes the highlighted field definitions through the field editor after the user confirmed,
    // reporting and skipping those it refuses, then closes up the order in one transaction. Raises
    // 18788 without highlighted fields; without an entity it does nothing.
    static void RemoveField(const OP_ExpressionsPtr& Fixed);
    // Renumbers the entity's fields 100, 200, ... in their order, leaving a gap of 100 after the field
    // named after (none when empty), in one transaction. Gives the new order of that field (0 when
    // it is not among them).
    static int Renumber(const QString& entity, const QString& after);
};

}  // namespace Clientbook
