/*
 * Forwards the static members to modOPLib and publishes the same operations by name for late-bound
 * calls. Such a call finds its handler in the table from memberTable; the handler reads the
 * positional arguments with the helpers in the unnamed namespace, runs the operation and turns the
 * typed result into a variant. Reference outputs travel through local variables and are copied
 * into the argument list after the call. The table is the only shared state and is built once, so
 * this class itself asks for no order of calls.
 */
#include "datalib/expr/OP_Lib.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

// Values is handed on as the same reference, so if the procedure assigns another collection to it,
// the caller's pointer changes too. That is separate from the collection returned.
rt::CollectionPtr OP_Lib::OP_AddValuesFromFixed(rt::CollectionPtr& Values, const OP_ExpressionsPtr& Fixed)
{
    return modOPLib::OP_AddValuesFromFixed(Values, Fixed);
}
OP_OperationPtr OP_Lib::OP_DataMemberToFixedItem(const rt::ObjectPtr& dm)
{
    return modOPLib::OP_DataMemberToFixedItem(dm);
}
OP_VariablePtr OP_Lib::OP_DataMemberToVar(const rt::ObjectPtr& dm) { return modOPLib::OP_DataMemberToVar(dm); }
QString OP_Lib::OP_GetFullDetails(const OP_ExpressionPtr& ex) { return modOPLib::OP_GetFullDetails(ex); }
QString OP_Lib::OP_GetFullDetailsM(const OP_ExpressionsPtr& ex) { return modOPLib::OP_GetFullDetailsM(ex); }
// The second argument of the modOPLib procedure is fixed to false here; a caller that needs true
// has to call modOPLib directly.
void OP_Lib::OP_AssignFieldNames(const OP_DescriptionPtr& desc) { modOPLib::OP_AssignFieldNames(desc, false); }
OP_DescriptionPtr OP_Lib::OP_ExpandDesc2(const OP_DescriptionPtr& desc)
{
    // The second argument is fixed to null for calls through this class; code with something to
    // pass there has to use modOPLib itself.
    return modOPLib::OP_ExpandDesc2(desc, nullptr);
}
OP_ExpressionsPtr OP_Lib::OP_GetParameters(const QString& FunctionName, const QString& commandLine)
{
    return modOPLib::OP_GetParameters(FunctionName, commandLine);
}
bool OP_Lib::OP_HasParameter2(const OP_ExpressionPtr& ex) { return modOPLib::OP_HasParameter2(ex); }
OP_ExpressionsPtr OP_Lib::OP_SubList(const OP_ExpressionsPtr& expr, int posFrom, int posTo)
{
    return modOPLib::OP_SubList(expr, posFrom, posTo);
}
rt::Variant OP_Lib::OP_Compute(const OP_ExpressionPtr& formula, const rt::CollectionPtr& Values)
{
    return modOPLib::OP_Compute(formula, Values);
}
OP_DescriptionPtr OP_Lib::OP_FormAvailable(const OP_DescriptionPtr& op, const rt::CollectionPtr& Parameters)
{
    return modOPLib::OP_FormAvailable(op, Parameters);
}
OP_RangePtr OP_Lib::OP_FormRange(const rt::Variant& Low, const rt::Variant& High)
{
    return modOPLib::OP_FormRange(Low, High);
}
void OP_Lib::OP_GetListOfVariablesM(const OP_ExpressionsPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll,
                                    bool ExpandVars)
{
    modOPLib::OP_GetListOfVariablesM(expr, Vars, refAll, ExpandVars);
}
rt::Variant OP_Lib::OP_GetSoleValueFromFixed(const OP_ExpressionPtr& ex)
{
    return modOPLib::OP_GetSoleValueFromFixed(ex);
}
QString OP_Lib::OP_GetSQL(const OP_ExpressionPtr& ex) { return modOPLib::OP_GetSQL(ex); }
QString OP_Lib::OP_WrapForSQL(int dataType, const rt::Variant& Value)
{
    return modOPLib::OP_WrapForSQL(dataType, Value);
}
// The reference parameters go straight through and the flags are not reset here. On return each
// holds what the procedure wrote or, if it wrote nothing, the value the caller had put in.
bool OP_Lib::OP_HasParameters(OP_DescriptionPtr& desc, const OP_DescriptionPtr& desc2, const OP_ExpressionsPtr& Fixed,
                              bool& inData, bool& inFixed, bool& inBreakBy)
{
    return modOPLib::OP_HasParameters(desc, desc2, Fixed, inData, inFixed, inBreakBy);
}
OP_DescriptionPtr OP_Lib::OP_GridDesc(const OP_DescriptionPtr& ReqDesc) { return modOPLib::OP_GridDesc(ReqDesc); }
OP_OperationPtr OP_Lib::OP_FormFixedItem(const OP_VariablePtr& var, const OP_ExpressionPtr& Values)
{
    return modOPLib::OP_FormFixedItem(var, Values);
}
QString OP_Lib::OP_GetString(const OP_ExpressionPtr& ex) { return modOPLib::OP_GetString(ex); }
bool OP_Lib::OP_IsSoleValue(const OP_ExpressionPtr& ex) { return modOPLib::OP_IsSoleValue(ex); }
rt::Variant OP_Lib::OP_GetSoleValue(const OP_ExpressionPtr& ex) { return modOPLib::OP_GetSoleValue(ex); }
OP_ExpressionPtr OP_Lib::OP_ReadDescription(const QString& formula) { return modOPLib::OP_ReadDescription(formula); }
void OP_Lib::OP_GetListOfVariables(const OP_ExpressionPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll,
                                   bool ExpandVars)
{
    modOPLib::OP_GetListOfVariables(expr, Vars, refAll, ExpandVars);
}
OP_ExpressionPtr OP_Lib::OP_ReadExpression(const QString& formula) { return modOPLib::OP_ReadExpression(formula); }
OP_VariablePtr OP_Lib::OP_FormVariable(const QString& varName) { return modOPLib::OP_FormVariable(varName); }
OP_ConstantPtr OP_Lib::OP_FormConstant(const rt::Variant& Value, int dataType)
{
    return modOPLib::OP_FormConstant(Value, dataType);
}
OP_ConstantPtr OP_Lib::OP_FormConstantNew(const QX_FieldPtr& fld, const rt::Variant& Value)
{
    return modOPLib::OP_FormConstantNew(fld, Value);
}
OP_DescriptionPtr OP_Lib::OP_ExpandDetails(const OP_DescriptionPtr& desc) { return modOPLib::OP_ExpandDetails(desc); }
OP_ExpressionsPtr OP_Lib::OP_FormExpressions(const OP_ExpressionPtr& ex) { return modOPLib::OP_FormExpressions(ex); }
OP_ExpressionsPtr OP_Lib::OP_GetFieldsList(const OP_DescriptionPtr& expr) { return modOPLib::OP_GetFieldsList(expr); }
QString OP_Lib::OP_GetCaption(const OP_ExpressionPtr& ex) { return modOPLib::OP_GetCaption(ex); }
QString OP_Lib::OP_GetCaptionM(const OP_ExpressionsPtr& expr) { return modOPLib::OP_GetCaptionM(expr); }
OP_DescriptionPtr OP_Lib::OP_FormDescription(const OP_ExpressionsPtr& Data, const OP_ExpressionsPtr& Fixed,
                                             const OP_ExpressionsPtr& BreakBy, const OP_ExpressionsPtr& Sort)
{
    return modOPLib::OP_FormDescription(Data, Fixed, BreakBy, Sort);
}
OP_ListPtr OP_Lib::OP_FormList(const OP_ExpressionsPtr& Data) { return modOPLib::OP_FormList(Data); }
QString OP_Lib::OP_DataMemberToSQL(const rt::ObjectPtr& dm) { return modOPLib::OP_DataMemberToSQL(dm); }
QString OP_Lib::OP_FunctionName(const OP_ExpressionPtr& ex) { return modOPLib::OP_FunctionName(ex); }
OP_ExpressionsPtr OP_Lib::OP_NormaliseFixed(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Ref)
{
    return modOPLib::OP_NormaliseFixed(Fixed, Ref);
}
bool OP_Lib::OP_IsFixedValid(const OP_ExpressionsPtr& Fixed) { return modOPLib::OP_IsFixedValid(Fixed); }
bool OP_Lib::OP_ListOfValuesContains(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b)
{
    return modOPLib::OP_ListOfValuesContains(a, b);
}
bool OP_Lib::OP_IsConstantInList(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b)
{
    return modOPLib::OP_IsConstantInList(a, b);
}
OP_ExpressionPtr OP_Lib::OP_OverlapValues(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b)
{
    return modOPLib::OP_OverlapValues(a, b);
}
rt::Variant OP_Lib::OP_GetValue(const OP_ExpressionPtr& X) { return modOPLib::OP_GetValue(X); }
OP_VariablePtr OP_Lib::OP_GetVariable(const OP_ExpressionPtr& X) { return modOPLib::OP_GetVariable(X); }
OP_DescriptionPtr OP_Lib::OP_RemoveParameters(const OP_DescriptionPtr& desc)
{
    return modOPLib::OP_RemoveParameters(desc);
}
void OP_Lib::OP_ValidateExpression(const OP_ExpressionPtr& expr) { modOPLib::OP_ValidateExpression(expr); }
OP_ExpressionsPtr OP_Lib::OP_GetNoTTLbyList(const OP_DescriptionPtr& desc) { return modOPLib::OP_GetNoTTLbyList(desc); }
OP_ConstantPtr OP_Lib::OP_FormConstantBlank(const QX_FieldPtr& fld) { return modOPLib::OP_FormConstantBlank(fld); }
OP_ConstantPtr OP_Lib::OP_FormConstantNonBlank(const QX_FieldPtr& fld)
{
    return modOPLib::OP_FormConstantNonBlank(fld);
}
bool OP_Lib::OP_IsValueBlank(const OP_ExpressionPtr& cn) { return modOPLib::OP_IsValueBlank(cn); }
bool OP_Lib::OP_IsValueNonBlank(const OP_ExpressionPtr& cn) { return modOPLib::OP_IsValueNonBlank(cn); }
OP_ExpressionsPtr OP_Lib::OP_DescriptionOutputVariables(const OP_DescriptionPtr& desc)
{
    return modOPLib::OP_DescriptionOutputVariables(desc);
}

