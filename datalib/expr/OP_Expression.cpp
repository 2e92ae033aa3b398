/*
 * Builds the table through which expression nodes are called by name and supplies the text for a
 * missing node; node classes start their own tables from this one and add properties.
 */
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"

const rt::MemberTable* OP_Expression::contractTable()
{
    // Built once, at the first call, then shared.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<OP_Expression>("Arguments", [](OP_Expression& self, rt::Args&) {
            auto args = self.Arguments();
            return args ? rt::Variant(args) : rt::Variant::nothing();
        });
        t.method<OP_Expression>("Copy", [](OP_Expression& self, rt::Args&) { return rt::Variant(self.Copy()); });
        t.method<OP_Expression>("Equals", [](OP_Expression& self, rt::Args& a) {
            // A call without an argument compares with a null node.
            return rt::Variant(self.Equals(a.isEmpty() ? OP_ExpressionPtr() : a[0].as<OP_Expression>()));
        });
        t.method<OP_Expression>("toString", [](OP_Expression& self, rt::Args&) { return rt::Variant(self.toString()); });
        return t;
    }();
    return &table;
}

QString OP_Expression::textOf(const OP_ExpressionPtr& ex)
{
    return ex ? ex->toString() : QStringLiteral("[ERROR]");
}
