// An ordered collection of descriptions with optional keys (without regard to case).
#pragma once

#include "datalib/expr/KeyedList.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>

class OP_Descriptions : public rt::Object {
public:
    static OP_DescriptionsPtr create() { return std::make_shared<OP_Descriptions>(); }

    // A duplicate key is ignored.
    void Add(const OP_DescriptionPtr& expr, const QString& sKey = QString());
    // Adds every description of more, keyed by its text when withKey.
    void Append(const OP_DescriptionsPtr& more, bool withKey);
    // Nothing when missing.
    OP_DescriptionPtr itemOf(const rt::Variant& vntIndexKey) const;
    OP_DescriptionPtr item(int index) const;
    OP_DescriptionPtr item(const QString& key) const;
    OP_DescriptionPtr item(const char* key) const { return item(QString::fromUtf8(key)); }
    int Count() const { return list_.size(); }
    // A missing member raises the collection's error (5).
    void Remove(const rt::Variant& vntIndexKey);

    auto begin() const { return list_.items().begin(); }
    auto end() const { return list_.items().end(); }

    QString className() const override { return QStringLiteral("OP_Descriptions"); }
    rt::Variant item(const rt::Variant& index) const override;
    const rt::MemberTable* memberTable() const override;

private:
    int resolve(const rt::Variant& vntIndexKey) const;
    KeyedList<OP_Description> list_;
};