namespace {
// Arguments of a late-bound call: missing ones are Empty, objects of the wrong class nothing.
rt::Variant arg(const rt::Args& a, int i) { return i < a.size() ? a[i] : rt::Variant(); }
// Typed pointer to argument i. The isObject test comes before as<T>, so a number, a text or a
// missing argument (Empty) gives null without a cast being tried. A handler therefore can't tell
// an omitted object from one of the wrong kind: both reach the operation as null.
template <class T>
std::shared_ptr<T> obj(const rt::Args& a, int i)
{
    const rt::Variant v = arg(a, i);
    return v.isObject() ? v.as<T>() : nullptr;
}
// These shorthands are found from the handlers only after the scope of OP_Lib has been searched. A
// class member named ex, list, desc, coll, text, flag or number would hide the helper of that
// name, so avoid those names in the class.
OP_ExpressionPtr ex(const rt::Args& a, int i) { return obj<OP_Expression>(a, i); }
OP_ExpressionsPtr list(const rt::Args& a, int i) { return obj<OP_Expressions>(a, i); }
OP_DescriptionPtr desc(const rt::Args& a, int i) { return obj<OP_Description>(a, i); }
rt::CollectionPtr coll(const rt::Args& a, int i) { return obj<rt::Collection>(a, i); }
// text, flag and number need no bounds check of their own: arg turns a missing argument into
// Empty, and that is what gets converted.
QString text(const rt::Args& a, int i) { return arg(a, i).toString(); }
bool flag(const rt::Args& a, int i) { return arg(a, i).toBool(); }
int number(const rt::Args& a, int i) { return int(arg(a, i).toLong()); }
// A node or collection as a result: nothing for none.
template <class T>
rt::Variant result(const std::shared_ptr<T>& p)
{
    // Keeps two outcomes apart for the caller: an operation that gives no object returns nothing,
    // while handlers of void operations return a default variant, which is Empty.
    return p ? rt::Variant(p) : rt::Variant::nothing();
}
// Writes a by-reference argument back when the caller passed it.
void writeBack(rt::Args& a, int i, const rt::Variant& v)
{
    // Without this test a call with fewer arguments than outputs would write past the end of the
    // list. Outputs the caller left out are simply dropped.
    if (i < a.size())
        a[i] = v;
}
}  // namespace

