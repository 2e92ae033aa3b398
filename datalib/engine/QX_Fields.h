// An ordered collection of dictionary fields, optionally keyed by text (keys without regard to case).
// Missing items answer nothing and duplicate keys are ignored, as the engine's keyed lists do.
#pragma once

#include "datalib/expr/KeyedList.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>

class QX_Fields : public rt::Object {
public:
    static QX_FieldsPtr create() { return std::make_shared<QX_Fields>(); }

    // Adds under sKey (a duplicate key is ignored, keeping the first) or unkeyed; gives the field.
    QX_FieldPtr Add(const QX_FieldPtr& Field, const QString& sKey = QString());
    // Adds every field of more in order, keyed by Name when withKey; failures are ignored.
    void Append(const QX_FieldsPtr& more, bool withKey);
    // Adds the field at 1-based index of from under the key it has there, whose folded form is
    // copied rather than made again (a duplicate key is ignored, keeping the first).
    void AddFrom(const QX_Fields& from, int index);
    // Puts NewFld at a 1-based position under its Name; its Field_Id becomes that position (1 when
    // the position is below 2 or the collection became empty).
    void Replace(int Index, const QX_FieldPtr& NewFld);
    // The field at a 1-based position or under a key; nothing when missing.
    QX_FieldPtr itemOf(const rt::Variant& vntIndexKey) const;
    QX_FieldPtr item(int index) const;
    QX_FieldPtr item(const QString& key) const;
    QX_FieldPtr item(const char* key) const { return item(QString::fromUtf8(key)); }
    int Count() const { return list_.size(); }
    // Room for n keyed fields, for a collection about to be filled with them.
    void reserve(int n) { list_.reserve(n); }
    // A missing item is ignored.
    void Remove(const rt::Variant& vntIndexKey);
    // The names joined with ", ".
    QString toString() const;

    auto begin() const { return list_.items().begin(); }
    auto end() const { return list_.items().end(); }

    QString className() const override { return QStringLiteral("QX_Fields"); }
    rt::Variant item(const rt::Variant& index) const override;
    const rt::MemberTable* memberTable() const override;

private:
    KeyedList<QX_Field> list_;
};
