// The component registry: programmatic identifier ("Library.Class") to factory, without regard to case.
// It is closed: only classes compiled into our libraries can be created.
#pragma once

#include "platform/runtime/Object.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

namespace rt {

using Factory = std::function<ObjectPtr()>;

class ComponentRegistry {
public:
    static ComponentRegistry& instance();

    void registerClass(const QString& progId, Factory factory);
    bool isRegistered(const QString& progId) const;
    QStringList progIds() const;
    // Creates the class; raises 429 "ActiveX component can't create object" for an unknown identifier.
    ObjectPtr create(const QString& progId) const;
    void unregisterLibrary(const QString& libraryName);  // drops "libraryName.*"

    // Loads every shared library (lib*.so) of a folder (the program folder) and calls its registration
    // entry on a worker thread with a time limit, one entry after the other. Libraries without the
    // entry, that fail to load or that time out are skipped; the libraries after a timed-out one are
    // still registered. Returns the libraries registered, by name without "lib" and ".so".
    QStringList loadLibrariesOf(const QString& folder, int timeoutMs = 10000);

private:
    mutable std::mutex mutex_;  // a timed-out registration may still be running
    QHash<QString, std::pair<QString, Factory>> factories_;  // lower-cased id -> (id, factory)
};

// Creates an object by identifier and, when parameters are given, calls its Initialise by name.
ObjectPtr CreateObject(const QString& progId, const Variant& parameters = Variant());

}  // namespace rt

// Every shared library defines this entry, registering its classes. The shell calls it for every
// library of its folder; tests call it directly.
#define RT_REGISTRATION_ENTRY extern "C" __attribute__((visibility("default"))) void RtRegisterComponents(rt::ComponentRegistry& registry)
