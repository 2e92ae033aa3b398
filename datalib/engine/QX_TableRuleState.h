#pragma once

#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <cstdint>
#include <memory>

class DB_Object;

// What a rule over one database object of the dictionary reads from its row and shows to callers of
// its interface: the entity whose rows the object holds, the object's unique keys (OP_Expressions each,
// the first the primary key), whether it is online (a rule switched off answers nothing), the object;
// and what it keeps for assessing: the cost, the parent link flag, its own enquiry and restrictions,
// and the variables it can be constrained or joined on.
class QX_TableRuleState {
public:
    const QX_FieldPtr& Entity() const { return entity_; }
    void setEntity(const QX_FieldPtr& v)
    {
        entity_ = v;
        propertiesChanged();
    }
    const rt::CollectionPtr& Uids() const { return uids_; }
    void setUids(const rt::CollectionPtr& v) { uids_ = v ? v : rt::Collection::create(); }
    bool Online() const { return online_; }
    // Switching a rule on or off changes what the planner may choose: kept translations are dropped.
    void setOnline(bool v);
    const std::shared_ptr<DB_Object>& dbObj() const { return dbObj_; }
    void setDbObj(const std::shared_ptr<DB_Object>& v)
    {
        dbObj_ = v;
        propertiesChanged();
    }

protected:
    QX_TableRuleState();
    virtual ~QX_TableRuleState() = default;
    // Called after the entity or the object was set.
    virtual void propertiesChanged() {}
    bool isObjectVariable(const QString& name) const { return QX_RuleSupport::objectHas(dbObj_, name); }

    QX_FieldPtr entity_;
    rt::CollectionPtr uids_;
    bool online_ = false;
    std::shared_ptr<DB_Object> dbObj_;
    std::int32_t cost0_ = 0;
    bool pcLink_ = false;
    OP_DescriptionPtr ownDesc_;     // the rule's own enquiry (no entity column, descript given)
    OP_ExpressionsPtr ownFixed_;    // the rule's own fixed items, normalised
    OP_ExpressionsPtr availConstr_; // the object's variables the rule can be constrained or joined on
    bool entityFromColumn_ = false;
};
