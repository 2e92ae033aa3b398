#include "contacts/app/clsEditUser.h"

#include "contacts/app/modSecurity.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/runtime/Collection.h"

namespace Clientbook {

clsEditUser::clsEditUser()
{
    tableName = QStringLiteral("ZuRez_Users");
    entName = QStringLiteral("UserId");
    Protected = rt::Collection::create(rt::Collection::Policy::Lenient);
    Protected->Add(rt::Variant(QStringLiteral("UserFilter")), QStringLiteral("UserFilter"));
    Protected->Add(rt::Variant(QStringLiteral("Password")), QStringLiteral("Password"));
    const bool administrator = modSecurity::IsAdministrator();
    CanAddNew = administrator;
    CanEdit = administrator;
    CanDelete = administrator;
}

void clsEditUser::AddNew(const rt::CollectionPtr& Defaults)
{
    modSecurity::RequireAdministrator(QStringLiteral("clsEditUser::AddNew"));
    ObjGeneral::AddNew(Defaults);
    // A new user has no restriction: the filter that says so, which the login reads.
    if (const QX_DataMemberPtr filter = RecordMember(QStringLiteral("UserFilter")))
        filter->setValue(rt::Variant(QStringLiteral("()")));
}

void clsEditUser::Edit()
{
    modSecurity::RequireAdministrator(QStringLiteral("clsEditUser::Edit"));
    ObjGeneral::Edit();
}

void clsEditUser::Delete()
{
    modSecurity::RequireAdministrator(QStringLiteral("clsEditUser::Delete"));
    ObjGeneral::Delete();
}

void clsEditUser::Update()
{
    modSecurity::RequireAdministrator(QStringLiteral("clsEditUser::Update"));
    const bool adding = InsertMode();
    ObjGeneral::Update();
    // A list that does not show the filter leaves it unwritten: the new row gets it all the same.
    if (adding)
        QX_Lib::QX_MendUserFilters(QX_LibGlobals::QX_DB());
}

}  // namespace Clientbook
