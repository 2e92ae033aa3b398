#include "framework/core/KGUI_HelpContext.h"

#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QObject>
#include <QVariant>

int KGUI_HelpContext::Topic(int own)
{
    bool ok = false;
    const int row = FrameworkState::instance().CurrentHelpId.trimmed().toInt(&ok);
    return ok && row > 0 ? row : own;
}

void KGUI_HelpContext::Apply(QObject* window, int own)
{
    if (window)
        window->setProperty("HelpContextID", Topic(own));
}

void KGUI_HelpContext::ApplyOwn(QObject* window, int own)
{
    if (window)
        window->setProperty("HelpContextID", own);
}

bool KGUI_HelpContext::ShowActiveWindowHelp()
{
    int topic = 0;
    rt::tryRun([&] {
        const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
        if (const KGUI_WindowPtr active = main ? main->ActiveForm() : nullptr)
            topic = active->HelpContextID();
    });
    return ShowHelp(topic);
}

bool KGUI_HelpContext::ShowHelp(int topic)
{
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    return handler && handler->Execute(QStringLiteral("HelpContext"), QString::number(topic));
}
