// The module behind the operation library: reading enquiry texts, forming nodes, SQL literals, command
// parameters, fixed clauses and their values, parameters, variables, column names, captions, rewrites
// and simple arithmetic. The library's own code calls these procedures directly; the OP_Lib global
// object forwards to them.
//
// A value side is the second argument of a fixed item (a variable Equals a value side): a constant, a
// range of two constants whose blank bound is an open end, a list of constants and ranges, or a
// parameter. Values compare as the library compares them: numbers numerically, texts without regard to
// case, a number below a text, never true against Null.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <functional>

namespace modOPLib {

// ---- Reading texts ---------------------------------------------------------------------------------

// An enquiry text (beginning with "get") as a description; bare data becomes a description with empty
// fixed, break-by and sort lists, a bracketed list giving its items and a single expression standing as
// the one data item. Anything else, or text left over, is the syntax error "End of statement expected".
OP_ExpressionPtr OP_ReadDescription(const QString& formula);
// An enquiry text (which must then end the text) or a bare expression (the rest is not examined).
OP_ExpressionPtr OP_ReadExpression(const QString& formula);
// The same, the whole text: a bare expression must end it too ("a b" is refused with "End of statement
// expected", never read as "a"). On a failure faultAt (when given) is the place, from 0, of the first
// character the reading did not take, blanks passed over: where the user mends the text.
OP_ExpressionPtr OP_ReadWholeExpression(const QString& formula, int* faultAt = nullptr);

// ---- Forming nodes ---------------------------------------------------------------------------------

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
// The fixed item var = Values: copies of both, every constant of the values taking var's field.
// Values must be a constant, list, range or parameter (else 12334).
OP_OperationPtr OP_FormFixedItem(const OP_VariablePtr& var, const OP_ExpressionPtr& Values);
// Gives every constant of expr (depth first) fld as its field.
void SetConstantFields(const OP_ExpressionPtr& expr, const QX_FieldPtr& fld);
// A new list holding one copy of ex under its text.
OP_ExpressionsPtr OP_FormExpressions(const OP_ExpressionPtr& ex);
// A description whose four clauses are copies of the lists (nothing gives an empty list).
OP_DescriptionPtr OP_FormDescription(const OP_ExpressionsPtr& Data, const OP_ExpressionsPtr& Fixed,
                                     const OP_ExpressionsPtr& BreakBy, const OP_ExpressionsPtr& Sort);
// A data member (read by name: Field, Name, Value) as a variable and as the fixed item on its value.
OP_VariablePtr OP_DataMemberToVar(const rt::ObjectPtr& dm);
OP_OperationPtr OP_DataMemberToFixedItem(const rt::ObjectPtr& dm);

// ---- Text and SQL ----------------------------------------------------------------------------------

// ex's text in the enquiry language.
QString OP_GetString(const OP_ExpressionPtr& ex);
// ex as SQL through the installed renderer (91 when none is installed).
QString OP_GetSQL(const OP_ExpressionPtr& ex);
// The SQL literal of a value of that type in the current dialect. A type the renderer has no rule of
// its own for, or a value that does not convert to its numeric, date or Boolean type, is written as a
// quoted text literal, so that the value never reaches the statement unquoted.
QString OP_WrapForSQL(int dataType, const rt::Variant& Value);
// OP_WrapForSQL of a data member's field type and value.
QString OP_DataMemberToSQL(const rt::ObjectPtr& dm);
// The first column of the first row of "SELECT Field FROM Domain [where] criteria" on the open
// database, or Null for no row. Field and Domain are names the code itself supplies; criteria must be
// built from literals written by OP_WrapForSQL, never from text a user typed.
rt::Variant QXLookup(const QString& Field, const QString& Domain, const QString& criteria);

// ---- Command parameters ----------------------------------------------------------------------------

// One expression per parameter type of the command (the parse rules its definition names, in order),
// read from commandLine; parameters are separated by an optional ";" or else an optional ",". Raises
// 9200 for an unknown command, 13000 for a missing parameter and the rule's own number for a malformed
// one.
OP_ExpressionsPtr OP_GetParameters(const QString& FunctionName, const QString& commandLine);

// ---- Fixed clauses, values and parameters ----------------------------------------------------------

// A new fixed clause with at most one item per variable: items on one variable are merged into their
// overlap, the merged item moving to the end. Items that are no operations are dropped; an operation
// other than Equals raises 12223. Ref has no effect.
OP_ExpressionsPtr OP_NormaliseFixed(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Ref = nullptr);
// A copy of desc with its fixed clause normalised and repeated break-by items dropped.
OP_DescriptionPtr NormaliseDescription(const OP_DescriptionPtr& desc);
// True when every item has a value side that is a non-empty list, a range, a constant or a parameter.
bool OP_IsFixedValid(const OP_ExpressionsPtr& Fixed);
// Compares two range bounds (-1, 0, 1); a blank low bound is minus infinity, a blank high bound plus
// infinity.
int CompareRangeBounds(const OP_ExpressionPtr& x, const OP_ExpressionPtr& y, bool isLow);
// True when c's value lies in the range r; an open end is unbounded, a blank value is in no range.
bool IsConstantInRange(const OP_ExpressionPtr& c, const OP_ExpressionPtr& r);
// The values that satisfy both value sides, as a new list (possibly empty); a parameter on either side
// gives the other side. A range keeps every overlap with the other side. 12233 for a side holding
// something other than constants and ranges.
OP_ExpressionPtr OP_OverlapValues(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b);
// True when every value of b is also a value of a (open range ends are unbounded).
bool OP_ListOfValuesContains(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b);
// True when some item of b's arguments is a constant equal to a or a range containing a.
bool OP_IsConstantInList(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b);
// A constant's value, or the value of a one-item list's constant; Null otherwise.
rt::Variant OP_GetValue(const OP_ExpressionPtr& X);
// As OP_GetValue, but Null for the non-blank marker and for a one-item list without a constant.
rt::Variant OP_GetSoleValue(const OP_ExpressionPtr& ex);
// True for a constant other than the non-blank marker, or a one-item list holding one.
bool OP_IsSoleValue(const OP_ExpressionPtr& ex);
// The sole value of a fixed item's value side; Empty for no item or an item without value side.
rt::Variant OP_GetSoleValueFromFixed(const OP_ExpressionPtr& ex);
// A constant that must be blank (blank value or blank marker) / that must hold something.
bool OP_IsValueBlank(const OP_ExpressionPtr& cn);
bool OP_IsValueNonBlank(const OP_ExpressionPtr& cn);
// Adds the sole value of each fixed item under its variable's Name (Null values are left out). A
// missing collection is made and handed back; a name given twice raises the collection's 457.
rt::CollectionPtr OP_AddValuesFromFixed(rt::CollectionPtr& Values, const OP_ExpressionsPtr& Fixed);
// True when ex is or holds a parameter.
bool OP_HasParameter2(const OP_ExpressionPtr& ex);
// Fills the parameters of desc's fixed clause from the given restrictions Fixed, then from desc2's
// fixed clause, and applies a context parameter; desc is replaced by the filled description. True
// (with inFixed set) when a parameter could not be filled.
bool OP_HasParameters(OP_DescriptionPtr& desc, const OP_DescriptionPtr& desc2, const OP_ExpressionsPtr& Fixed,
                      bool& inData, bool& inFixed, bool& inBreakBy);
// A new description without the fixed items whose value side is a parameter (the clause normalised).
OP_DescriptionPtr OP_RemoveParameters(const OP_DescriptionPtr& desc);
// op's data and sort with the fixed items and break-by variables named in Parameters; nothing when
// Parameters is nothing.
OP_DescriptionPtr OP_FormAvailable(const OP_DescriptionPtr& op, const rt::CollectionPtr& Parameters);

// ---- Variables, column names, captions and rewrites ------------------------------------------------

// Collects the variables of expr into Vars, depth first: with refAll the variables themselves
// (repeats kept; with ExpandVars a variable's formula is walked instead when it has no column yet),
// otherwise copies keyed by their text. "Details" calls give only their items, "share" calls only
// the shared expression.
void OP_GetListOfVariables(const OP_ExpressionPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll,
                           bool ExpandVars);
void OP_GetListOfVariablesM(const OP_ExpressionsPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll,
                            bool ExpandVars);
// X when it is a variable, else nothing.
OP_VariablePtr OP_GetVariable(const OP_ExpressionPtr& X);
// The function name of a function operation; empty for anything else.
QString OP_FunctionName(const OP_ExpressionPtr& ex);
// Gives every output variable (break-by, then data) a column name unique within the extraction (the
// register "Names" of the scratch collection): the variable's Name, else Name_1, Name_2 ... (with
// numbered names starting at Name_1). Sort variables take the names of their output variables.
void OP_AssignFieldNames(const OP_DescriptionPtr& desc, bool numbered = false);
// Texts in caption mode / full-details mode; a printing error gives the empty text.
QString OP_GetCaption(const OP_ExpressionPtr& ex);
QString OP_GetCaptionM(const OP_ExpressionsPtr& expr);
QString OP_GetFullDetails(const OP_ExpressionPtr& ex);
QString OP_GetFullDetailsM(const OP_ExpressionsPtr& ex);
// The data items of a description, nested descriptions replaced by their own items.
OP_ExpressionsPtr OP_GetFieldsList(const OP_DescriptionPtr& expr);
// The columns of a grid: break-by items first, then the data items.
OP_DescriptionPtr OP_GridDesc(const OP_DescriptionPtr& ReqDesc);
// "v Details (items)" as the description of the items broken by v; any other description itself.
OP_DescriptionPtr OP_ExpandDetails(const OP_DescriptionPtr& desc);
// The description for the formula behind the first data item (a nested description or an "@" call);
// positions, when given, receives the data positions the rewrite answers.
OP_DescriptionPtr OP_ExpandDesc2(const OP_DescriptionPtr& desc, const rt::CollectionPtr& positions = nullptr);
// Items posFrom to posTo (1-based, both included) without keys.
OP_ExpressionsPtr OP_SubList(const OP_ExpressionsPtr& expr, int posFrom, int posTo);
// Evaluates sums, products, negations and inversions over the variables' values in Values (keyed by
// Name). A division by zero or by a blank gives Null. 10201 for a missing value, 12343 for anything
// else.
rt::Variant OP_Compute(const OP_ExpressionPtr& formula, const rt::CollectionPtr& Values);
// Binds every variable of expr to its dictionary field; 13333 for an unknown name.
void OP_ValidateExpression(const OP_ExpressionPtr& expr);
// The break-by variables for which no totals are shown.
OP_ExpressionsPtr OP_GetNoTTLbyList(const OP_DescriptionPtr& desc);
// The columns an enquiry produces: break-by items, then the data items' outputs without repeats.
OP_ExpressionsPtr OP_DescriptionOutputVariables(const OP_DescriptionPtr& desc);
// The expansion's output list and expanded description.
void ExpandDescOutput(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputList, OP_DescriptionPtr& expanded);

// The description expansion of the engine (output list, break-by variables of the expansion, expanded
// description), which OP_GetNoTTLbyList and ExpandDescOutput use. The expansion module installs it;
// until then those two raise 91.
using ExpandDescFunction = std::function<void(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputList,
                                              OP_ExpressionsPtr& breakByVars, OP_DescriptionPtr& expanded)>;
void setExpandDesc(ExpandDescFunction fn);

}  // namespace modOPLib
