/*
 * Loads a folder's libraries ahead of time on a worker thread, or in turn when the start asks for
 * them. After begin, complete joins the thread and is done if the folder is the same; otherwise it
 * applies updates and loads the libraries itself.
 */
#include "shell/desktop/LibraryRegistration.h"

#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include "shell/desktop/MainMain.h"

#include <system_error>

LibraryRegistration::~LibraryRegistration()
{
    // Destroying a joinable std::thread terminates the process.
    if (worker_.joinable())
        worker_.join();
}

void LibraryRegistration::begin(const QString& folder)
{
    if (worker_.joinable() || folder.isEmpty() || MainMain::UpdateWaits(folder))
        return;
    try {
        worker_ = std::thread([folder] {
            rt::tryRun([&] { rt::ComponentRegistry::instance().loadLibrariesOf(folder); });
        });
        // Set only once the thread runs, so a failed start leaves begunFor empty.
        folder_ = folder;
    } catch (const std::system_error&) {
        // No thread: complete() registers the libraries itself.
    }
}

void LibraryRegistration::complete(const QString& folder, const std::function<void()>& waitBeforeFirstUpdate)
{
    if (worker_.joinable()) {
        worker_.join();
        const bool done = folder_ == folder;
        folder_.clear();
        if (done)
            return;
    }
    rt::runIgnoringErrors({
        [&] { MainMain::ApplyUpdates(folder, waitBeforeFirstUpdate); },
        [&] { rt::ComponentRegistry::instance().loadLibrariesOf(folder); },
    });
}
