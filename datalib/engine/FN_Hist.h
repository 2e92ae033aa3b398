// The enquiry function "Hist(e, x, items ...)": a histogram of the entity e over classes of x. The class
// of an e is its value of x (under the enquiry's restrictions); the class is an extra break-down
// ("<e>_class"), the column "Hist" counts the e of each class and the further items are totalled over
// them. It is also the rule that answers that column: the planner answers x and the items for every e,
// and a query over a view of that answer groups the rows by class.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

class FN_Hist : public rt::Object, public QX_IFunction, public QX_IQueryRule {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    // Always "Hist"; setting the name changes nothing.
    QString Name() const override { return QStringLiteral("Hist"); }
    void setName(const QString& v) override { (void)v; }

    // The enquiry the planner answers for a histogram: x followed by the other data items, broken down
    // by the enquiry's break-down without the class and by e, under the enquiry's restrictions other
    // than those on the class. Nothing unless the last data item is the Hist column. apply has no
    // effect.
    static void RewriteHistVariables(const OP_DescriptionPtr& desc, OP_DescriptionPtr& rewritten, bool apply);

    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A DB_Query over a view of the per-entity answer: grouped by the break-down with x as the class,
    // COUNT(*) as the Hist column, the items totalled by their fields' methods, restrictions on the
    // class applied to x.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    void Initialise(const rt::CollectionPtr& attr) override { (void)attr; }
    OP_ExpressionsPtr Vars() const override { return nullptr; }

    QString className() const override { return QStringLiteral("FN_Hist"); }
};
