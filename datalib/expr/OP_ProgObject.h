// A program object named in a command, such as a form.
#pragma once

#include "datalib/expr/OP_Expression.h"

// A leaf of the expression tree that holds only texts. Its text form is the name alone, so the two
// type texts do not show when it is printed.
class OP_ProgObject : public OP_Expression {
public:
    static OP_ProgObjectPtr create(const QString& name = QString())
    {
        // Both type texts start empty and stay so until their setters are called.
        auto p = std::make_shared<OP_ProgObject>();
        p->name_ = name;
        return p;
    }

    const QString& objType() const { return objType_; }
    void setObjType(const QString& v) { objType_ = v; }
    const QString& objSubType() const { return objSubType_; }
    void setObjSubType(const QString& v) { objSubType_ = v; }
    const QString& Name() const { return name_; }
    void setName(const QString& v) { name_ = v; }

    // Gives null rather than an empty list, so code that walks arguments must test for it.
    OP_ExpressionsPtr Arguments() const override { return nullptr; }
    OP_ExpressionPtr Copy() const override;
    bool Equals(const OP_ExpressionPtr& ex) const override;
    QString toString() const override { return name_; }
    QString className() const override { return QStringLiteral("OP_ProgObject"); }
    const rt::MemberTable* memberTable() const override;

private:
    QString objType_;
    QString objSubType_;
    QString name_;
};
