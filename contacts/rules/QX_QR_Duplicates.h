// The duplicates rule: lists the records that share the values of given fields with another record.
// The enquiry names the fields in a fixed item on the pseudo-field "DuplField" (one field name or a
// list of them); its break-by variables, when there are any, must differ between the two records.
// The rest of the enquiry is answered by the rule set and materialised as a table T; the answer is
//   SELECT a.K, a.D, a.[F1], ... FROM T a WHERE EXISTS (SELECT 1 FROM T b WHERE a.[F1] = b.[F1] AND ... AND (a.K<>b.K) )
// with the matched fields that the enquiry does not list selected after its own (a list of duplicates
// is sorted by them).
// Assessed for every enquiry (no Vars); it answers only those that fix "DuplField".
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

namespace Clientbook {

class QX_QR_Duplicates : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_Duplicates> create() { return std::make_shared<QX_QR_Duplicates>(); }

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    void Initialise(const rt::CollectionPtr& attr) override { (void)attr; }
    // The rule set's assessment of desc without its "DuplField" item, 100 dearer, with the item kept in
    // the answer. QX_CANNOT_DO without that item, for data that are not all variables, and while the
    // rule is already being assessed further up.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A DB_Query over the materialised table. Raises 9433 without a "DuplField" item and 9434 for a
    // member that is not a constant naming a dictionary field that the table holds.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    OP_ExpressionsPtr Vars() const override { return nullptr; }

    QString className() const override { return QStringLiteral("QX_QR_Duplicates"); }

private:
    QString name_;
};

}  // namespace Clientbook
