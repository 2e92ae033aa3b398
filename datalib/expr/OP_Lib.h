// The expression library's global object: 53 operations on expressions and descriptions, each
// forwarding to the procedure of the same name in modOPLib. It keeps no state, so any number of
// instances behave as one; code calls the static members, late-bound callers an instance's members
// ("Zant_Lib.OP_Lib").
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>

// Offers one set of expression operations to C++ code and to callers by name. C++ code uses the
// static members, which check nothing themselves and pass their arguments on. A call by name goes
// through memberTable, whose handlers convert variants to the parameter types here and convert the
// result back. A new operation therefore needs three matching changes: a declaration here, a
// forwarding body and a table entry; without the entry it works from C++ but can't be found by
// name. Parameters taken by non-const reference are outputs, and their table handlers must write
// them back.
class OP_Lib : public rt::Object {
public:
    static std::shared_ptr<OP_Lib> create() { return std::make_shared<OP_Lib>(); }

    // Values is in and out: the procedure may point it at another collection. Pass a named
    // variable, since a temporary does not bind to a non-const reference.
    static rt::CollectionPtr OP_AddValuesFromFixed(rt::CollectionPtr& Values, const OP_ExpressionsPtr& Fixed);
    static OP_OperationPtr OP_DataMemberToFixedItem(const rt::ObjectPtr& dm);
    static OP_VariablePtr OP_DataMemberToVar(const rt::ObjectPtr& dm);
    static QString OP_GetFullDetails(const OP_ExpressionPtr& ex);
    static QString OP_GetFullDetailsM(const OP_ExpressionsPtr& ex);
    // Gives no result, so any effect has to show in the object desc points to; the pointer itself
    // can't be replaced.
    static void OP_AssignFieldNames(const OP_DescriptionPtr& desc);
    static OP_DescriptionPtr OP_ExpandDesc2(const OP_DescriptionPtr& desc);
    static OP_ExpressionsPtr OP_GetParameters(const QString& FunctionName, const QString& commandLine);
    static bool OP_HasParameter2(const OP_ExpressionPtr& ex);
    static OP_ExpressionsPtr OP_SubList(const OP_ExpressionsPtr& expr, int posFrom, int posTo);
    static rt::Variant OP_Compute(const OP_ExpressionPtr& formula, const rt::CollectionPtr& Values);
    static OP_DescriptionPtr OP_FormAvailable(const OP_DescriptionPtr& op, const rt::CollectionPtr& Parameters);
    static OP_RangePtr OP_FormRange(const rt::Variant& Low, const rt::Variant& High);
    // Vars can't be replaced through a const reference, but the collection it points to can be
    // changed. To receive variables the caller must create the collection beforehand and keep it.
    static void OP_GetListOfVariablesM(const OP_ExpressionsPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll,
                                       bool ExpandVars);
    static rt::Variant OP_GetSoleValueFromFixed(const OP_ExpressionPtr& ex);
    static QString OP_GetSQL(const OP_ExpressionPtr& ex);
    static QString OP_WrapForSQL(int dataType, const rt::Variant& Value);
    // desc may point to another description after the call; keep a second pointer if the first one
    // is still needed. The three flags are outputs beside the bool result.
    static bool OP_HasParameters(OP_DescriptionPtr& desc, const OP_DescriptionPtr& desc2, const OP_ExpressionsPtr& Fixed,
                                 bool& inData, bool& inFixed, bool& inBreakBy);
    static OP_DescriptionPtr OP_GridDesc(const OP_DescriptionPtr& ReqDesc);
    static OP_OperationPtr OP_FormFixedItem(const OP_VariablePtr& var, const OP_ExpressionPtr& Values);
    static QString OP_GetString(const OP_ExpressionPtr& ex);
    static bool OP_IsSoleValue(const OP_ExpressionPtr& ex);
    static rt::Variant OP_GetSoleValue(const OP_ExpressionPtr& ex);
    static OP_ExpressionPtr OP_ReadDescription(const QString& formula);
    static void OP_GetListOfVariables(const OP_ExpressionPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll,
                                      bool ExpandVars);
    static OP_ExpressionPtr OP_ReadExpression(const QString& formula);
    static OP_VariablePtr OP_FormVariable(const QString& varName);
    // The value comes first and the data type second, the reverse of OP_WrapForSQL.
    static OP_ConstantPtr OP_FormConstant(const rt::Variant& Value, int dataType);
    static OP_ConstantPtr OP_FormConstantNew(const QX_FieldPtr& fld, const rt::Variant& Value);
    static OP_DescriptionPtr OP_ExpandDetails(const OP_DescriptionPtr& desc);
    static OP_ExpressionsPtr OP_FormExpressions(const OP_ExpressionPtr& ex);
    static OP_ExpressionsPtr OP_GetFieldsList(const OP_DescriptionPtr& expr);
    static QString OP_GetCaption(const OP_ExpressionPtr& ex);
    static QString OP_GetCaptionM(const OP_ExpressionsPtr& expr);
    // The four lists have the same type, so the compiler does not notice when two are swapped.
    static OP_DescriptionPtr OP_FormDescription(const OP_ExpressionsPtr& Data, const OP_ExpressionsPtr& Fixed,
                                                const OP_ExpressionsPtr& BreakBy, const OP_ExpressionsPtr& Sort);
    static OP_ListPtr OP_FormList(const OP_ExpressionsPtr& Data);
    static QString OP_DataMemberToSQL(const rt::ObjectPtr& dm);
    static QString OP_FunctionName(const OP_ExpressionPtr& ex);
    // Ref may be left out and is then null; a late-bound call with one argument gives the same
    // null.
    static OP_ExpressionsPtr OP_NormaliseFixed(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Ref = nullptr);
    static bool OP_IsFixedValid(const OP_ExpressionsPtr& Fixed);
    static bool OP_ListOfValuesContains(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b);
    static bool OP_IsConstantInList(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b);
    static OP_ExpressionPtr OP_OverlapValues(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b);
    static rt::Variant OP_GetValue(const OP_ExpressionPtr& X);
    static OP_VariablePtr OP_GetVariable(const OP_ExpressionPtr& X);
    static OP_DescriptionPtr OP_RemoveParameters(const OP_DescriptionPtr& desc);
    static void OP_ValidateExpression(const OP_ExpressionPtr& expr);
    static OP_ExpressionsPtr OP_GetNoTTLbyList(const OP_DescriptionPtr& desc);
    static OP_ConstantPtr OP_FormConstantBlank(const QX_FieldPtr& fld);
    static OP_ConstantPtr OP_FormConstantNonBlank(const QX_FieldPtr& fld);
    static bool OP_IsValueBlank(const OP_ExpressionPtr& cn);
    static bool OP_IsValueNonBlank(const OP_ExpressionPtr& cn);
    static OP_ExpressionsPtr OP_DescriptionOutputVariables(const OP_DescriptionPtr& desc);

    QString className() const override { return QStringLiteral("OP_Lib"); }
    // Every operation by name; arguments and results as variants, by-reference arguments written back.
    const rt::MemberTable* memberTable() const override;
};
