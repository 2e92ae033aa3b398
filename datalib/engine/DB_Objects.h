// A keyed collection of database objects (keys without regard to case): the dictionary's objects, the
// from items of a join, the objects a view, query or record set keeps alive. A duplicate key and a
// missing item are ignored silently.
#pragma once

#include "datalib/engine/DB_Object.h"
#include "datalib/expr/KeyedList.h"

class DB_Objects : public rt::Object {
public:
    static DB_ObjectsPtr create() { return std::make_shared<DB_Objects>(); }

    // With a key the object is added under it unless the key is present (then it is not added); with
    // an empty key it is appended without one. Gives the object.
    DB_ObjectPtr Add(const DB_ObjectPtr& objNewMember, const QString& sKey = QString());
    // The object at a 1-based position or under a key; nothing when there is none.
    DB_ObjectPtr itemOf(const rt::Variant& vntIndexKey) const;
    DB_ObjectPtr item(int index) const;
    DB_ObjectPtr item(const QString& key) const;
    DB_ObjectPtr item(const char* key) const { return item(QString::fromUtf8(key)); }
    int Count() const { return list_.size(); }
    // A missing item is ignored.
    void Remove(const rt::Variant& vntIndexKey);
    QString KeyAt(int index) const { return index >= 1 && index <= list_.size() ? list_.keyAt(index - 1) : QString(); }

    // Enumeration in order (NewEnum).
    auto begin() const { return list_.items().begin(); }
    auto end() const { return list_.items().end(); }

    QString className() const override { return QStringLiteral("DB_Objects"); }
    rt::Variant item(const rt::Variant& index) const override;
    const rt::MemberTable* memberTable() const override;

private:
    int resolve(const rt::Variant& vntIndexKey) const;  // 0-based, -1 missing
    KeyedList<DB_Object> list_;
};
