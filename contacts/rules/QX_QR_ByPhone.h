// The phone search rule: lists the records of an entity whose phone columns (Phone, Phone1, MPhone:
// names holding "Phone" shorter than 7 characters) match the value the enquiry fixes on the pseudo-field
// "Sys_Phone". The enquiry's other restrictions (the user's row filter among them) are applied on the
// columns of the entity's object; one that the object cannot apply leaves the rule unable to answer.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"
#include <QStringList>

class DB_Object;

namespace Clientbook {

class QX_QR_ByPhone : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_ByPhone> create() { return std::make_shared<QX_QR_ByPhone>(); }

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    // Entity from the row; Sys_Phone becomes a parent of the entity.
    void Initialise(const rt::CollectionPtr& attr) override;
    // Quality 100, less 1000 per data item other than the entity and 100 per constraint; cost 100.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A DB_Query over the entity's object. Raises 9898 without a "Sys_Phone" item and 9897 for a
    // restriction the object cannot apply.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    // The entity's variable.
    OP_ExpressionsPtr Vars() const override;

    const QString& Entity() const { return entity_; }
    QString className() const override { return QStringLiteral("QX_QR_ByPhone"); }

    // The phone columns of an object, in its field order.
    static QStringList PhoneColumns(const std::shared_ptr<DB_Object>& object);

private:
    QString name_;
    QString entity_;
};

}  // namespace Clientbook
