// Password protection of the database: switching logins on and off, users' passwords (stored as
// salted hashes) and the data filters of users. While protection is on, only the logged-in
// administrator "Admin" changes users and other users' passwords.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <QStringList>
#include <functional>

namespace Clientbook {

class modSecurity {
public:
    // Asks for a new password twice; false when the user cancelled. The default shows frmPassword.
    using PasswordAsker = std::function<bool(QString& password)>;
    static void InstallPasswordAsker(PasswordAsker asker);

    // "Y" (any case) switches protection on: asks for the administrator's password, writes the "Admin"
    // row with its hash and switches in one transaction; "N" switches it off (administrator only).
    // Any other value changes nothing. Every value ends by re-opening the database.
    static void EnableSecurity(const QString& v);
    // Sets the password of the one user the items select (18101 for none or several). Without items
    // at all (none or an empty list, the set-up button) the user is asked for in the prompt "MnuEnterPassword", or a
    // message says that the database has no users.
    static void EnterPassword(const OP_ExpressionsPtr& Fixed);
    // The parameter screen of "EditUserDetails" prefilled with the selected user's filter. Without
    // items (the set-up button) the user is asked for in the prompt "MnuEditUser", or a message says
    // that the database has no users.
    static void EditUser(const OP_ExpressionsPtr& Fixed);
    // Stores the items as the filter of the user "EditUser" read; stored items on variables the
    // screen does not prompt for are kept.
    static void UpdateUser(const OP_ExpressionsPtr& Fixed);

    // True when the database asks for logins ("SecureDatabase" neither blank nor "No").
    static bool ProtectionOn();
    // The logged-in user's name (the named global "userId").
    static QString CurrentUser();
    // True when protection is off or the logged-in user is "Admin".
    static bool IsAdministrator();
    // Raises 18500 unless IsAdministrator.
    static void RequireAdministrator(const QString& source);
    // Users whose stored password is blank (they cannot log in while protection is on).
    static QStringList UsersWithoutPassword();
    // The user "EditUser" last read.
    static QString EditedUser();
};

}  // namespace Clientbook
