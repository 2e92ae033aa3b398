/*
 * Supplies the session dialogs, with a fallback that asks through the host's input box. Current
 * creates the fallback when the slot is empty and keeps it in the same slot Install writes, so a
 * later Install replaces it and installing null brings a new fallback at the next Current.
 */
#include "framework/core/KGUI_ISessionDialogs.h"
#include "framework/core/KGUI_Application.h"
#include "platform/runtime/HostServices.h"

namespace {

// Both dialogs through the host's input box.
class InputBoxDialogs : public KGUI_ISessionDialogs {
public:
    bool Login(QString& userName, QString& password) override
    {
        rt::IInputBox& box = rt::HostServices::inputBox();
        QString name;
        if (!box.ask(QStringLiteral("User Name:"), QStringLiteral("Login"), userName, name))
            return false;
        QString typed;
        if (!box.ask(QStringLiteral("Password:"), QStringLiteral("Login"), QString(), typed))
            return false;
        // Written only after both questions were answered, so a cancel at either leaves the
        // caller's values as they were. The name is trimmed, the password kept exactly as typed.
        userName = name.trimmed();
        password = typed;
        return true;
    }

    QString ChooseDataSource(const QStringList& names) override
    {
        if (names.isEmpty()) {
            KGUI_Application::ShowMessage(QStringLiteral("No ODBC data sources are defined"));
            return QString();
        }
        QString prompt = QStringLiteral("Select the data source (name or number):");
        for (int i = 0; i < names.size(); ++i)
            prompt += QStringLiteral("\r\n") + QString::number(i + 1) + QStringLiteral("  ") + names[i];
        for (;;) {
            QString answer;
            if (!rt::HostServices::inputBox().ask(prompt, QStringLiteral("Select Data Source"), names.first(), answer))
                return QString();
            answer = answer.trimmed();
            bool isNumber = false;
            const int n = answer.toInt(&isNumber);
            // With three sources "2" gives names[1]. "7" is out of range and is then tried as a
            // name; an answer that matches nothing brings the question up again, and only a cancel
            // ends it without a choice.
            if (isNumber && n >= 1 && n <= names.size())
                return names[n - 1];
            for (const QString& name : names)
                if (name.compare(answer, Qt::CaseInsensitive) == 0)
                    return name;
        }
    }
};

std::shared_ptr<KGUI_ISessionDialogs>& installed()
{
    static std::shared_ptr<KGUI_ISessionDialogs> service;
    return service;
}

}  // namespace

std::shared_ptr<KGUI_ISessionDialogs> KGUI_ISessionDialogs::Current()
{
    if (!installed())
        installed() = std::make_shared<InputBoxDialogs>();
    return installed();
}

void KGUI_ISessionDialogs::Install(const std::shared_ptr<KGUI_ISessionDialogs>& service)
{
    installed() = service;
}
