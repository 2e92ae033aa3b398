// The values a new record of the main entity starts with, whichever way it is made (typed in the
// details window, or loaded from a workbook or through a field map): today as its creation date
// (`CRDate`, then mandatory), and the signed-in user as its creator and salesperson (`CreatedBy`,
// `Salesperson`). Members the record lacks, or of another type, are left alone; a load that maps one
// of them writes its own value over the default afterwards.
#pragma once

#include "platform/runtime/Variant.h"
#include <memory>

class QX_DataMembers;

namespace Clientbook {

class NewRecordDefaults {
public:
    // Sets the defaults on the members of the new record. Each step ignores its own failure.
    static void Apply(const std::shared_ptr<QX_DataMembers>& members);
    // The signed-in user's id (the global "userId"); Null without one.
    static rt::Variant SignedInUser();
};

}  // namespace Clientbook
