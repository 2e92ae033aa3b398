/*
 * Loads communication rows through an inner clsObjGeneral, turning a customer given only by
 * display name into its key just before the row is written. Bind comes first: it gives the storage
 * its natural key and takes over the storage's member set, so that a key Update puts there is in
 * the set the storage works from. The other calls pass straight to the storage.
 */
#include "contacts/records/clsLoadComm.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

}  // namespace

clsLoadComm::clsLoadComm() : mObj(clsObjGeneral::create())
{
    mObj->setEntName(QStringLiteral("Communication"));
    mObj->setInsOrReplace(true);
}

clsLoadComm::~clsLoadComm() = default;

void clsLoadComm::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                       const std::shared_ptr<QX_IRecordset>& rs)
{
    const QString main = LibraryState::instance().MainEntityName();
    mObj->Bind(desc, fieldsList, rs);
    auto uid = rt::Collection::create();
    // Each name is added as both item and key, so the collection can be asked for a column by
    // name. The first is the main entity's key column, whose name depends on the open library.
    for (const QString& name : {main, QStringLiteral("Com_Date"), QStringLiteral("Com_Type"), QStringLiteral("Subject")})
        uid->Add(rt::Variant(name), name);
    mObj->setUid(uid);
    mFields = mObj->Fields();
    if (!mFields)
        return;
    const QString displayName = main + QStringLiteral("_Name");
    QX_DataMemberPtr display = mFields->item(displayName);
    // The storage may have no such column, yet the row's customer name needs a member to land in
    // for Update to read.
    if (!display)
        display = mFields->AddNew(displayName);
    display->setIsUpdateable(true);
    // Update still sets this member itself once the look-up has found the customer.
    if (const QX_DataMemberPtr key = mFields->item(main))
        key->setIsUpdateable(false);
}

rt::CollectionPtr clsLoadComm::CommandsList() { return mObj->CommandsList(); }
void clsLoadComm::Edit() { mObj->Edit(); }
void clsLoadComm::AddNew(const rt::CollectionPtr& Defaults) { mObj->AddNew(Defaults); }
bool clsLoadComm::InsertMode() { return mObj->InsertMode(); }

void clsLoadComm::Update()
{
    const QString main = LibraryState::instance().MainEntityName();
    const QString source = QStringLiteral("clsLoadComm::Update");
    const QX_DataMemberPtr key = mFields ? mFields->item(main) : nullptr;
    // A key already present wins, and the display name is then not looked at. Without a key member
    // the look-up is skipped and the storage gets the row as it is.
    if (key && Proc::IsBlank(key->Value(), Proc::Flavour::Contacts)) {
        const QX_DataMemberPtr display = mFields->item(main + QStringLiteral("_Name"));
        if (!display)
            rt::raise(19876, source, main + QStringLiteral(" Name column not found"));
        if (Proc::IsBlank(display->Value(), Proc::Flavour::Contacts))
            rt::raise(19876, source, main + QStringLiteral(" cannot be identified"));
        // On a database file a look-up kept prepared; otherwise by the statement's text.
        rt::Variant found;
        // False means the prepared look-up could not be used, not that the customer is absent; an
        // absent one leaves found blank and is refused below.
        if (!clsObjGeneral::FindKey(main, main, {main + QStringLiteral("_Name")}, {display->Value()}, found))
            found = QX_Lib::QXLookup(main, main, main + QStringLiteral("_Name=") + OP_Lib::OP_DataMemberToSQL(display));
        if (Proc::IsBlank(found, Proc::Flavour::Contacts))
            rt::raise(19876, source, main + QStringLiteral(" is not in database"));
        // The key is part of the natural key set in Bind, so it has to be in place before the
        // storage's Update.
        key->setValue(found);
    }
    mObj->Update();
}

const rt::MemberTable* clsLoadComm::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using L = clsLoadComm;
        t.property<L>("mObj", [](L& s) { return rt::Variant(rt::ObjectPtr(s.mObj)); });
        t.property<L>("mFields", [](L& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<L>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
