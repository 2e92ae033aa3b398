#include "platform/runtime/CurlLibrary.h"

#include "platform/runtime/LazyLibrary.h"
#include "platform/runtime/RuntimeError.h"

namespace rt {

namespace {

// The library's run-time name: the ABI that the headers we compile against describe.
const char* const kCurlLibraryName = "libcurl.so.4";

template <typename Fn>
void resolve(const LazyLibrary& library, const char* name, Fn& target)
{
    target = reinterpret_cast<Fn>(library.function(name));
}

}  // namespace

const CurlLibrary& CurlLibrary::Get()
{
    static const CurlLibrary library;
    return library;
}

CurlLibrary::CurlLibrary()
{
    static const LazyLibrary library(kCurlLibraryName);
    CURL* (*easyInit)() = nullptr;
    try {
        resolve(library, "curl_easy_cleanup", easyCleanup_);
        resolve(library, "curl_easy_setopt", easySetopt_);
        resolve(library, "curl_easy_perform", easyPerform_);
        resolve(library, "curl_easy_getinfo", easyGetinfo_);
        resolve(library, "curl_easy_strerror", easyStrerror_);
        resolve(library, "curl_easy_escape", easyEscape_);
        resolve(library, "curl_free", free_);
        resolve(library, "curl_url", url_);
        resolve(library, "curl_url_cleanup", urlCleanup_);
        resolve(library, "curl_url_set", urlSet_);
        resolve(library, "curl_url_get", urlGet_);
        resolve(library, "curl_slist_append", slistAppend_);
        resolve(library, "curl_slist_free_all", slistFreeAll_);
        resolve(library, "curl_easy_init", easyInit);
        // The library's global set-up once, here, before any transfer and while no other thread uses it.
        CURLcode (*globalInit)(long) = nullptr;
        resolve(library, "curl_global_init", globalInit);
        globalInit(CURL_GLOBAL_DEFAULT);
    } catch (const RuntimeError& e) {
        // Not there, or older than the library built against: no handle is ever made, so no
        // transfer starts, and each reports this text.
        loadError_ = QStringLiteral("libcurl could not be loaded: ") + e.description();
        notLoadedText_ = loadError_.toUtf8();
        return;
    }
    easyInit_ = easyInit;
}

const char* CurlLibrary::easy_strerror(CURLcode code) const
{
    return easyStrerror_ ? easyStrerror_(code) : notLoadedText_.constData();
}

}  // namespace rt
