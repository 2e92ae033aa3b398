// The row-security hook: every enquiry passes through it before a results window gets it, so that a
// site can narrow what a user may see. The hook works on a copy, so the enquiry it was given stays
// unchanged.
#pragma once

#include "datalib/expr/OP_Types.h"

namespace modSecurity {

// A copy of the description for the caller to work on; nothing for nothing.
OP_DescriptionPtr ApplyRowSecurity(const OP_DescriptionPtr& description);

}  // namespace modSecurity
