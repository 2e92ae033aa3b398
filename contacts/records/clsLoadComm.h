// Loader of communications: the storage of clsObjGeneral, replacing a communication of the same
// customer, date, type and subject; a row may name its customer by display name instead of key.
// Internal to the contacts library: not created by identifier.
#pragma once

#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Object.h"

namespace Clientbook {

class clsObjGeneral;

class clsLoadComm : public rt::Object, public QX_IAppObject {
public:
    clsLoadComm();
    ~clsLoadComm() override;
    static std::shared_ptr<clsLoadComm> create() { return std::make_shared<clsLoadComm>(); }

    std::shared_ptr<clsObjGeneral> mObj;  // the storage, entity "Communication", insert or replace
    std::shared_ptr<QX_DataMembers> mFields;

    // Binds mObj with the natural key (main entity, Com_Date, Com_Type, Subject); the members gain the
    // main entity's display name, and its key is not typed.
    void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
              const std::shared_ptr<QX_IRecordset>& rs) override;
    rt::CollectionPtr CommandsList() override;
    void Delete() override {}
    void Edit() override;
    std::shared_ptr<QX_DataMembers> Fields() override { return mFields; }
    void AddNew(const rt::CollectionPtr& Defaults) override;
    bool InsertMode() override;
    // Without a key the customer is found by display name; 19876 when the row has no display-name
    // member, a blank one, or one of no customer. Then the row is written.
    void Update() override;

    QString className() const override { return QStringLiteral("clsLoadComm"); }
    const rt::MemberTable* memberTable() const override;
};

}  // namespace Clientbook
