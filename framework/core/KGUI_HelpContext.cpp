/*
 * Gives windows their help topic number and turns topics into help requests or page paths. Topic
 * picks between the running menu row's number and the window's own, and Apply stores that pick on
 * the window. ShowActiveWindowHelp asks the active window for its number and passes it to
 * ShowHelp, which leaves the display to the command handler. HelpPagePath stands apart: it finds
 * the folder through database lookups.
 */
#include "framework/core/KGUI_HelpContext.h"

#include "common/Proc.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QFileInfo>
#include <QObject>
#include <QVariant>

int KGUI_HelpContext::Topic(int own)
{
    bool ok = false;
    const int row = FrameworkState::instance().CurrentHelpId.trimmed().toInt(&ok);
    // Blank or non-numeric text clears ok, so "", "abc", "0" and "-3" all give own, while " 25 "
    // gives 25.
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
    // A failure in here leaves topic at 0, and the request below still goes out.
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

QString KGUI_HelpContext::HelpPagePath(int topic)
{
    const QString programFolder = FrameworkState::instance().AppPath;
    if (topic <= 0 || programFolder.trimmed().isEmpty())
        return QString();
    QString folder;
    rt::tryRun([&] {
        // Topic 1200034 looks up Module=12 here and names the page 34.html below.
        const rt::Variant file = QX_Lib::QXLookup(QStringLiteral("Help_FileName"), QStringLiteral("ZuRez_Modules"),
                                                  QStringLiteral("Module=") + QString::number(topic / 100000));
        if (!file.isNull() && !file.isEmpty())
            folder = Proc::GetBaseName(file.toString()).trimmed();
    });
    // A separate attempt, so a failed first lookup still reaches this fallback.
    if (folder.isEmpty())
        rt::tryRun([&] {
            const rt::Variant name = QX_Lib::QXLookup(QStringLiteral("Module_Name"), QStringLiteral("ZuRez_Modules"), QStringLiteral("IsApplication<>0"));
            if (!name.isNull() && !name.isEmpty())
                folder = name.toString().trimmed();
        });
    // Only a plain folder name: a value from the database never leads out of the help folder.
    if (folder.isEmpty() || folder.contains(QLatin1Char('/')) || folder.contains(QLatin1Char('\\')) || folder.startsWith(QLatin1Char('.')))
        return QString();
    const QString page = programFolder + QStringLiteral("/help/") + folder + QLatin1Char('/') + QString::number(topic % 100000) + QStringLiteral(".html");
    return QFileInfo::exists(page) ? page : QString();
}
