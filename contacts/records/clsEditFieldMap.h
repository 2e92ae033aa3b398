// The record editor of the import field maps (rows of SetMapping: which external column feeds which
// field of an entity). A row is identified by its map, entity and field, which are never changed.
// Editing a map row that is not stored yet inserts it; one left without external column and default
// is removed. A typed field name is checked like the field editor's (without the reserved words
// and the dictionary), and a text type brings its width.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class ObjGeneral;
class QX_DataMembers;

namespace Clientbook {

class clsEditFieldMap : public rt::Object, public QX_IAppObject {
public:
    clsEditFieldMap();
    ~clsEditFieldMap() override;
    static std::shared_ptr<clsEditFieldMap> create() { return std::make_shared<clsEditFieldMap>(); }

    std::shared_ptr<ObjGeneral> mObj;  // the storage: table SetMapping, keyed by Map, Entity and Field
    std::shared_ptr<QX_DataMembers> mFields;

    // ---- QX_IAppObject
    void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
              const std::shared_ptr<QX_IRecordset>& rs) override;
    rt::CollectionPtr CommandsList() override;
    void Delete() override;
    void Edit() override;
    std::shared_ptr<QX_DataMembers> Fields() override { return mFields; }
    void AddNew(const rt::CollectionPtr& Defaults) override;
    bool InsertMode() override;
    void Update() override;

    // The change rules of a member the user changed.
    void mFields_DataChanged(const QX_DataMemberPtr& Field);

    QString className() const override { return QStringLiteral("clsEditFieldMap"); }
    const rt::MemberTable* memberTable() const override;

private:
    QString openedName_;  // Field as the row was opened
    rt::Connection changed_;
};

}  // namespace Clientbook
