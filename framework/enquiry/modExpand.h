// The framework's own description expansion: which plain database variables an enquiry needs, which
// output items it shows and what column names they get. Lists are flattened, formula fields replaced
// by their formulas, registered enquiry functions expand their calls, nested enquiries and "Details"
// calls are split off. Unlike the data library's expansion (datalib/engine/modExpand) it keeps every
// data variable as it comes and leaves break-by lists as they are.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

namespace Orvo2::modExpand {

// Expands desc into one simple description: outputList gets the break-by variables and the output
// items, expanded the description to fetch (its data the plain variables, with column names).
// breakByVars is left as it is. Raises 11510 when desc splits into several descriptions and 10202
// for an output variable without column name or expression.
void KGUI_ExpandDesc(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputList, OP_ExpressionsPtr& breakByVars,
                     OP_DescriptionPtr& expanded);
// Splits desc where a data item is a whole enquiry of its own (a nested description, a formula field
// whose formula is a description, a "Details" call); the simple descriptions in order.
OP_DescriptionsPtr ExpandDesc(const OP_DescriptionPtr& desc);
// Expands the data items of a simple description into output items; plain variables are added to
// data. Raises 12888 for a call of an unregistered function.
OP_ExpressionsPtr Expand1(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& data);
// The entity of a one-item "Details" enquiry, else an empty text.
QString GetDetailsEntity(const OP_DescriptionPtr& desc);

}  // namespace Orvo2::modExpand
