// The duplicate-matching fields of an entity (SetFields.IncInUID) and the list of records that share
// the values of chosen fields.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

namespace Clientbook {

class modDuplicates {
public:
    // Runs menu row MnuItem with a prompt for the matching fields of entName, the current ones as its
    // default ("DuplField=?" when there are none). Raises 5 for a menu row name that is no plain name.
    static void SetupDuplicatesParam(const QString& entName, const QString& MnuItem);
    // Stores the fields of Fixed's item DuplField as the matching fields of entName, in one transaction,
    // and tells the user. Raises 9433 without that item.
    static void SetupDuplicatesEntry(const QString& entName, const OP_ExpressionsPtr& Fixed);
    // Runs the duplicates list with a prompt whose default is the last choice.
    static void ShowDuplicatesParam();
    // Lists the records of desc that share the values of Fixed's DuplField fields, sorted by them, and
    // remembers the choice. Raises 19433 without the item, 19435 for a value that is no list, 9434 for
    // an element that is no constant, 19436 for an unknown field.
    static void ShowDuplicates(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Fixed);
};

}  // namespace Clientbook
