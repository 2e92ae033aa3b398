// Orvo: the desktop shell. Applies program updates, registers the libraries of its folder, shows the
// main window and hands control to the framework's Commands object.
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include "shell/desktop/MainMain.h"
#include "shell/desktop/MainScreen.h"

#include <QApplication>
#include <QThread>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();

    // The password reaches us through the environment; take it out so that nothing we start inherits it.
    const QString password = qEnvironmentVariable("ORVO_CMDPWD");
    qunsetenv("ORVO_CMDPWD");
    const QString commandString = MainMain::CommandStringOf(app.arguments().mid(1), password);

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
    mainScreen.show();
    Q_UNUSED(commandString);
    return app.exec();
}
