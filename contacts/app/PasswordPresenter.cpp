#include "contacts/app/PasswordPresenter.h"

namespace Clientbook {

QString PasswordPresenter::Check(const QString& first, const QString& second)
{
    if (first.compare(second, Qt::CaseSensitive) != 0)
        return QStringLiteral("Passwords don't match, try again!");
    // A blank password would be a credential anybody knows.
    if (first.trimmed().isEmpty())
        return QStringLiteral("The password must not be blank");
    return QString();
}

}  // namespace Clientbook
