// The module behind the operation library: reading enquiry texts, forming nodes and walking trees.
// The library's own code calls these procedures directly; the OP_Lib global object forwards to them.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>

namespace modOPLib {

// An enquiry text (beginning with "get") as a description; bare data becomes a description with empty
// fixed, break-by and sort lists. Anything else, or text left over, is the syntax error
// "End of statement expected".
OP_ExpressionPtr OP_ReadDescription(const QString& formula);
// An enquiry text (which must then end the text) or a bare expression (the rest is not examined).
OP_ExpressionPtr OP_ReadExpression(const QString& formula);

// A variable bound to the dictionary field of that name (when there is one), taking its Format and
// AggrMethod.
OP_VariablePtr OP_FormVariable(const QString& varName);
// A constant holding Value converted by dataType (1 Boolean, 3 Integer, 4 Long, 6 Single, 8 and 22
// Date, 10 text, any other code double); a conversion that fails keeps the value as given. A blank
// value or a negative dataType gives a constant without field; otherwise a new field of that type.
OP_ConstantPtr OP_FormConstant(const rt::Variant& Value, int dataType);
// OP_FormConstant for fld's type, with fld itself as the constant's field.
OP_ConstantPtr OP_FormConstantNew(const QX_FieldPtr& fld, const rt::Variant& Value);
// The blank marker (the field must be blank) and the non-blank marker for fld.
OP_ConstantPtr OP_FormConstantBlank(const QX_FieldPtr& fld);
OP_ConstantPtr OP_FormConstantNonBlank(const QX_FieldPtr& fld);
// A range of two untyped constants; a blank bound is an open end.
OP_RangePtr OP_FormRange(const rt::Variant& Low, const rt::Variant& High);
// A list over Data (shared).
OP_ListPtr OP_FormList(const OP_ExpressionsPtr& Data);
// A new list holding one copy of ex under its text.
OP_ExpressionsPtr OP_FormExpressions(const OP_ExpressionPtr& ex);
// A description whose four clauses are copies of the lists (nothing gives an empty list).
OP_DescriptionPtr OP_FormDescription(const OP_ExpressionsPtr& Data, const OP_ExpressionsPtr& Fixed,
                                     const OP_ExpressionsPtr& BreakBy, const OP_ExpressionsPtr& Sort);
// Collects the variables of expr into Vars, depth first: with refAll the variables themselves
// (repeats kept; with ExpandVars a variable's formula is walked instead when it has no column yet),
// otherwise copies keyed by their text. "Details" calls give only their items, "share" calls only
// the shared expression.
void OP_GetListOfVariables(const OP_ExpressionPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll,
                           bool ExpandVars);
void OP_GetListOfVariablesM(const OP_ExpressionsPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll,
                            bool ExpandVars);
// ex's text in the enquiry language.
QString OP_GetString(const OP_ExpressionPtr& ex);

}  // namespace modOPLib
