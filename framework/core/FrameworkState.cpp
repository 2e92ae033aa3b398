#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_CommandRedirector.h"
#include "framework/core/KGUI_IJobList.h"
#include "framework/core/KGUI_IWaitWindow.h"
#include "framework/core/clsApplication.h"
#include "framework/core/frmService.h"

FrameworkState& FrameworkState::instance()
{
    static FrameworkState state;
    return state;
}

QString FrameworkState::MaskSecrets(const QString& text) const
{
    if (CmdPwd.isEmpty() || !text.contains(CmdPwd))
        return text;
    QString masked = text;
    masked.replace(CmdPwd, QStringLiteral("******"));
    return masked;
}

void FrameworkState::reset()
{
    *this = FrameworkState();
}
