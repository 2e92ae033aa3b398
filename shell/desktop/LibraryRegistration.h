// Registering the libraries of the program's folder. When no program update waits in the folder, the
// registration can begin on a worker thread as the process starts, while the main thread builds the
// application and its main window; the start then only waits for it to end. A waiting update replaces
// library files, so it is moved into place first, and the libraries are registered after it, in turn.
#pragma once

#include <QString>
#include <functional>
#include <thread>

class LibraryRegistration {
public:
    LibraryRegistration() = default;
    ~LibraryRegistration();
    LibraryRegistration(const LibraryRegistration&) = delete;
    LibraryRegistration& operator=(const LibraryRegistration&) = delete;

    // Begins registering the libraries of `folder` on a worker thread, unless an update waits there (a
    // file in its Update folder) or no thread can be started: complete() then registers them itself.
    // Needs no Qt application.
    void begin(const QString& folder);

    // Moves waiting updates of `folder` into place and registers its libraries; when the registration
    // of this folder was begun, waits for it instead. `waitBeforeFirstUpdate` runs before the first
    // file is replaced. Errors of either step are ignored: the start goes on without them.
    void complete(const QString& folder, const std::function<void()>& waitBeforeFirstUpdate);

    // The folder whose registration was begun and has not been waited for; empty when none.
    const QString& begunFor() const { return folder_; }

private:
    QString folder_;
    std::thread worker_;
};
