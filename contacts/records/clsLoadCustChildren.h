// Loader of rows of any table that refers to the main entity: the source's columns plus the main
// entity's display name, written by a plain insert into the target object after the customer's key is
// found by display name. Internal to the contacts library: not created by identifier.
#pragma once

#include "contacts/records/CustomerNames.h"
#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include <functional>

class DB_Object;

namespace Clientbook {

class clsObjGeneral;

class clsLoadCustChildren : public rt::Object, public QX_IAppObject {
public:
    clsLoadCustChildren();
    ~clsLoadCustChildren() override;
    static std::shared_ptr<clsLoadCustChildren> create() { return std::make_shared<clsLoadCustChildren>(); }

    std::shared_ptr<clsObjGeneral> mObj;      // allocates the target's entity key (made when first needed)
    std::shared_ptr<DB_Object> dbo;           // the target, set by the caller before Bind
    std::shared_ptr<QX_DataMembers> mFields;
    // Checks a row's members before the insert (the caller's own rule); what it raises refuses the row.
    std::function<void(QX_DataMembers&)> CheckRow;

    // Members: a copy of each column of rs (the first of a name), then the display name.
    void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
              const std::shared_ptr<QX_IRecordset>& rs) override;
    rt::CollectionPtr CommandsList() override;
    void Delete() override {}
    void Edit() override {}
    std::shared_ptr<QX_DataMembers> Fields() override { return mFields; }
    // Every member becomes Null.
    void AddNew(const rt::CollectionPtr& Defaults) override;
    bool InsertMode() override { return true; }
    // The customer's key by display name (19876), then one INSERT of the members that are columns of
    // the target and hold a value (a Null one leaves the column to its default). A target keyed by an
    // allocated entity key (a sale) whose row has no key gets the entity's next key through mObj.
    void Update() override;

    QString className() const override { return QStringLiteral("clsLoadCustChildren"); }
    const rt::MemberTable* memberTable() const override;

private:
    QString lastName_;
    long lastKey_ = 0;
    CustomerNames customers_;
};

}  // namespace Clientbook
