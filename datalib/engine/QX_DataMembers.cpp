/*
 * Keeps a row's members in an ordered, keyed list and relays their refresh events under its own.
 * Add connects both events of a member, and Remove and the destructor cut them again. Lookups go
 * by position or key, while the two exports walk the members in order and label the results with
 * each member's own name.
 */
#include "datalib/engine/QX_DataMembers.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/KeyedList.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

// One entry: the member and the connections that relay its events to the collection. Cutting the
// connections (at removal or when the collection goes) makes late events of members still held
// elsewhere go nowhere.
struct QX_DataMembers::Entry {
    QX_DataMemberPtr dm;
    rt::Connection dataConn;
    rt::Connection screenConn;
    void cut()
    {
        dataConn.disconnect();
        screenConn.disconnect();
    }
};

struct QX_DataMembers::Impl {
    KeyedList<Entry> entries;
};

QX_DataMembers::QX_DataMembers() : d_(std::make_unique<Impl>()) {}

QX_DataMembers::~QX_DataMembers()
{
    // The relays hold a bare pointer to this collection, so they must be cut while it still
    // exists.
    for (const auto& e : d_->entries.items())
        e->cut();
}

QX_DataMemberPtr QX_DataMembers::Add(const QX_DataMemberPtr& objNewMember, const QString& sKey)
{
    if (!objNewMember)
        return objNewMember;
    if (!sKey.isEmpty() && d_->entries.contains(sKey))
        return objNewMember;
    auto e = std::make_shared<Entry>();
    e->dm = objNewMember;
    // Held weakly, because a strong pointer inside the member's own event would keep the member
    // alive for as long as the connection lasts.
    std::weak_ptr<QX_DataMember> weakMember = objNewMember;
    e->dataConn = objNewMember->onRefreshData.connect([this, weakMember] {
        if (auto m = weakMember.lock())
            DataChanged.raise(m);
    });
    e->screenConn = objNewMember->onRefreshScreen.connect([this, weakMember] {
        if (auto m = weakMember.lock())
            RefreshScreen.raise(m);
    });
    d_->entries.append(e, sKey);
    return objNewMember;
}

QX_DataMemberPtr QX_DataMembers::AddNew(const QString& dmName)
{
    auto m = QX_DataMember::create();
    if (auto fields = QX_LibGlobals::QX_Fields())
        m->setField(fields->item(dmName));
    m->setName(dmName);
    // When the name is already taken, Add leaves the list alone, and the member returned here is a
    // loose one whose events are not relayed.
    Add(m, dmName);
    return m;
}

QX_DataMemberPtr QX_DataMembers::itemOf(const rt::Variant& vntIndexKey) const
{
    auto e = d_->entries.find(vntIndexKey);
    return e ? e->dm : nullptr;
}

QX_DataMemberPtr QX_DataMembers::item(int position) const { return memberAt(position); }

const QX_DataMemberPtr& QX_DataMembers::memberAt(int position) const
{
    static const QX_DataMemberPtr none;
    // With three members, positions 1 to 3 map to entries 0 to 2, while 0 and 4 give the shared
    // null.
    if (position < 1 || position > d_->entries.size())
        return none;
    // The reference points into the entry, so it must not be kept past the member's removal; item
    // returns an owning copy.
    const auto& e = d_->entries.at(position - 1);
    return e ? e->dm : none;
}

QX_DataMemberPtr QX_DataMembers::item(const QString& name) const
{
    auto e = d_->entries.find(name);
    return e ? e->dm : nullptr;
}

int QX_DataMembers::Count() const
{
    return d_->entries.size();
}

void QX_DataMembers::Remove(const rt::Variant& vntIndexKey)
{
    const int i = d_->entries.resolve(vntIndexKey);
    if (i < 0)
        return;
    // Cut first, while i still denotes this entry.
    d_->entries.at(i)->cut();
    d_->entries.remove(vntIndexKey);
}

std::shared_ptr<OP_Expressions> QX_DataMembers::ToVariables() const
{
    auto list = OP_Expressions::create();
    const int count = Count();
    for (int i = 1; i <= count; ++i)
        if (const QX_DataMemberPtr m = item(i))
            list->Add(modOPLib::OP_DataMemberToVar(m), m->Name());
    return list;
}

rt::CollectionPtr QX_DataMembers::toCollection(bool IncludeBlanks) const
{
    auto c = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const auto& e : d_->entries.items()) {
        // Read once, so that the blank test and the stored value agree even for a bound member.
        const rt::Variant v = e->dm->Value();
        if (IncludeBlanks || !Proc::IsBlank(v, Proc::Flavour::DataLibrary))
            c->Add(v, e->dm->Name());
    }
    return c;
}
