// The framework library's registration: it names the job list among its classes and installs the
// ftp transfer of job input files, leaving a transfer already installed (a test's) in place.
#include "framework/core/KGUI_IFileTransfer.h"
#include "framework/core/modFTP.h"
#include "platform/runtime/Components.h"
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class OwnTransfer : public KGUI_IFileTransfer {
public:
    void FtpUpload(const QString&, const QString&, const QString&) override {}
};

void registerFrameworkInto(rt::ComponentRegistry& registry)
{
    void* library = dlopen("libOrvo2.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    using Entry = void (*)(rt::ComponentRegistry&);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "RtRegisterComponents"));
    ASSERT_NE(entry, nullptr);
    entry(registry);
    dlclose(library);
}

TEST(JobsRegistration, TheJobListIsRegisteredAndTheFtpTransferInstalled)
{
    KGUI_IFileTransfer::Install(nullptr);
    rt::ComponentRegistry registry;
    registerFrameworkInto(registry);
    EXPECT_TRUE(registry.isRegistered("Orvo2.frmJobs"));
    EXPECT_NE(std::dynamic_pointer_cast<modFTP>(KGUI_IFileTransfer::Current()), nullptr);

    const auto own = std::make_shared<OwnTransfer>();
    KGUI_IFileTransfer::Install(own);
    rt::ComponentRegistry again;
    registerFrameworkInto(again);
    EXPECT_EQ(KGUI_IFileTransfer::Current(), own);
    KGUI_IFileTransfer::Install(nullptr);
}

}  // namespace
