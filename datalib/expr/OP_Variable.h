// A named value of an enquiry: a dictionary field, a function's name, or a computed column, with the
// attributes that query rules and captions give it.
#pragma once

#include "datalib/expr/OP_Expression.h"
#include "platform/runtime/Collection.h"

class OP_Variable : public OP_Expression {
public:
    OP_Variable() : OP_Expression(NodeKind::Variable) {}
    static OP_VariablePtr create(const QString& name = QString())
    {
        auto v = std::make_shared<OP_Variable>();
        v->name_ = name;
        return v;
    }
    static OP_VariablePtr create(QString&& name)
    {
        auto v = std::make_shared<OP_Variable>();
        v->name_ = std::move(name);
        return v;
    }

    const QString& Name() const { return name_; }
    void setName(const QString& v)
    {
        name_ = v;
        folded_ = false;
    }
    // The name as keyed look-ups compare it (rt::Collection::foldedKey), folded once and kept: the
    // planner compares the same variables' names many times over.
    const QString& foldedName() const
    {
        if (!folded_) {
            foldedName_ = rt::Collection::foldedKey(name_);
            folded_ = true;
        }
        return foldedName_;
    }
    // The column name under which the value is delivered.
    const rt::Variant& DBName() const { return dbName_; }
    void setDBName(const rt::Variant& v) { dbName_ = v; }
    // Carried along by Copy only.
    const rt::ObjectPtr& Reference() const { return reference_; }
    void setReference(const rt::ObjectPtr& v) { reference_ = v; }
    const QString& Caption() const { return caption_; }
    void setCaption(const QString& v) { caption_ = v; }
    // The SQL that computes the value, set by query rules.
    const QString& ComputeExpr() const { return computeExpr_; }
    void setComputeExpr(const QString& v) { computeExpr_ = v; }
    const QString& Format() const { return format_; }
    void setFormat(const QString& v) { format_ = v; }
    // OP_Pairs keyed by their Name; made empty on first use.
    const rt::CollectionPtr& AggrMethods() const;
    void setAggrMethods(const rt::CollectionPtr& v) { aggrMethods_ = v; }
    // The formula that defines the variable.
    const OP_ExpressionPtr& expr() const { return expr_; }
    void setExpr(const OP_ExpressionPtr& v) { expr_ = v; }
    // When blank and a field is bound, reading takes the field's AggrMethod as the variable's own.
    QString AggrMethod() const;
    void setAggrMethod(const QString& v) { aggrMethod_ = v; }
    // When no field is bound, reading binds the dictionary field of the same name (nothing when the
    // dictionary has none).
    QX_FieldPtr Field() const;
    void setField(const QX_FieldPtr& v) { field_ = v; }
    // The bound field without looking it up.
    const QX_FieldPtr& boundField() const { return field_; }

    OP_ExpressionsPtr Arguments() const override { return nullptr; }
    OP_ExpressionPtr Copy() const override;
    bool Equals(const OP_ExpressionPtr& ex) const override;
    QString toString() const override;
    void printTo(QString& out) const override;
    QString className() const override { return QStringLiteral("OP_Variable"); }
    const rt::MemberTable* memberTable() const override;

private:
    QString name_;
    mutable QString foldedName_;
    mutable bool folded_ = false;
    rt::Variant dbName_;
    rt::ObjectPtr reference_;
    QString caption_;
    QString computeExpr_;
    QString format_;
    mutable rt::CollectionPtr aggrMethods_;
    OP_ExpressionPtr expr_;
    mutable QString aggrMethod_;
    mutable QX_FieldPtr field_;
};
