#include "platform/runtime/CurlLibrary.h"

#include <dlfcn.h>

namespace rt {

namespace {

// The library's run-time name: the ABI that the headers we compile against describe.
const char* const kCurlLibraryName = "libcurl.so.4";

template <typename Fn>
bool resolve(void* handle, const char* name, Fn& target)
{
    target = reinterpret_cast<Fn>(dlsym(handle, name));
    return target != nullptr;
}

}  // namespace

const CurlLibrary& CurlLibrary::Get()
{
    static const CurlLibrary library;
    return library;
}

CurlLibrary::CurlLibrary()
{
    // A fixed system library name: nothing from data or settings reaches dlopen. Kept loaded for the
    // rest of the run, as a linked library would be.
    void* handle = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        loadError_ = QStringLiteral("libcurl could not be loaded: ") + QString::fromLocal8Bit(why ? why : kCurlLibraryName);
        notLoadedText_ = loadError_.toUtf8();
        return;
    }
    CURL* (*easyInit)() = nullptr;
    const bool all = resolve(handle, "curl_easy_cleanup", easyCleanup_) && resolve(handle, "curl_easy_setopt", easySetopt_) &&
                     resolve(handle, "curl_easy_perform", easyPerform_) && resolve(handle, "curl_easy_getinfo", easyGetinfo_) &&
                     resolve(handle, "curl_easy_strerror", easyStrerror_) && resolve(handle, "curl_easy_escape", easyEscape_) &&
                     resolve(handle, "curl_free", free_) && resolve(handle, "curl_url", url_) &&
                     resolve(handle, "curl_url_cleanup", urlCleanup_) && resolve(handle, "curl_url_set", urlSet_) &&
                     resolve(handle, "curl_url_get", urlGet_) && resolve(handle, "curl_slist_append", slistAppend_) &&
                     resolve(handle, "curl_slist_free_all", slistFreeAll_) && resolve(handle, "curl_easy_init", easyInit);
    if (!all) {
        // An older library than the one built against: no handle is ever made, so no transfer starts.
        loadError_ = QStringLiteral("libcurl could not be loaded: ") + QString::fromLatin1(kCurlLibraryName) +
                     QStringLiteral(" lacks functions this program calls");
        notLoadedText_ = loadError_.toUtf8();
        return;
    }
    // The library's global set-up once, here, before any transfer and while no other thread uses it.
    if (auto globalInit = reinterpret_cast<CURLcode (*)(long)>(dlsym(handle, "curl_global_init")))
        globalInit(CURL_GLOBAL_DEFAULT);
    easyInit_ = easyInit;
}

const char* CurlLibrary::easy_strerror(CURLcode code) const
{
    return easyStrerror_ ? easyStrerror_(code) : notLoadedText_.constData();
}

}  // namespace rt
