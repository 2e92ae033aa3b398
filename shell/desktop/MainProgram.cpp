/*
 * Owns the main window and connects it to the command object that does the program's work. Start
 * first finishes updates and library registration, then publishes the window's handle and the
 * command string as globals, creates the command object, hooks the window's callbacks to it and
 * finally calls its start method. The destructor detaches the handle from the window before
 * destroying it.
 */
#include "shell/desktop/MainProgram.h"

#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "shell/desktop/LibraryRegistration.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>

MainProgram::MainProgram() : screen_(std::make_unique<MainScreen>()) {}

MainProgram::~MainProgram()
{
    // The window's children go before the window itself: nothing may ask it for its active child then.
    if (handle_)
        handle_->setActiveFormProvider(nullptr);
    screen_.reset();
}

bool MainProgram::Start(const QString& folder, QString commandString, LibraryRegistration* libraries)
{
    // Used when the caller passes no registration: nothing was begun on it, so complete does the
    // whole work here.
    LibraryRegistration own;
    (libraries ? *libraries : own).complete(folder, [] {
        // Waits 100 times 50 ms, about 5 seconds, handling events in between. It runs only if an
        // update file is about to be installed.
        for (int i = 0; i < 100; ++i) {
            QThread::msleep(50);
            QCoreApplication::processEvents();
        }
    });

    MainScreen* screen = screen_.get();
    handle_ = MainScreenHandle::create(screen);
    // The provider holds a plain pointer to the window, which is why the destructor must clear it
    // first. It yields null while no child window is active.
    handle_->setActiveFormProvider([screen]() -> QObject* {
        QMdiSubWindow* s = screen->mdiArea()->activeSubWindow();
        return s ? s->widget() : nullptr;
    });
    KGUI_Interface::instance().RegisterHandle(screen, handle_);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MainScreen"), handle_);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                 OP_Pair::create(QStringLiteral("CommandString"), commandString));
    commandString.fill(QLatin1Char(' '));
    commandString.clear();

    commands_ = rt::CreateObject(QStringLiteral("Orvo2.Commands"));
    // The callbacks capture this local pointer rather than the member, so they do not depend on
    // this object.
    rt::ObjectPtr commands = commands_;
    screen->sendCommand = [commands](const QString& command, const QString& parameter) {
        rt::CallByName(commands, QStringLiteral("ExecCommand"), rt::CallType::Method, {command, parameter});
    };
    screen->onQueryUnload = [commands] {
        return rt::CallByName(commands, QStringLiteral("QueryUnload")).toBool();
    };
    // Each step runs even if an earlier one fails, so a failing cmdEndSession does not keep the
    // delayed command from running.
    screen->onUnload = [commands] {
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
    // Called last, with the globals and callbacks already in place; its result becomes that of
    // Start.
    return rt::CallByName(commands, QStringLiteral("start")).toBool();
}
