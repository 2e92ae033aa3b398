// The mapping screen's rule: the rows of one import field map as they can be filled in. For the map the
// enquiry fixes (Map equal to one name) it lists every designed field of the map's entities, each with
// the external column and default the map holds for it or blank ones, followed by the map's rows of
// fields the designer does not describe. The map's entities are those its rows name (the main entity
// for a map without rows) and the entities that refer to them, whose rows an import fills after them.
// A field that is not mapped yet is a row of the screen all the same: the field-map editor inserts it
// when the user gives it an external column or a default.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"
#include <QStringList>

namespace Clientbook {

class QX_QR_FieldMap : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_FieldMap> create() { return std::make_shared<QX_QR_FieldMap>(); }

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    void Initialise(const rt::CollectionPtr& attr) override { (void)attr; }
    // Quality 10 (above the tables' own rules) for an enquiry whose data are columns of the screen and
    // whose fixed items name one map and restrict only columns of the screen; cost 100.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A DB_Query over SetFields and SetMapping. Raises 9896 when the enquiry names no single map.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    // Field and Map.
    OP_ExpressionsPtr Vars() const override;

    QString className() const override { return QStringLiteral("QX_QR_FieldMap"); }

    // The columns of the screen: Map, Entity, Field, Field_Name, ExtField, DefValue.
    static const QStringList& Columns();
    // The entities whose fields the screen of a map lists, parents first: the entities of the map's
    // rows (the main entity when it has none), then the entities whose tables refer to one of them.
    static QStringList MapEntities(const QString& map);

private:
    QString name_;
};

}  // namespace Clientbook
