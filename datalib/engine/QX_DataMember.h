// One value of the current row with what a window needs to show and edit it: the dictionary field,
// the expression that produced it, whether it may be changed, is wrong or mandatory, and the enquiry
// that lists the values a user may choose from. A member bound by reference to a column reads that
// column's current value.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class QX_DataMember;
using QX_DataMemberPtr = std::shared_ptr<QX_DataMember>;

class QX_DataMember : public rt::Object {
public:
    static QX_DataMemberPtr create() { return std::make_shared<QX_DataMember>(); }

    bool isUpdateable() const { return isUpdateable_; }
    void setIsUpdateable(bool v) { isUpdateable_ = v; }
    bool isError() const { return isError_; }
    void setIsError(bool v) { isError_ = v; }
    bool isMandatory() const { return isMandatory_; }
    void setIsMandatory(bool v) { isMandatory_ = v; }
    const QString& Name() const { return name_; }
    void setName(const QString& v) { name_ = v; }
    const QX_FieldPtr& Field() const { return field_; }
    void setField(const QX_FieldPtr& v) { field_ = v; }
    const OP_ExpressionPtr& expr() const { return expr_; }
    void setExpr(const OP_ExpressionPtr& v) { expr_ = v; }
    const OP_DescriptionPtr& SelectDesc() const { return selectDesc_; }
    void setSelectDesc(const OP_DescriptionPtr& v) { selectDesc_ = v; }
    const QString& Style() const { return style_; }
    void setStyle(const QString& v) { style_ = v; }

    // A new member like this one holding the current value (not the binding).
    QX_DataMemberPtr Copy() const;
    // Clears isError and raises RefreshData.
    void RefreshData();
    // Raises RefreshScreen.
    void RefreshScreen();

    // The stored value, or the bound object's current value; a failing read gives Empty.
    rt::Variant Value() const;
    // Stores a copy (an object's default value).
    void setValue(const rt::Variant& v);
    // Stores the object itself, so that reading gives its current default value.
    void setValueRef(const rt::ObjectPtr& o);
    // True while the value is read through o.
    bool isBoundTo(const rt::Object* o) const { return bound_ && bound_.get() == o; }
    // How many times a value was given (setValue, setValueRef): an editor notes it when a new record
    // starts, and a member given a value afterwards counts as set even when the value is the same.
    quint64 SetCount() const { return setCount_; }

    rt::Event<> onRefreshData;
    rt::Event<> onRefreshScreen;

    QString className() const override { return QStringLiteral("QX_DataMember"); }
    rt::Variant defaultValue() const override { return Value(); }
    // The public members for calls by name (Field, Name, Value and the rest).
    const rt::MemberTable* memberTable() const override;

private:
    bool isUpdateable_ = false;
    bool isError_ = false;
    bool isMandatory_ = false;
    QString name_;
    QX_FieldPtr field_;
    OP_ExpressionPtr expr_;
    OP_DescriptionPtr selectDesc_;
    QString style_;
    rt::Variant value_;
    rt::ObjectPtr bound_;
    quint64 setCount_ = 0;
};
