// Orvo: the desktop shell. Applies program updates, registers the libraries of its folder, publishes
// its main window and command string, and hands control to the framework's Commands object.
#include "platform/runtime/Product.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/IconCachingStyle.h"
#include "platform/widgets/ScrollBarStyle.h"
#include "platform/widgets/QtHostServices.h"
#include "shell/desktop/LibraryRegistration.h"
#include "shell/desktop/MainMain.h"
#include "shell/desktop/MainProgram.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/StartWarmUp.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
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
    StartWarmUp::useHugePagesForTheHeap();
    // Reading the font configuration begins on a worker thread now, while the main thread builds the
    // application and its main window; the worker readies Qt's font database once the application is made.
    StartWarmUp warmUp;
    // The program folder's libraries are registered on a worker thread meanwhile, unless an update
    // waits. The folder is the one the application reports, found the same way: its link in /proc.
    LibraryRegistration libraries;
    libraries.begin(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    QApplication app(argc, argv);
    QApplication::setStyle(new ScrollBarStyle(new IconCachingStyle));
    warmUp.applicationMade();
    QtHostServices::install();
    const QString folder = QCoreApplication::applicationDirPath();

    // The password reaches us through the environment; take it out so that nothing we start inherits it.
    const QString password = qEnvironmentVariable("ORVO_CMDPWD");
    qunsetenv("ORVO_CMDPWD");
    QString commandString = MainMain::CommandStringOf(app.arguments().mid(1), password);

    MainProgram program;
    // The main window is built; the start's first font look-up comes next.
    warmUp.finishFonts();
    try {
        if (!program.Start(folder, std::move(commandString), &libraries))
            return 0;
    } catch (const rt::RuntimeError& e) {
        return failStart(e);
    }
    MainScreen& mainScreen = program.screen();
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