const rt::MemberTable* OP_Lib::memberTable() const
{
    // Built on the first call only. C++ makes this initialisation thread-safe, and later calls on
    // any instance get the same table.
    static const rt::MemberTable table = [] {
        // Starts from an empty table, unlike the expression nodes, which start from a copy of
        // their base contract. An operation can therefore be reached by name only if it is
        // registered below.
        rt::MemberTable t;
        using L = OP_Lib;
        using A = rt::Args;
        // Registers one handler under a name. t is captured by reference, which is fine because m
        // is used only while t is being filled; fn is captured by value in the inner lambda,
        // because the stored handler outlives this call. The instance parameter is ignored, since
        // the operations are static.
        auto m = [&t](const char* name, std::function<rt::Variant(A&)> fn) {
            t.method<L>(QLatin1String(name), [fn](L&, A& a) { return fn(a); });
        };
        m("OP_AddValuesFromFixed", [](A& a) {
            // A named local is needed because the operation takes a non-const reference. It starts
            // as the caller's collection, or null if argument 0 is missing or no object, and may
            // point to another one afterwards.
            rt::CollectionPtr values = coll(a, 0);
            auto r = modOPLib::OP_AddValuesFromFixed(values, list(a, 1));
            // The write must follow the call, so that argument 0 receives the collection values
            // points to by then. The function result r is returned separately.
            writeBack(a, 0, rt::Variant(values));
            return result(r);
        });
        // rt::Object is asked for instead of a node class, so data members that are not
        // expressions can be passed as well.
        m("OP_DataMemberToFixedItem", [](A& a) { return result(OP_DataMemberToFixedItem(obj<rt::Object>(a, 0))); });
        m("OP_DataMemberToVar", [](A& a) { return result(OP_DataMemberToVar(obj<rt::Object>(a, 0))); });
        m("OP_GetFullDetails", [](A& a) { return rt::Variant(OP_GetFullDetails(ex(a, 0))); });
        m("OP_GetFullDetailsM", [](A& a) { return rt::Variant(OP_GetFullDetailsM(list(a, 0))); });
        // A void operation still has to give a variant, so the handler returns Empty.
        m("OP_AssignFieldNames", [](A& a) {
            OP_AssignFieldNames(desc(a, 0));
            return rt::Variant();
        });
        m("OP_ExpandDesc2", [](A& a) { return result(OP_ExpandDesc2(desc(a, 0))); });
        m("OP_GetParameters", [](A& a) { return result(OP_GetParameters(text(a, 0), text(a, 1))); });
        m("OP_HasParameter2", [](A& a) { return rt::Variant(OP_HasParameter2(ex(a, 0))); });
        m("OP_SubList", [](A& a) { return result(OP_SubList(list(a, 0), number(a, 1), number(a, 2))); });
        // The operation already gives a variant, so it is returned as it is, without result or a
        // wrapping constructor. The same holds for the OP_GetValue and OP_GetSoleValue handlers.
        m("OP_Compute", [](A& a) { return OP_Compute(ex(a, 0), coll(a, 1)); });
        m("OP_FormAvailable", [](A& a) { return result(OP_FormAvailable(desc(a, 0), coll(a, 1))); });
        // The bounds are passed as raw variants, not as nodes. With one argument, High reaches the
        // operation as Empty.
        m("OP_FormRange", [](A& a) { return result(OP_FormRange(arg(a, 0), arg(a, 1))); });
        // Nothing is written back here: list gives a pointer to the caller's own collection, so
        // changes the operation makes to Vars are seen by the caller. If argument 1 is no
        // collection, the operation gets null for Vars. Omitted flags are converted from Empty.
        m("OP_GetListOfVariablesM", [](A& a) {
            OP_GetListOfVariablesM(list(a, 0), list(a, 1), flag(a, 2), flag(a, 3));
            return rt::Variant();
        });
        m("OP_GetSoleValueFromFixed", [](A& a) { return OP_GetSoleValueFromFixed(ex(a, 0)); });
        m("OP_GetSQL", [](A& a) { return rt::Variant(OP_GetSQL(ex(a, 0))); });
        // The data type is argument 0 and the value argument 1, the other way round from
        // OP_FormConstant.
        m("OP_WrapForSQL", [](A& a) { return rt::Variant(OP_WrapForSQL(number(a, 0), arg(a, 1))); });
        m("OP_HasParameters", [](A& a) {
            // The operation may replace the description, so it works on a local pointer and not on
            // the argument itself.
            OP_DescriptionPtr d = desc(a, 0);
            // The flags start as false, so one the operation leaves alone goes back as false. What
            // the caller held in arguments 3 to 5 is not read.
            bool inData = false, inFixed = false, inBreakBy = false;
            const bool r = OP_HasParameters(d, desc(a, 1), list(a, 2), inData, inFixed, inBreakBy);
            // Passing d through result turns a null description into nothing for the caller. This
            // also overwrites an argument 0 that was no description, unless the operation has put
            // one in d.
            writeBack(a, 0, result(d));
            // Arguments 1 and 2 are inputs, so the flags go to positions 3, 4 and 5. With four
            // arguments passed, a.size() is 4: inData is stored at 3, while 4 and 5 fail the test
            // in writeBack and are skipped.
            writeBack(a, 3, rt::Variant(inData));
            writeBack(a, 4, rt::Variant(inFixed));
            writeBack(a, 5, rt::Variant(inBreakBy));
            return rt::Variant(r);
        });
        m("OP_GridDesc", [](A& a) { return result(OP_GridDesc(desc(a, 0))); });
        m("OP_FormFixedItem", [](A& a) { return result(OP_FormFixedItem(obj<OP_Variable>(a, 0), ex(a, 1))); });
        m("OP_GetString", [](A& a) { return rt::Variant(OP_GetString(ex(a, 0))); });
        m("OP_IsSoleValue", [](A& a) { return rt::Variant(OP_IsSoleValue(ex(a, 0))); });
        m("OP_GetSoleValue", [](A& a) { return OP_GetSoleValue(ex(a, 0)); });
        m("OP_ReadDescription", [](A& a) { return result(OP_ReadDescription(text(a, 0))); });
        m("OP_GetListOfVariables", [](A& a) {
            OP_GetListOfVariables(ex(a, 0), list(a, 1), flag(a, 2), flag(a, 3));
            return rt::Variant();
        });
        m("OP_ReadExpression", [](A& a) { return result(OP_ReadExpression(text(a, 0))); });
        m("OP_FormVariable", [](A& a) { return result(OP_FormVariable(text(a, 0))); });
        // The value stays a variant, so its own type reaches the operation along with the data
        // type number from argument 1.
        m("OP_FormConstant", [](A& a) { return result(OP_FormConstant(arg(a, 0), number(a, 1))); });
        m("OP_FormConstantNew", [](A& a) { return result(OP_FormConstantNew(obj<QX_Field>(a, 0), arg(a, 1))); });
        m("OP_ExpandDetails", [](A& a) { return result(OP_ExpandDetails(desc(a, 0))); });
        m("OP_FormExpressions", [](A& a) { return result(OP_FormExpressions(ex(a, 0))); });
        m("OP_GetFieldsList", [](A& a) { return result(OP_GetFieldsList(desc(a, 0))); });
        m("OP_GetCaption", [](A& a) { return rt::Variant(OP_GetCaption(ex(a, 0))); });
        m("OP_GetCaptionM", [](A& a) { return rt::Variant(OP_GetCaptionM(list(a, 0))); });
        // The lists are positional: data, fixed, break-by, sort. Those left out arrive as null; a
        // call with two arguments passes null for BreakBy and Sort.
        m("OP_FormDescription", [](A& a) {
            return result(OP_FormDescription(list(a, 0), list(a, 1), list(a, 2), list(a, 3)));
        });
        m("OP_FormList", [](A& a) { return result(OP_FormList(list(a, 0))); });
        m("OP_DataMemberToSQL", [](A& a) { return rt::Variant(OP_DataMemberToSQL(obj<rt::Object>(a, 0))); });
        m("OP_FunctionName", [](A& a) { return rt::Variant(OP_FunctionName(ex(a, 0))); });
        // A call with one argument gives null for Ref, the same as the default in the C++
        // declaration.
        m("OP_NormaliseFixed", [](A& a) { return result(OP_NormaliseFixed(list(a, 0), list(a, 1))); });
        m("OP_IsFixedValid", [](A& a) { return rt::Variant(OP_IsFixedValid(list(a, 0))); });
        // Both operands must be expression nodes. A plain number or text is no object, so ex makes
        // it null and not a constant; a late-bound caller has to build a node first, for example
        // with OP_FormConstant. The same goes for the other handlers that read operands with ex.
        m("OP_ListOfValuesContains", [](A& a) { return rt::Variant(OP_ListOfValuesContains(ex(a, 0), ex(a, 1))); });
        m("OP_IsConstantInList", [](A& a) { return rt::Variant(OP_IsConstantInList(ex(a, 0), ex(a, 1))); });
        m("OP_OverlapValues", [](A& a) { return result(OP_OverlapValues(ex(a, 0), ex(a, 1))); });
        m("OP_GetValue", [](A& a) { return OP_GetValue(ex(a, 0)); });
        m("OP_GetVariable", [](A& a) { return result(OP_GetVariable(ex(a, 0))); });
        m("OP_RemoveParameters", [](A& a) { return result(OP_RemoveParameters(desc(a, 0))); });
        // The Empty result carries no verdict about the expression; the caller can't read one from
        // the returned value.
        m("OP_ValidateExpression", [](A& a) {
            OP_ValidateExpression(ex(a, 0));
            return rt::Variant();
        });
        m("OP_GetNoTTLbyList", [](A& a) { return result(OP_GetNoTTLbyList(desc(a, 0))); });
        // The field has to be a QX_Field object; a field name passed as text becomes null.
        m("OP_FormConstantBlank", [](A& a) { return result(OP_FormConstantBlank(obj<QX_Field>(a, 0))); });
        m("OP_FormConstantNonBlank", [](A& a) { return result(OP_FormConstantNonBlank(obj<QX_Field>(a, 0))); });
        m("OP_IsValueBlank", [](A& a) { return rt::Variant(OP_IsValueBlank(ex(a, 0))); });
        m("OP_IsValueNonBlank", [](A& a) { return rt::Variant(OP_IsValueNonBlank(ex(a, 0))); });
        m("OP_DescriptionOutputVariables", [](A& a) { return result(OP_DescriptionOutputVariables(desc(a, 0))); });
        return t;
    }();
    // The address stays valid until the program ends, because the table is static. Callers must
    // not delete it.
    return &table;
}
