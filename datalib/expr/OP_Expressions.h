// An ordered collection of expression nodes with optional text keys compared without regard to case.
// Items are held by reference; nothing is a valid item. Positions are 1-based.
#pragma once

#include "datalib/expr/KeyedList.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>

class OP_Expressions : public rt::Object {
public:
    static OP_ExpressionsPtr create() { return std::make_shared<OP_Expressions>(); }

    // True when item(index) gives a node.
    bool Contains(const rt::Variant& index) const;
    // The members' texts joined with ", " (no brackets).
    QString toString() const;
    // Appends the members' texts joined with ", " to out.
    void appendTextTo(QString& out) const;
    // With a key already present the call does nothing; an empty key adds without key.
    void Add(const OP_ExpressionPtr& objNewMember, const QString& sKey = QString());
    void AddFast(const OP_ExpressionPtr& objNewMember);
    void AddFast(OP_ExpressionPtr&& objNewMember) { list_.append(std::move(objNewMember)); }
    // Adds every member of more by reference; withKey keys each by its own text (members whose text
    // is already a key are dropped). Nothing adds nothing. Gives this collection.
    OP_Expressions& Append(const OP_ExpressionsPtr& more, bool withKey);
    // A deep copy: variables keyed by their Name (unless already a key), other members unkeyed.
    OP_ExpressionsPtr Copy() const;
    bool Equals(const OP_ExpressionsPtr& ex) const;
    // The member at a 1-based position (a number) or under a key (a text); nothing when missing.
    OP_ExpressionPtr itemOf(const rt::Variant& vntIndexKey) const;
    OP_ExpressionPtr item(int index) const;
    OP_ExpressionPtr item(const QString& key) const;
    OP_ExpressionPtr item(const char* key) const { return item(QString::fromUtf8(key)); }
    // Puts value at a position (unkeyed); beyond the count it is appended.
    void Replace(int index, const OP_ExpressionPtr& value);
    int Count() const { return list_.size(); }
    // Removes a member; a missing one is ignored.
    void Remove(const rt::Variant& vntIndexKey);
    void Remove(int index);
    void Remove(const QString& key);
    void Remove(const char* key) { Remove(QString::fromUtf8(key)); }

    // The key at a 1-based position (empty when it has none).
    QString KeyAt(int index) const;
    bool ContainsKey(const QString& key) const { return list_.contains(key); }
    // Enumeration in order (NewEnum).
    auto begin() const { return list_.items().begin(); }
    auto end() const { return list_.items().end(); }
    const QVector<OP_ExpressionPtr>& items() const { return list_.items(); }

    QString className() const override { return QStringLiteral("OP_Expressions"); }
    const rt::MemberTable* memberTable() const override;
    // The default indexed member for calls by value (nothing when missing).
    rt::Variant item(const rt::Variant& index) const override;

private:
    int resolve(const rt::Variant& vntIndexKey) const;  // 0-based, -1 missing
    KeyedList<OP_Expression> list_;
};
