// The nested-enquiry rule: answers an enquiry whose first data item is itself an enquiry, by merging
// the nested enquiry into the outer one (its data, its filter and break-down added to the outer ones)
// and having the planner answer that. Provides no variables: the planner asks it about every enquiry.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

class QX_QR_DoubleDesc : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_DoubleDesc> create() { return std::make_shared<QX_QR_DoubleDesc>(); }

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    // With the quality and cost of the merged enquiry; the answer keeps the nested enquiry as its first
    // data item, with the data the planner answers.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    void Initialise(const rt::CollectionPtr& attributes) override { (void)attributes; }
    OP_ExpressionsPtr Vars() const override { return nullptr; }

    QString className() const override { return QStringLiteral("QX_QR_DoubleDesc"); }

private:
    QString name_;
};
