#pragma once

#include <QString>
#include <curl/curl.h>

namespace rt {

// libcurl, loaded the first time a transfer needs it rather than with the program: it brings its TLS,
// directory and compression libraries with it, which would otherwise load and initialise at every
// start for the few users who send e-mail or upload by FTP. The calls mirror libcurl's own; when the
// library cannot be loaded, the handles come back null and every call reports failure, so a transfer
// fails with its usual error instead of the program failing to start.
class CurlLibrary {
public:
    static const CurlLibrary& Get();

    bool loaded() const { return easyInit_ != nullptr; }
    // Why the library could not be loaded (empty once it is).
    const QString& loadError() const { return loadError_; }

    CURL* easy_init() const { return easyInit_ ? easyInit_() : nullptr; }
    void easy_cleanup(CURL* h) const
    {
        if (easyCleanup_ && h)
            easyCleanup_(h);
    }
    template <typename T>
    CURLcode easy_setopt(CURL* h, CURLoption option, T value) const
    {
        return easySetopt_ && h ? easySetopt_(h, option, value) : CURLE_FAILED_INIT;
    }
    CURLcode easy_perform(CURL* h) const { return easyPerform_ && h ? easyPerform_(h) : CURLE_FAILED_INIT; }
    template <typename T>
    CURLcode easy_getinfo(CURL* h, CURLINFO info, T value) const
    {
        return easyGetinfo_ && h ? easyGetinfo_(h, info, value) : CURLE_FAILED_INIT;
    }
    const char* easy_strerror(CURLcode code) const;
    char* easy_escape(CURL* h, const char* text, int length) const
    {
        return easyEscape_ && h ? easyEscape_(h, text, length) : nullptr;
    }
    void free(void* p) const
    {
        if (free_ && p)
            free_(p);
    }
    CURLU* url() const { return url_ ? url_() : nullptr; }
    void url_cleanup(CURLU* u) const
    {
        if (urlCleanup_ && u)
            urlCleanup_(u);
    }
    CURLUcode url_set(CURLU* u, CURLUPart part, const char* content, unsigned int flags) const
    {
        return urlSet_ && u ? urlSet_(u, part, content, flags) : CURLUE_BAD_HANDLE;
    }
    CURLUcode url_get(CURLU* u, CURLUPart part, char** content, unsigned int flags) const
    {
        return urlGet_ && u ? urlGet_(u, part, content, flags) : CURLUE_BAD_HANDLE;
    }
    curl_slist* slist_append(curl_slist* list, const char* text) const
    {
        return slistAppend_ ? slistAppend_(list, text) : nullptr;
    }
    void slist_free_all(curl_slist* list) const
    {
        if (slistFreeAll_ && list)
            slistFreeAll_(list);
    }

private:
    CurlLibrary();

    QString loadError_;
    QByteArray notLoadedText_;
    CURL* (*easyInit_)() = nullptr;
    void (*easyCleanup_)(CURL*) = nullptr;
    CURLcode (*easySetopt_)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform_)(CURL*) = nullptr;
    CURLcode (*easyGetinfo_)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror_)(CURLcode) = nullptr;
    char* (*easyEscape_)(CURL*, const char*, int) = nullptr;
    void (*free_)(void*) = nullptr;
    CURLU* (*url_)() = nullptr;
    void (*urlCleanup_)(CURLU*) = nullptr;
    CURLUcode (*urlSet_)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
    CURLUcode (*urlGet_)(const CURLU*, CURLUPart, char**, unsigned int) = nullptr;
    curl_slist* (*slistAppend_)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll_)(curl_slist*) = nullptr;
};

inline const CurlLibrary& Curl()
{
    return CurlLibrary::Get();
}

}  // namespace rt
