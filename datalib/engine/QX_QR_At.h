// The value-at rule: answers columns made by the @ function (values under restrictions of their own)
// by merging those restrictions into the enquiry's filter and having the planner answer the result.
// The first @ column and every later one with the same restrictions are answered together.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

class QX_QR_At : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_At> create() { return std::make_shared<QX_QR_At>(); }

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // The planner's translation of the enquiry with the restrictions merged.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    // Makes Vars: the one variable "@".
    void Initialise(const rt::CollectionPtr& attributes) override;
    OP_ExpressionsPtr Vars() const override { return vars_; }

    QString className() const override { return QStringLiteral("QX_QR_At"); }

private:
    QString name_;
    OP_ExpressionsPtr vars_;
};
