// The data members of one row, keyed by name. A member's RefreshData or RefreshScreen surfaces as
// the collection's DataChanged or RefreshScreen event with that member, so a window or an editor can
// listen to a whole row at once.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <memory>

class OP_Expressions;

class QX_DataMembers;
using QX_DataMembersPtr = std::shared_ptr<QX_DataMembers>;

class QX_DataMembers : public rt::Object {
public:
    QX_DataMembers();
    ~QX_DataMembers() override;
    static QX_DataMembersPtr create() { return std::make_shared<QX_DataMembers>(); }

    // Adds under sKey (a key already present is ignored and the member not added); an empty key
    // appends. Returns the member.
    QX_DataMemberPtr Add(const QX_DataMemberPtr& objNewMember, const QString& sKey);
    // A new member named dmName with the dictionary field of that name (or none), added under it.
    QX_DataMemberPtr AddNew(const QString& dmName);
    // By position from 1 or by name; nothing when there is none.
    QX_DataMemberPtr itemOf(const rt::Variant& vntIndexKey) const;
    QX_DataMemberPtr item(int position) const;
    // The member at a position from 1 as held, without a copy; null when there is none.
    const QX_DataMemberPtr& memberAt(int position) const;
    QX_DataMemberPtr item(const QString& name) const;
    QX_DataMemberPtr item(const char* name) const { return item(QString::fromUtf8(name)); }
    int Count() const;
    // Errors ignored.
    void Remove(const rt::Variant& vntIndexKey);
    // The non-blank values (or all with IncludeBlanks) keyed by member name.
    rt::CollectionPtr toCollection(bool IncludeBlanks) const;
    // One enquiry variable per member, in member order, each under its member's name.
    std::shared_ptr<OP_Expressions> ToVariables() const;

    rt::Event<const QX_DataMemberPtr&> DataChanged;
    rt::Event<const QX_DataMemberPtr&> RefreshScreen;

    QString className() const override { return QStringLiteral("QX_DataMembers"); }
    rt::Variant item(const rt::Variant& index) const override { return rt::Variant(itemOf(index)); }

private:
    struct Entry;
    struct Impl;
    std::unique_ptr<Impl> d_;
};
