#include "platform/runtime/Components.h"

#include "platform/runtime/LazyLibrary.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <dlfcn.h>
#include <future>
#include <system_error>
#include <thread>

namespace rt {

namespace {

QString lowered(const QString& id)
{
    return id.toCaseFolded();
}

using EntryFn = void (*)(ComponentRegistry&);

// A worker thread that runs the jobs given to it one after the other, until it is closed. Its state
// is shared with the thread, so a worker given up on (its job hangs) can be dropped while it runs.
class EntryWorker {
public:
    // Starts the thread; throws std::system_error when none can be started.
    EntryWorker() : queue_(std::make_shared<Queue>())
    {
        std::thread([queue = queue_] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(queue->mutex);
                    queue->wake.wait(lock, [&] { return queue->closed || !queue->jobs.empty(); });
                    if (queue->jobs.empty())
                        return;
                    job = std::move(queue->jobs.front());
                    queue->jobs.pop_front();
                }
                job();
            }
        }).detach();
    }
    EntryWorker(const EntryWorker&) = delete;
    EntryWorker& operator=(const EntryWorker&) = delete;
    // The thread ends once its present job (if any) returns.
    ~EntryWorker()
    {
        {
            std::lock_guard lock(queue_->mutex);
            queue_->closed = true;
        }
        queue_->wake.notify_one();
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(queue_->mutex);
            queue_->jobs.push_back(std::move(job));
        }
        queue_->wake.notify_one();
    }

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool closed = false;
    };
    std::shared_ptr<Queue> queue_;
};

// Whether entry lies in the library loaded from path. The loader names a library it opened by the
// path it was given, so that name mostly answers without resolving the path again.
bool isEntryOf(const void* entry, const QString& path, const QByteArray& encodedPath)
{
    const QByteArray name = LazyLibrary::loadedNameOf(entry);
    if (name.isEmpty())
        return false;
    return encodedPath == name || LazyLibrary::fileOf(entry) == path;
}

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
    std::unique_ptr<EntryWorker> worker;
    // Only the libraries that are files of this folder: no name from data ever reaches dlopen.
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("lib*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    for (const QFileInfo& file : files) {
        // A plain file's canonical path is the canonical folder's with its name: the folder is resolved
        // once, not again for every file. A symbolic link is followed.
        const QString path = file.isSymLink() || canonicalFolder.isEmpty() ? file.canonicalFilePath()
                                                                           : QDir(canonicalFolder).filePath(file.fileName());
        if (path.isEmpty())
            continue;
        const QByteArray encoded = QFile::encodeName(path);
        // Functions are bound when first called: most of a library's (and of the libraries it
        // needs) are never called in a session, and binding them all up front slows the start.
        void* handle = dlopen(encoded.constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle)
            continue;
        auto entry = reinterpret_cast<EntryFn>(dlsym(handle, "RtRegisterComponents"));
        // dlsym also searches the library's dependencies: take the entry only when it is this library's.
        if (!entry || !isEntryOf(reinterpret_cast<const void*>(entry), path, encoded)) {
            dlclose(handle);
            continue;
        }
        // The entry runs on a worker thread so that a hanging library cannot hold up the program. One
        // thread serves the entries one after the other (starting a thread for each costs more than
        // most entries); after an entry that did not return in time, the next one gets a new thread.
        auto task = std::make_shared<std::packaged_task<bool()>>([entry, this] {
            try {
                entry(*this);
                return true;
            } catch (...) {
                return false;
            }
        });
        std::future<bool> done = task->get_future();
        if (!worker) {
            try {
                worker = std::make_unique<EntryWorker>();
            } catch (const std::system_error&) {
                continue;  // no thread could be started: the library is skipped
            }
        }
        worker->post([task] { (*task)(); });
        if (done.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
            worker.reset();  // busy with the hanging entry: it ends when (if ever) the entry returns
            continue;
        }
        if (done.get()) {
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
