// The table rule: answers an enquiry as the rule set would and materialises the answer as a table,
// whose columns the enquiry's variables then read. Reached by name through the rule set only: its
// Vars hold a name no enquiry uses, and an enquiry for that name is refused.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

namespace Clientbook {

class QX_QR_GenTable : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_GenTable> create() { return std::make_shared<QX_QR_GenTable>(); }

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    void Initialise(const rt::CollectionPtr& attr) override { (void)attr; }
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // The rule set's answer as a "TEMP_T_" table; 91 without a database service.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    OP_ExpressionsPtr Vars() const override;

    QString className() const override { return QStringLiteral("QX_QR_GenTable"); }

private:
    QString name_;
};

}  // namespace Clientbook
