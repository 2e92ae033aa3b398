// A name with a value: parameter attributes ("Reference", "Default"), the blank and non-blank markers
// and the named text globals. The value is the default member, so the text of a pair is its value's.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>

class OP_Pair : public rt::Object {
public:
    OP_Pair() = default;
    OP_Pair(const QString& name, const rt::Variant& value) : name_(name), value_(value) {}
    static OP_PairPtr create(const QString& name = QString(), const rt::Variant& value = rt::Variant())
    {
        return std::make_shared<OP_Pair>(name, value);
    }

    const QString& Name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    const rt::Variant& Value() const { return value_; }
    void setValue(const rt::Variant& value) { value_ = value; }

    QString className() const override { return QStringLiteral("OP_Pair"); }
    rt::Variant defaultValue() const override { return value_; }
    const rt::MemberTable* memberTable() const override;

private:
    QString name_;
    rt::Variant value_;
};
