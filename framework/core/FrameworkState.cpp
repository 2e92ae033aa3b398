#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_CommandRedirector.h"
#include "framework/core/KGUI_IJobList.h"
#include "framework/core/KGUI_IWaitWindow.h"
#include "framework/core/KGUI_MainWindowLock.h"
#include "framework/core/clsApplication.h"
#include "framework/core/frmService.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/DBEngine.h"

FrameworkState& FrameworkState::instance()
{
    // The framework's state lets go of its database when the process ends, and closing it reaches the
    // data engine's globals and the database engine: those are made first, so that they are destroyed
    // after this state (static objects go in the reverse order of their making), also when the
    // process ends through exit() with the database still open.
    static FrameworkState& state = []() -> FrameworkState& {
        (void)QX_LibGlobals::QX_Fields();
        (void)dao::DBEngine::instance();
        static FrameworkState made;
        return made;
    }();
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
    KGUI_MainWindowLock::Reset();
}
