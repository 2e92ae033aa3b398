// The month-free rule: answers an enquiry as the rule set would once its calendar restrictions and
// break-downs (Month, Week, Year) are left out. Reached by name through the rule set only: its Vars
// hold a name no enquiry uses.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

namespace Clientbook {

class QX_QR_NoMonth : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_NoMonth> create() { return std::make_shared<QX_QR_NoMonth>(); }

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    // Keeps a variable for every dictionary field but Month, Week and Year.
    void Initialise(const rt::CollectionPtr& attr) override;
    // The rule set's assessment of desc without the calendar constraints; QX_CANNOT_DO while the
    // rule is already being assessed further up.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    OP_ExpressionsPtr Vars() const override;

    QString className() const override { return QStringLiteral("QX_QR_NoMonth"); }

private:
    OP_DescriptionPtr withoutCalendar(const OP_DescriptionPtr& desc) const;

    QString name_;
    rt::CollectionPtr kept_;
};

}  // namespace Clientbook
