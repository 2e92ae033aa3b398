// Orvo: the desktop shell. Applies program updates, registers the libraries of its folder, publishes
// its main window and command string, and hands control to the framework's Commands object.
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/Product.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/QtHostServices.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include "shell/desktop/MainMain.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {
int failStart(const rt::RuntimeError& e)
{
    QMessageBox::critical(nullptr, rt::Product::Title(),
                          QStringLiteral("Error %1: %2").arg(e.number()).arg(e.description()));
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtHostServices::install();
    const QString folder = QCoreApplication::applicationDirPath();

    // The password reaches us through the environment; take it out so that nothing we start inherits it.
    const QString password = qEnvironmentVariable("ORVO_CMDPWD");
    qunsetenv("ORVO_CMDPWD");
    QString commandString = MainMain::CommandStringOf(app.arguments().mid(1), password);

    rt::runIgnoringErrors({
        [&] {
            MainMain::ApplyUpdates(folder, [] {
                for (int i = 0; i < 100; ++i) {
                    QThread::msleep(50);
                    QCoreApplication::processEvents();
                }
            });
        },
        [&] { rt::ComponentRegistry::instance().loadLibrariesOf(folder); },
    });

    MainScreen mainScreen;
    auto handle = MainScreenHandle::create(&mainScreen);
    handle->setActiveFormProvider([&mainScreen]() -> QObject* {
        QMdiSubWindow* s = mainScreen.mdiArea()->activeSubWindow();
        return s ? s->widget() : nullptr;
    });
    KGUI_Interface::instance().RegisterHandle(&mainScreen, handle);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MainScreen"), handle);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                 OP_Pair::create(QStringLiteral("CommandString"), commandString));
    commandString.fill(QLatin1Char(' '));
    commandString.clear();

    rt::ObjectPtr commands;
    try {
        commands = rt::CreateObject(QStringLiteral("Orvo2.Commands"));
    } catch (const rt::RuntimeError& e) {
        return failStart(e);
    }
    mainScreen.sendCommand = [commands](const QString& command, const QString& parameter) {
        rt::CallByName(commands, QStringLiteral("ExecCommand"), rt::CallType::Method, {command, parameter});
    };
    mainScreen.onUnload = [commands] {
        rt::runIgnoringErrors({
            [&] { QCoreApplication::processEvents(); },
            [&] {
                rt::CallByName(commands, QStringLiteral("ExecCommand"), rt::CallType::Method,
                               {QStringLiteral("cmdEndSession"), QString()});
            },
            [&] { QCoreApplication::processEvents(); },
            [&] { rt::CallByName(commands, QStringLiteral("ExecDelayedCommand")); },
            [&] { QCoreApplication::processEvents(); },
        });
    };

    try {
        if (!rt::CallByName(commands, QStringLiteral("start")).toBool())
            return 0;
    } catch (const rt::RuntimeError& e) {
        return failStart(e);
    }
    // Start-up timing: once the event loop runs with the main window and its menus built, say so on
    // standard output and end the session as a user closing the window would.
    if (qEnvironmentVariableIsSet("ORVO_REPORT_READY")) {
        QTimer::singleShot(0, &mainScreen, [&mainScreen] {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            mainScreen.close();
        });
    }
    return app.exec();
}
