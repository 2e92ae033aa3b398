#pragma once
// The program's main screen as the launcher sets it up, for tests that open windows through the
// framework on a database: the screen's handle registered as the main window, commands sent through
// the command road, the enquiry library, refresh queue and view widgets installed.
#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/core/Commands.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/modRefreshData.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

namespace testsupport {

// Shows `screen` (1100 × 760) as the program's main window; its menus answer to `commandHandler`.
inline std::shared_ptr<MainScreenHandle> ShowMainScreen(MainScreen& screen, const std::shared_ptr<QX_ICommandHandler>& commandHandler)
{
    auto handle = MainScreenHandle::create(&screen);
    handle->setActiveFormProvider([s = &screen]() -> QObject* {
        QMdiSubWindow* sub = s->mdiArea()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    });
    KGUI_Interface::instance().RegisterHandle(&screen, handle);
    KGUI_Interface::instance().setMainWindow(handle);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MainScreen"), handle);
    screen.sendCommand = [](const QString& command, const QString& parameter) { Commands::create()->ExecCommand(command, parameter); };
    KGUI_Application::SetMenuHandlers(handle, commandHandler);
    KGUI_EnquiryLibrary::Install();
    modRefreshData::Install();
    KGUI_ViewWidgets::Install();
    screen.resize(1100, 760);
    screen.show();
    return handle;
}

// Takes down what ShowMainScreen set up, after the test has closed its session and windows.
inline void HideMainScreen(std::unique_ptr<MainScreen>& screen, std::shared_ptr<MainScreenHandle>& handle)
{
    KGUI_ViewWidgets::Uninstall();
    KGUI_Interface::instance().setMainWindow(nullptr);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MainScreen"), nullptr);
    FrameworkState::instance().MenuBindings.reset();
    handle.reset();
    screen.reset();
}

// Copies the department pictures the build puts beside the test program into `program`/Pictures.
inline bool CopyShippedPictures(const QString& program)
{
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/Pictures");
    if (!QDir().mkpath(program + QStringLiteral("/Pictures")))
        return false;
    for (const QString& name : QDir(shipped).entryList(QDir::Files))
        QFile::copy(shipped + QLatin1Char('/') + name, program + QStringLiteral("/Pictures/") + name);
    return true;
}

}  // namespace testsupport
