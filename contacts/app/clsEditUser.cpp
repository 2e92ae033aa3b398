#include "contacts/app/clsEditUser.h"

#include "contacts/app/modSecurity.h"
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
    ObjGeneral::Update();
}

}  // namespace Clientbook
