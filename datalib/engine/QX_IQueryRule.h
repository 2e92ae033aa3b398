// The contract of every query rule: assessed on an enquiry it says what it can answer and at what
// quality and cost; translated, it gives the database object that answers it. Rules are kept in the
// rule set QX_QueryRules under their Name.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <cstdint>
#include <memory>

class DB_Object;

enum QX_RuleGlobals : std::int32_t {
    QX_CANNOT_DO = -100000,  // the quality of a rule that cannot answer
    QX_COST_MAX = 100000,    // the highest cost
};

class QX_IQueryRule {
public:
    virtual ~QX_IQueryRule() = default;

    virtual QString Name() const = 0;
    virtual void setName(const QString& v) = 0;
    // descOut: the part of desc the rule would translate (or nothing); quality: 0 a full answer,
    // penalties negative, QX_CANNOT_DO when it cannot answer; cost: lower is cheaper.
    virtual void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                             std::int32_t& cost) = 0;
    // The database object answering desc (normally the rule's own descOut).
    virtual std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) = 0;
    // attr: the rule's row of the query-rules table (column name to value), or an empty collection.
    virtual void Initialise(const rt::CollectionPtr& attr) = 0;
    // The variables (or operations) the rule provides; nothing for a generic rule.
    virtual OP_ExpressionsPtr Vars() const = 0;
};

using QX_IQueryRulePtr = std::shared_ptr<QX_IQueryRule>;
