#include "platform/runtime/LazyLibrary.h"

#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace rt {

QString LazyLibrary::fileOf(const void* address)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
}

void* LazyLibrary::function(const char* name) const
{
    const QString source = QStringLiteral("LazyLibrary::function");
    void* handle = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!handle_) {
            handle_ = dlopen(fileName_, RTLD_NOW | RTLD_LOCAL);
            if (!handle_) {
                const char* why = dlerror();
                raise(errDllLoad, source,
                      QStringLiteral("Error in loading DLL: ") + QString::fromLocal8Bit(why ? why : fileName_));
            }
        }
        handle = handle_;
    }
    dlerror();
    void* fn = dlsym(handle, name);
    if (!fn)
        raise(errDllEntryPoint, source,
              QStringLiteral("Can't find DLL entry point %1 in %2").arg(QLatin1String(name), QLatin1String(fileName_)));
    return fn;
}

}  // namespace rt
