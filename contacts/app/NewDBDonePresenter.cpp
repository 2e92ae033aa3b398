#include "contacts/app/NewDBDonePresenter.h"

#include "common/Proc.h"

namespace Clientbook {

QString NewDBDonePresenter::EnterText(const QString& text, const QString& applicationName, const QString& mainEntity)
{
    const bool filing = applicationName.trimmed().compare(QStringLiteral("TBK"), Qt::CaseInsensitive) == 0;
    QString out = Proc::ReplaceAll(text, QStringLiteral("<Sales>"), filing ? QStringLiteral("Filing") : QStringLiteral("Sales"));
    return Proc::ReplaceAll(out, QStringLiteral("<Contact>"), mainEntity);
}

}  // namespace Clientbook
