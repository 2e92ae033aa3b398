// The contract every expression node implements: its arguments, a deep copy, a structural comparison
// and its text in the enquiry language.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>

class OP_Expression : public rt::Object {
public:
    // The node classes that printing and reading test often, told apart without a dynamic cast.
    enum class NodeKind : unsigned char { Other, Variable, Constant, Operation, Range, List, Description };
    NodeKind nodeKind() const { return kind_; }

    // The node's children in order, or nothing. Nodes with children give their own collection, so
    // changes through it change the node.
    virtual OP_ExpressionsPtr Arguments() const = 0;
    virtual OP_ExpressionPtr Copy() const = 0;
    virtual bool Equals(const OP_ExpressionPtr& ex) const = 0;
    virtual QString toString() const = 0;
    // Appends the node's text to out. Nodes of a tree print through it into one buffer instead of
    // each returning its own text; the default appends toString().
    virtual void printTo(QString& out) const { out += toString(); }

    const rt::MemberTable* memberTable() const override { return contractTable(); }
    // The contract's members for calls by name; node classes chain their own tables to it.
    static const rt::MemberTable* contractTable();
    // The text of a node that may be missing: "[ERROR]" for nothing.
    static QString textOf(const OP_ExpressionPtr& ex);
    // Appends the text of a node that may be missing ("[ERROR]" for nothing).
    static void printTextOf(const OP_ExpressionPtr& ex, QString& out)
    {
        if (ex)
            ex->printTo(out);
        else
            out += QLatin1String("[ERROR]");
    }

protected:
    OP_Expression() = default;
    explicit OP_Expression(NodeKind kind) : kind_(kind) {}

private:
    NodeKind kind_ = NodeKind::Other;
};
