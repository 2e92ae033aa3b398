// Loader of rows of the main entity for the imports: the storage of clsObjGeneral, replacing a row of
// the same display name when the entity has one, and a display name made up when the row has none.
// Internal to the contacts library: not created by identifier.
#pragma once

#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Object.h"

namespace Clientbook {

class clsObjGeneral;

class clsLoadCustomer : public rt::Object, public QX_IAppObject {
public:
    clsLoadCustomer();
    ~clsLoadCustomer() override;
    static std::shared_ptr<clsLoadCustomer> create() { return std::make_shared<clsLoadCustomer>(); }

    std::shared_ptr<clsObjGeneral> mObj;  // the storage, entity the main entity
    std::shared_ptr<QX_DataMembers> mFields;

    // ---- QX_IAppObject: those of mObj
    void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
              const std::shared_ptr<QX_IRecordset>& rs) override;
    rt::CollectionPtr CommandsList() override;
    void Delete() override;
    void Edit() override;
    std::shared_ptr<QX_DataMembers> Fields() override { return mFields; }
    void AddNew(const rt::CollectionPtr& Defaults) override;
    bool InsertMode() override;
    // FillDisplayName, then the row is written. A row named "unknown" for want of any name is added,
    // never matched by that name to a stored row (records without names are not one record), unless
    // the caller set a condition of its own.
    void Update() override;
    // A blank display name becomes the salutation, first and last name, else the e-mail address, else
    // "unknown". Errors ignored. True when the name became "unknown".
    bool FillDisplayName();

    QString className() const override { return QStringLiteral("clsLoadCustomer"); }
    const rt::MemberTable* memberTable() const override;
};

}  // namespace Clientbook
