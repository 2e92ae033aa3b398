// Inserting and removing the designed field definitions of an entity (rows of SetFields), keeping the
// entity's display order Seq_No in steps of 100.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

namespace Clientbook {

class modFieldDefs {
public:
    // Adds a field definition right after the highlighted field (Fixed's Field and Entity), moving the
    // fields after it down by 100, in one transaction. The user names it (the first free name of
    // "NewField0".."NewField9" is offered); 18000 when the user cancels, 18787 for a name that is no
    // identifier or that the entity already has, 18788 without a highlighted field or an entity for it.
    static void InsertField(const OP_ExpressionsPtr& Fixed);
    // Raises 18787 unless name can be a new field of the entity: an identifier of at most 64
    // characters that neither its designed fields nor its table's columns hold.
    static void CheckNewFieldName(const QString& entity, const QString& name);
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
