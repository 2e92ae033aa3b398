/*
 * Keeps one process-wide list of handlers under case-insensitive keys, edits it under a mutex, and
 * raises the event by calling the handlers from a copy.
 */
#include "datalib/engine/QX_SessionEvents.h"

#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct SessionListener {
    QString key;
    std::function<void()> handler;
};

std::vector<SessionListener>& sessionListeners()
{
    static std::vector<SessionListener> listeners;
    return listeners;
}

std::mutex& sessionListenersMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

void QX_SessionEvents::OnDatabaseOpened(const QString& key, std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(sessionListenersMutex());
    auto& listeners = sessionListeners();
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->key.compare(key, Qt::CaseInsensitive) == 0) {
            // A replaced handler keeps its place in the calling order; one removed and subscribed
            // again goes to the end.
            if (handler)
                it->handler = std::move(handler);
            else
                listeners.erase(it);
            return;
        }
    }
    if (handler)
        listeners.push_back({key, std::move(handler)});
}

void QX_SessionEvents::RaiseDatabaseOpened()
{
    std::vector<SessionListener> copy;
    {
        std::lock_guard<std::mutex> lock(sessionListenersMutex());
        // The copy lets handlers run without the lock, so one that subscribes or removes listeners
        // neither deadlocks nor upsets the loop; its change counts from the next raise.
        copy = sessionListeners();
    }
    std::exception_ptr first;
    for (const auto& l : copy) {
        try {
            l.handler();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}
