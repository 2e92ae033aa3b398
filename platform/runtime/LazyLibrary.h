#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>

namespace rt {

// A system library opened the first time one of its functions is called rather than with the
// program. Libraries that bring many others with them (GMime with GIO and GPGME, libzip and
// libxlsxwriter with libcrypto) then cost nothing at start for the sessions that never read a mail
// store or a workbook. The file name is fixed in the code: nothing from data or settings reaches
// dlopen. Once opened, the library stays loaded for the rest of the run, as a linked one would.
class LazyLibrary {
public:
    explicit LazyLibrary(const char* fileName) : fileName_(fileName) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The address of the library's function, opening the library first if need be. Raises 48
    // "Error in loading DLL" when the library cannot be opened (tried again on the next call) and
    // 453 "Can't find DLL entry point" when it lacks the function.
    void* function(const char* name) const;

    // The canonical path of the loaded file (the program or a library) that holds the code or data at
    // address; empty when none does.
    static QString fileOf(const void* address);
    // The name the loader knows that file by (the path it was opened by, not resolved); empty when
    // no loaded file holds address.
    static QByteArray loadedNameOf(const void* address);

private:
    const char* fileName_;
    mutable std::mutex mutex_;
    mutable void* handle_ = nullptr;
};

}  // namespace rt

// A call through a lazily opened library, typed as the library's own declaration of the function:
// RT_LAZY_FUNCTION(library, zip_open)(path, flags, &error). The address is looked up once per
// function and kept. `library` is an expression naming a LazyLibrary that lives for the whole run.
#define RT_LAZY_FUNCTION(library, name)                                                                       \
    ([]() {                                                                                                   \
        static const auto fn = reinterpret_cast<decltype(&::name)>((library).function(#name));               \
        return fn;                                                                                            \
    }())

// Defines `accessor()`, giving the one LazyLibrary of fileName for the whole run (shared by every
// library that uses the accessor's header).
#define RT_LAZY_LIBRARY(accessor, fileName)                                                                   \
    inline const ::rt::LazyLibrary& accessor()                                                                \
    {                                                                                                         \
        static const ::rt::LazyLibrary library(fileName);                                                     \
        return library;                                                                                       \
    }
