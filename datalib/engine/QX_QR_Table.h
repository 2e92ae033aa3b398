// The ordinary query rule: answers enquiries from one database object of the dictionary. Assessed, it
// says which data items its object delivers and which constraints it covers (its own columns, or
// entities it can join through the planner); translated, it gives one inner join over its object,
// joining in sub-results of the planner for constraints its object does not hold.
#pragma once

#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_TableRuleState.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "platform/runtime/Object.h"
#include <QSet>
#include <QString>

// Entity, Uids, Online and dbObj come with the rule's state; Online is True once initialised.
class QX_QR_Table : public rt::Object, public QX_IQueryRule, public QX_TableRuleState {
public:
    static std::shared_ptr<QX_QR_Table> create() { return std::make_shared<QX_QR_Table>(); }

    // Reads the rule's row: DBObject, entity, Cost0, PCLink, descript. Registers the dependencies the
    // object shows in QX_Parents and QX_Depends. Raises 10105, 10100, 9767, 9877, 10210, 10211 and the
    // parser's errors.
    void Initialise(const rt::CollectionPtr& attributes) override;
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A DB_JoinInner over the object. Raises 11300 for a data variable the object lacks and 9878 for a
    // field totalled by another method than SUM or AVG.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    // With an entity, the object's variables; otherwise the data list of the rule's own enquiry.
    OP_ExpressionsPtr Vars() const override;

    QString className() const override { return QStringLiteral("QX_QR_Table"); }
    const rt::MemberTable* memberTable() const override;

private:
    // True when the rows of d are totals over several rows of the object.
    bool aggregates(const OP_DescriptionPtr& d) const;
    QString aggregateOf(const OP_VariablePtr& v) const;
    void registerDependencies();

    QString name_;
    QSet<QString> providedNames_;    // case-folded names of the variables the rule provides
};
