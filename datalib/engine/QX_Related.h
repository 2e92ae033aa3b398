// A collection of field sets keyed by a name (a field or a category): parents, children,
// dependencies and categories of the dictionary.
#pragma once

#include "datalib/expr/KeyedList.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>

class QX_Related : public rt::Object {
public:
    static QX_RelatedPtr create() { return std::make_shared<QX_Related>(); }

    // The set kept under the name, made empty first when there is none.
    QX_FieldsPtr AddNew(const QString& FldName);
    // The set under a name or 1-based position; nothing when missing.
    QX_FieldsPtr itemOf(const rt::Variant& vntIndexKey) const;
    QX_FieldsPtr item(int index) const;
    QX_FieldsPtr item(const QString& key) const;
    QX_FieldsPtr item(const char* key) const { return item(QString::fromUtf8(key)); }
    int Count() const { return list_.size(); }
    // A missing set is ignored.
    void Remove(const rt::Variant& vntIndexKey);
    // The name under which the set at a 1-based position is kept.
    QString KeyAt(int index) const;

    auto begin() const { return list_.items().begin(); }
    auto end() const { return list_.items().end(); }

    QString className() const override { return QStringLiteral("QX_Related"); }
    rt::Variant item(const rt::Variant& index) const override;
    const rt::MemberTable* memberTable() const override;

private:
    KeyedList<QX_Fields> list_;
};
