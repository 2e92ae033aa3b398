// A library opened on the first call of one of its functions: not before, once, and with the
// numbered errors when the library or the function is missing.
#include "platform/runtime/LazyLibrary.h"
#include "platform/runtime/RuntimeError.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <memory>

// libbz2's version function, declared here: the test neither includes nor links the library (libzip
// brings it, so it is installed), which keeps it out of the process until the call opens it.
extern "C" const char* BZ2_bzlibVersion(void);

namespace {

const char* const kLibrary = "libbz2.so.1.0";

bool mapped(const char* fileNamePart)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(fileNamePart);
}

const rt::LazyLibrary& bz2()
{
    static const rt::LazyLibrary library(kLibrary);
    return library;
}

}  // namespace

TEST(LazyLibraryTest, TheLibraryOpensAtTheFirstCallOfOneOfItsFunctions)
{
    ASSERT_FALSE(mapped("libbz2.so")) << "something else loaded the library already";
    const char* version = RT_LAZY_FUNCTION(bz2(), BZ2_bzlibVersion)();
    ASSERT_NE(version, nullptr);
    EXPECT_NE(version[0], '\0');
    EXPECT_TRUE(mapped("libbz2.so"));
    // The address is kept: the second call goes straight to the function.
    EXPECT_STREQ(RT_LAZY_FUNCTION(bz2(), BZ2_bzlibVersion)(), version);
}

TEST(LazyLibraryTest, AMissingLibraryOrFunctionIsANumberedError)
{
    const rt::LazyLibrary missing("libcb-no-such-library.so.9");
    try {
        missing.function("anything");
        FAIL() << "a missing library opened";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errDllLoad);
        EXPECT_TRUE(e.description().contains(QLatin1String("libcb-no-such-library.so.9"))) << e.description().toStdString();
    }
    // Tried again on the next call, not remembered as failed.
    EXPECT_THROW(missing.function("anything"), rt::RuntimeError);

    try {
        bz2().function("BZ2_no_such_function");
        FAIL() << "a missing function was found";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errDllEntryPoint);
        EXPECT_TRUE(e.description().contains(QLatin1String("BZ2_no_such_function")));
    }
}

// The file that holds an address: a library by the name the loader knows it by (as dladdr gives it)
// and by its canonical path, the program by its own path, and nothing for memory no file holds.
TEST(LazyLibraryTest, TheFileHoldingAnAddressIsTheOneTheLoaderNames)
{
    const auto inQtCore = reinterpret_cast<const void*>(&qVersion);
    Dl_info info{};
    ASSERT_NE(dladdr(inQtCore, &info), 0);
    EXPECT_EQ(rt::LazyLibrary::loadedNameOf(inQtCore), QByteArray(info.dli_fname));
    EXPECT_EQ(rt::LazyLibrary::fileOf(inQtCore), QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath());
    const QString runtimeFile = rt::LazyLibrary::fileOf(reinterpret_cast<const void*>(&rt::LazyLibrary::fileOf));
    EXPECT_TRUE(runtimeFile.endsWith(QLatin1String("/libruntime.so"))) << runtimeFile.toStdString();

    EXPECT_EQ(rt::LazyLibrary::fileOf(reinterpret_cast<const void*>(&mapped)),
              QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());

    const int onTheStack = 0;
    const auto onTheHeap = std::make_unique<int>(0);
    for (const void* address : {static_cast<const void*>(&onTheStack), static_cast<const void*>(onTheHeap.get()),
                                static_cast<const void*>(nullptr)}) {
        EXPECT_TRUE(rt::LazyLibrary::loadedNameOf(address).isEmpty());
        EXPECT_TRUE(rt::LazyLibrary::fileOf(address).isEmpty());
    }
}
