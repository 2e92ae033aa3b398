// The lead-time rule: filters and groups sales by their lead time, the time from the customer's
// communication date (has_Com_Date) to the sale date (Sale_Date) in days, weeks or months
// ("LeadTime_Days", "LeadTime_Weeks", "LeadTime_Months"). An inner described-table rule configured
// from the same row answers the rest of the enquiry with both dates broken out; the rule totals the
// other data over the lead times:
//   SELECT DateDiff('m',has_Com_Date,Sale_Date) AS LeadTime_Months, SUM(Amounta) AS Amount FROM W
//   GROUP BY DateDiff('m',has_Com_Date,Sale_Date)
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

namespace Clientbook {

class QX_QR_ByLeadTime : public rt::Object, public QX_IQueryRule {
public:
    // Makes the inner rule (nothing when its class is not registered).
    QX_QR_ByLeadTime();
    static std::shared_ptr<QX_QR_ByLeadTime> create() { return std::make_shared<QX_QR_ByLeadTime>(); }

    QString Name() const override;
    void setName(const QString& v) override;
    // The inner rule's Initialise with the same row; the lead-time fields become parents of Sale.
    void Initialise(const rt::CollectionPtr& attr) override;
    // The inner rule's assessment without the lead-time constraints, which the answer keeps.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // Without lead-time constraints the inner rule's translation; otherwise a DB_Query over its view.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    OP_ExpressionsPtr Vars() const override;

    // "SUM" and "AVG" as the field says, "MIN" for anything else.
    static QString getAggrMethod(const OP_VariablePtr& v);
    static bool IsLeadTime(const QString& name);
    const QX_IQueryRulePtr& InnerRule() const { return inner_; }
    QString className() const override { return QStringLiteral("QX_QR_ByLeadTime"); }

private:
    QX_IQueryRulePtr inner_;
    QString name_;  // kept only while there is no inner rule
};

}  // namespace Clientbook
