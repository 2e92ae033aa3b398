// The editor of the users' list: the password is never written through it (passwords are set as
// hashes by "EnterPassword") nor the filter (set by "UpdateUser"; a new user starts with "()", no
// restriction), and while protection is on only the administrator adds, changes or deletes users.
#pragma once

#include "datalib/engine/ObjGeneral.h"

namespace Clientbook {

class clsEditUser : public ObjGeneral {
public:
    clsEditUser();
    static std::shared_ptr<clsEditUser> create() { return std::make_shared<clsEditUser>(); }

    void AddNew(const rt::CollectionPtr& Defaults) override;
    void Edit() override;
    void Delete() override;
    void Update() override;
};

}  // namespace Clientbook
