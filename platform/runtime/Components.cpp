#include "platform/runtime/Components.h"

#include "platform/runtime/LazyLibrary.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <dlfcn.h>
#include <future>
#include <thread>

namespace rt {

namespace {

QString lowered(const QString& id)
{
    return id.toCaseFolded();
}

using EntryFn = void (*)(ComponentRegistry&);

}  // namespace

ComponentRegistry& ComponentRegistry::instance()
{
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::registerClass(const QString& progId, Factory factory)
{
    std::lock_guard lock(mutex_);
    factories_.insert(lowered(progId), {progId, std::move(factory)});
}

bool ComponentRegistry::isRegistered(const QString& progId) const
{
    std::lock_guard lock(mutex_);
    return factories_.contains(lowered(progId));
}

QStringList ComponentRegistry::progIds() const
{
    std::lock_guard lock(mutex_);
    QStringList ids;
    for (const auto& entry : factories_)
        ids << entry.first;
    ids.sort(Qt::CaseInsensitive);
    return ids;
}

ObjectPtr ComponentRegistry::create(const QString& progId) const
{
    Factory factory;
    {
        std::lock_guard lock(mutex_);
        auto it = factories_.constFind(lowered(progId));
        if (it != factories_.constEnd())
            factory = it->second;
    }
    if (!factory)
        raise(errCannotCreate, QStringLiteral("ComponentRegistry::create"));
    ObjectPtr obj = factory();
    if (!obj)
        raise(errCannotCreate, QStringLiteral("ComponentRegistry::create"));
    return obj;
}

void ComponentRegistry::unregisterLibrary(const QString& libraryName)
{
    std::lock_guard lock(mutex_);
    const QString prefix = lowered(libraryName) + u'.';
    for (auto it = factories_.begin(); it != factories_.end();) {
        if (it.key().startsWith(prefix))
            it = factories_.erase(it);
        else
            ++it;
    }
}

QStringList ComponentRegistry::loadLibrariesOf(const QString& folder, int timeoutMs)
{
    QStringList registered;
    // Only the libraries that are files of this folder: no name from data ever reaches dlopen.
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("lib*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString path = file.canonicalFilePath();
        if (path.isEmpty())
            continue;
        // Functions are bound when first called: most of a library's (and of the libraries it
        // needs) are never called in a session, and binding them all up front slows the start.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle)
            continue;
        auto entry = reinterpret_cast<EntryFn>(dlsym(handle, "RtRegisterComponents"));
        // dlsym also searches the library's dependencies: take the entry only when it is this library's.
        if (!entry || LazyLibrary::fileOf(reinterpret_cast<const void*>(entry)) != path) {
            dlclose(handle);
            continue;
        }
        // The entry runs on a worker thread so that a hanging library cannot hold up the program.
        auto task = std::make_shared<std::packaged_task<bool()>>([entry, this] {
            try {
                entry(*this);
                return true;
            } catch (...) {
                return false;
            }
        });
        std::future<bool> done = task->get_future();
        std::thread([task] { (*task)(); }).detach();
        if (done.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready && done.get()) {
            QString name = file.fileName();
            name = name.mid(3, name.size() - 6);  // "lib" ... ".so"
            registered << name;
        }
        // The library stays loaded: its factories (or a still running entry) live in it.
    }
    return registered;
}

ObjectPtr CreateObject(const QString& progId, const Variant& parameters)
{
    ObjectPtr obj = ComponentRegistry::instance().create(progId);
    const bool hasParameters = !(parameters.isEmpty() || (parameters.isString() && parameters.toString().isEmpty()));
    if (hasParameters)
        CallByName(obj, QStringLiteral("Initialise"), CallType::Method, {parameters});
    return obj;
}

}  // namespace rt
