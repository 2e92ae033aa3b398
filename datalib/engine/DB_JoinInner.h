// An inner join (or, with isLeftJoin, a left join in the order of its from items, the first being the
// base) of other database objects, with the finished SQL texts of its where, group and order clauses.
#pragma once

#include "datalib/engine/DB_Object.h"

class DB_JoinInner : public DB_Object {
public:
    DB_JoinInner();
    static std::shared_ptr<DB_JoinInner> create() { return std::make_shared<DB_JoinInner>(); }

    // Does nothing: a join is made whole by its producer.
    void Initialise(const rt::CollectionPtr& attributes) override { (void)attributes; }

    // SQL texts without their keywords. The having text is kept for the rules' tests and never written.
    const QString& whereClause() const { return whereClause_; }
    void setWhereClause(const QString& v) { whereClause_ = v; }
    const QString& groupClause() const { return groupClause_; }
    void setGroupClause(const QString& v) { groupClause_ = v; }
    const QString& orderClause() const { return orderClause_; }
    void setOrderClause(const QString& v) { orderClause_ = v; }
    const QString& havingClause() const { return havingClause_; }
    void setHavingClause(const QString& v) { havingClause_ = v; }
    // The joined objects keyed by name.
    const DB_ObjectsPtr& fromItems() const { return fromItems_; }
    void setFromItems(const DB_ObjectsPtr& v) { fromItems_ = v; }
    // The join conditions, as a rule Equals operations whose second argument is a column of the object
    // being joined.
    const OP_ExpressionsPtr& joinItems() const { return joinItems_; }
    void setJoinItems(const OP_ExpressionsPtr& v) { joinItems_ = v; }
    bool isLeftJoin() const { return isLeftJoin_; }
    void setIsLeftJoin(bool v) { isLeftJoin_ = v; }

    // Adds dbo with its condition (an expression) or conditions (an OP_Expressions). An ungrouped inner
    // join is merged: its from items, its where text (and-ed in brackets) and its conditions. An object
    // whose name is already a from item changes nothing, and its condition is not added either.
    void JoinWith(const DB_ObjectPtr& dbo, const rt::ObjectPtr& joinOn);

    QString className() const override { return QStringLiteral("DB_JoinInner"); }
    const rt::MemberTable* memberTable() const override;

private:
    void appendConditions(const rt::ObjectPtr& joinOn);

    QString whereClause_;
    QString groupClause_;
    QString orderClause_;
    QString havingClause_;
    DB_ObjectsPtr fromItems_;
    OP_ExpressionsPtr joinItems_;
    bool isLeftJoin_ = false;
};
