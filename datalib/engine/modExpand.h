// Description expansion: turns an enquiry as the user writes it (formula fields, function calls,
// nested descriptions, detail lists, lists of items) into one simple description whose data items are
// plain variables a database object can deliver, with an output list saying how each result column is
// computed from them. Also keeps the list of registered enquiry functions.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <initializer_list>
#include <memory>

class QX_IFunction;

namespace modExpand {

// Adds f to the function list (QX_LibGlobals::OP_FunctionList) under f's Name. f must also be an
// rt::Object (every function class is).
void RegisterFunction(const std::shared_ptr<QX_IFunction>& f);
// A new function list holding the enquiry functions in their fixed order (Aggr, LastYear, @, share,
// share100, shareOf, SUM, LFields, Hist), then "Form" without an object. Keys are compared without
// regard to case and a second entry under a present key is ignored. Installs the expansion in the
// operation library as well.
rt::CollectionPtr NewFunctionList();

// Splits desc where a data item is itself a whole enquiry (a nested description, a formula field
// whose formula is a description, a "Details" call); the parts in order, none for empty data.
OP_DescriptionsPtr ExpandDesc(const OP_DescriptionPtr& desc);
// Expands the data items of one simple description: variables to fetch are added to newData (each
// once), the output items are returned. Raises 12888 for an unregistered function.
OP_ExpressionsPtr Expand1(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& newData);
// The engine's expansion: outputList receives the break-by variables and the expanded data items,
// expanded the simple description to plan (its data the variables to fetch, with column names),
// breakByVars copies of its break-by variables. Raises 11510 for a description that splits, 10202 for
// an output variable without column name or formula, and 9 for empty data.
void KGUI_ExpandDesc(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputList, OP_ExpressionsPtr& breakByVars,
                     OP_DescriptionPtr& expanded);
// Adds to desc's break-by list the variables that its formula items and its fields' default
// break-downs need.
void CompleteBreakBy(const OP_DescriptionPtr& desc);

// Helpers of the function classes.
// The function item name(args): a Function operation whose first argument is the variable named
// after the function.
OP_OperationPtr FunctionItem(const QString& name, std::initializer_list<OP_ExpressionPtr> args);
// A description whose data is the given collection and whose other clauses are desc's own lists.
OP_DescriptionPtr WithData(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& data);
// The items of a clause of desc (OP_Description::DataPos, FixedPos, ...) without giving desc an empty
// clause where it has none (an empty clause would change desc's text, under which plans are kept).
OP_ExpressionsPtr ClauseOf(const OP_DescriptionPtr& desc, int position);
// The items of desc's fixed clause, as ClauseOf.
OP_ExpressionsPtr FixedOf(const OP_DescriptionPtr& desc);
// The arguments of a call from position from on (1-based), without keys.
OP_ExpressionsPtr ArgumentsFrom(const OP_ExpressionPtr& call, int from);

}  // namespace modExpand
