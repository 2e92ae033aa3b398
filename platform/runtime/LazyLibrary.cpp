#include "platform/runtime/LazyLibrary.h"

#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <link.h>

namespace rt {

QByteArray LazyLibrary::loadedNameOf(const void* address)
{
    if (!address)
        return QByteArray();
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
    // The loader's index of the loaded objects answers without the loader's lock (which a library
    // being opened on another thread holds) and without reading the object's symbol table.
    dl_find_object found{};
    if (_dl_find_object(const_cast<void*>(address), &found) == 0 && found.dlfo_link_map &&
        found.dlfo_link_map->l_name && *found.dlfo_link_map->l_name)
        return QByteArray(found.dlfo_link_map->l_name);
#endif
    // The program itself has no name in the index; older loaders lack it.
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return QByteArray();
    return QByteArray(info.dli_fname);
}

QString LazyLibrary::fileOf(const void* address)
{
    const QByteArray name = loadedNameOf(address);
    return name.isEmpty() ? QString() : QFileInfo(QFile::decodeName(name)).canonicalFilePath();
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
