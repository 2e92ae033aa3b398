/*
 * Copies the description and casts the copy back to OP_Description; a null description gives null.
 */
#include "framework/core/modSecurity.h"
#include "datalib/expr/OP_Description.h"

namespace modSecurity {

OP_DescriptionPtr ApplyRowSecurity(const OP_DescriptionPtr& description)
{
    if (!description)
        return nullptr;
    return std::dynamic_pointer_cast<OP_Description>(description->Copy());
}

}  // namespace modSecurity
