// The statements that protect the demonstration database by passwords: the user Admin with the given
// password and no filter, the users' table known to the dictionary, and password protection on.
#pragma once

#include "datalib/engine/QX_Lib.h"
#include <QStringList>

namespace testsupport {

inline QStringList ProtectedBy(const QString& adminPassword)
{
    return {QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter, Password) VALUES ('Admin', '()', '%1')")
                .arg(QX_Lib::QX_HashPassword(adminPassword)),
            QStringLiteral("DELETE FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"),
            QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, CopyOrder, Class, FieldsList, Uids) VALUES "
                           "('ZuRez_Users', 10, 'Table', 'AutoDetect', 'UserId')"),
            QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE QueryRule = 'ZuRez_Users'"),
            QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity) VALUES "
                           "('ZuRez_Users', 'QX_QR_Table2', 'ZuRez_Users', 'UserId')"),
            QStringLiteral("DELETE FROM ZuRez_Parameters WHERE ParamName = 'SecureDatabase'"),
            QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('SecureDatabase', 'Yes')")};
}

}  // namespace testsupport
