// Helpers of the operation-library tests: descriptions, fixed clauses and value sides read from
// enquiry texts over the small dictionary of ExprTest.
#pragma once

#include "ExprFixture.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

class OpLibTest : public ExprTest {
protected:
    static OP_DescriptionPtr desc(const QString& text)
    {
        return std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(text));
    }
    // The fixed clause of "get (Name) @(text)".
    static OP_ExpressionsPtr fixed(const QString& text) { return desc("get (Name) @(" + text + ")")->Fixed(); }
    // The value side read for a field: "Year" (numbers) unless told.
    static OP_ExpressionPtr side(const QString& text, const QString& field = QStringLiteral("Year"))
    {
        return fixed(field + "=" + text)->item(1)->Arguments()->item(2);
    }
    static OP_ExpressionPtr expr(const QString& text) { return modOPLib::OP_ReadExpression(text); }
    static QString text(const OP_ExpressionsPtr& list) { return list ? list->toString() : QStringLiteral("<none>"); }
    static OP_VariablePtr var(const OP_ExpressionPtr& ex) { return std::dynamic_pointer_cast<OP_Variable>(ex); }
    // Values compared as the library compares them (numbers of any width alike); Null equals Null.
    static bool same(const rt::Variant& a, const rt::Variant& b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() && b.isNull();
        auto c = OP_Values::compare(a, b);
        return c && *c == 0;
    }
};
