// Start-up work that needs no Qt object, begun on worker threads as the process starts so that it
// overlaps building the application and its main window: the program folder's libraries are opened
// and relocated, and the font configuration is read. Either way the main thread would do the same
// work later, waiting for it.
#pragma once

#include <QString>
#include <thread>

class StartWarmUp {
public:
    explicit StartWarmUp(const QString& programFolder);
    ~StartWarmUp();

    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

    // The folder of the running program, read before any Qt application object exists.
    static QString programFolder();

private:
    std::thread fonts_;
};
