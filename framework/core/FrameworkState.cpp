#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_CommandRedirector.h"
#include "framework/core/KGUI_IJobList.h"
#include "framework/core/KGUI_IWaitWindow.h"
#include "framework/core/clsApplication.h"
#include "framework/core/frmService.h"
#include "platform/dao/ConnectString.h"

FrameworkState& FrameworkState::instance()
{
    static FrameworkState state;
    return state;
}

QString FrameworkState::MaskSecrets(const QString& text) const
{
    // Passwords of connect texts (PWD=, PASSWORD=) go as everywhere else; the command string's
    // password is also hidden wherever else it stands.
    QString masked = dao::ConnectString::mask(text);
    if (!CmdPwd.isEmpty())
        masked.replace(CmdPwd, QStringLiteral("******"));
    return masked;
}

void FrameworkState::reset()
{
    *this = FrameworkState();
}
