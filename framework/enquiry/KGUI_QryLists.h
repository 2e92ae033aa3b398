// The fields the enquiry editor offers for the data, filter and grouping clauses of an enquiry: those
// the query rules can combine with what the enquiry already holds. The planner's verdict on the
// grouping fields of one data item is kept until the next database opening.
#pragma once

#include "framework/core/KGUI_IQryLists.h"
#include <QHash>
#include <QString>

class KGUI_QryLists : public KGUI_IQryLists {
public:
    OP_ExpressionsPtr DataFieldList(const OP_DescriptionPtr& description) override;
    OP_ExpressionsPtr FilterFieldList(const OP_DescriptionPtr& description) override;
    OP_ExpressionsPtr BreakByFieldList(const OP_DescriptionPtr& description) override;
    void ResetCache() override;

    // Enquirable fields the planner can group or filter the description's data by; entitiesOnly
    // limits them to entity fields (the grouping variant).
    OP_ExpressionsPtr BuildUsableFields(const OP_DescriptionPtr& description, bool entitiesOnly);
    // Enquirable fields that depend on the description's constraints (or, for a "Details" enquiry, on
    // its entity and can be planned with it).
    OP_ExpressionsPtr BuildDataFields(const OP_DescriptionPtr& description);
    // The older builder for databases of schema version 20105 or below: fields any data variable
    // depends on.
    OP_ExpressionsPtr Qry_BreakByList111(const OP_DescriptionPtr& description);

    // Number of entries in the cache (tests).
    int CacheCount() const { return cache_.size(); }

private:
    QHash<QString, OP_ExpressionsPtr> cache_;
};
