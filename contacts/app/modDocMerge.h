// The command object's MailMerge: a word-processing template chosen by the user, merged over the
// records of its ENTITY field that the selection finds, each record's letter with its MERGEFIELD
// values and a table of its rows for every TABLE field; the merged document goes to the user's work
// folder and opens in the desktop's program for it.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

namespace Clientbook {

class modDocMerge {
public:
    // Raises 18000 when no template is chosen, 13231 to 13237 and 13242 for fields that are not what
    // the merge needs, and the document layer's errors for a file that is no document. The path of
    // the merged document.
    static QString MailMerge(const OP_ExpressionsPtr& Fixed);
};

}  // namespace Clientbook
