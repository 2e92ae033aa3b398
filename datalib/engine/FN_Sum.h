// The enquiry function "Sum x by (b1, ...)": a sum column delivered under the pseudo-field "SUMM". It is
// also the rule that answers that column: x is fetched broken down by the enquiry's own break-down and
// the listed variables (a view of the detail), and summed over the listed variables with SQL SUM.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

class FN_Sum : public rt::Object, public QX_IFunction, public QX_IQueryRule {
public:
    FN_Sum();

    // The SUMM column. The pseudo-field "SUMM" is lent to the dictionary for the current extraction
    // only: it leaves the dictionary again when the extraction's scratch collection goes.
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    // "SUM" as a function; as a rule, the name the rule set gives it.
    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }

    // Answers the SUMM column alone (1000 of quality less for every other data item).
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A DB_Query summing over a view of the detail. Raises 9899 for a data item that is not a sum column.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    void Initialise(const rt::CollectionPtr& attr) override { (void)attr; }
    // The one variable "SUMM", under which the planner offers it sum columns.
    OP_ExpressionsPtr Vars() const override { return vars_; }

    QString className() const override { return QStringLiteral("FN_Sum"); }

private:
    QString name_ = QStringLiteral("SUM");
    OP_ExpressionsPtr vars_;
};
