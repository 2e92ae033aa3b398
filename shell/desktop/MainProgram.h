// The desktop shell's start, as the program makes it: program-file updates moved into place, the
// libraries of the program's folder registered, the main window and the command string published,
// the framework's Commands object created by identifier and started. The shell's main() starts through
// it, and so do the tests that drive the whole program in their own process.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class LibraryRegistration;
class MainScreen;
class MainScreenHandle;

class MainProgram {
public:
    MainProgram();
    ~MainProgram();
    MainProgram(const MainProgram&) = delete;
    MainProgram& operator=(const MainProgram&) = delete;

    // Runs the start in `folder` (the folder of the program's files and libraries) with the command
    // string; true when the framework's start completed and the event loop should run. Errors of
    // creating or starting the framework reach the caller. The command string is wiped once published.
    // `libraries` is the registration the caller may have begun for the folder; without one, the start
    // moves updates into place and registers the libraries itself.
    bool Start(const QString& folder, QString commandString, LibraryRegistration* libraries = nullptr);

    MainScreen& screen() const { return *screen_; }
    const std::shared_ptr<MainScreenHandle>& handle() const { return handle_; }
    // The framework's Commands object; nothing before Start.
    const rt::ObjectPtr& commands() const { return commands_; }

private:
    std::unique_ptr<MainScreen> screen_;
    std::shared_ptr<MainScreenHandle> handle_;
    rt::ObjectPtr commands_;
};
