// A full join of other database objects. joinItems holds one list per from item, in the order of the
// from items; entry j of every list names that item's column joined with entry j of the others, or is
// nothing where the item has no such column.
#pragma once

#include "datalib/engine/DB_Object.h"

class DB_FullJoin : public DB_Object {
public:
    DB_FullJoin();
    static std::shared_ptr<DB_FullJoin> create() { return std::make_shared<DB_FullJoin>(); }

    // Does nothing: a join is made whole by its producer.
    void Initialise(const rt::CollectionPtr& attributes) override { (void)attributes; }
    const DB_ObjectsPtr& fromItems() const { return fromItems_; }
    void setFromItems(const DB_ObjectsPtr& v) { fromItems_ = v; }
    // A Collection of OP_Expressions, one per from item.
    const rt::CollectionPtr& joinItems() const { return joinItems_; }
    void setJoinItems(const rt::CollectionPtr& v) { joinItems_ = v; }

    QString className() const override { return QStringLiteral("DB_FullJoin"); }
    const rt::MemberTable* memberTable() const override;

private:
    DB_ObjectsPtr fromItems_;
    rt::CollectionPtr joinItems_;
};
