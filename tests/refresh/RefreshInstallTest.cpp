// The framework library installs the refresh queue when it registers, and the details view's request
// side finds that same queue.
#include "framework/core/modRefreshData.h"
#include "platform/runtime/Components.h"
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(RefreshInstall, TheFrameworkRegistrationInstallsTheQueueForBothSides)
{
    KGUI_IRefreshQueue::Install(nullptr);
    void* library = dlopen("libOrvo2.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    using Entry = void (*)(rt::ComponentRegistry&);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "RtRegisterComponents"));
    ASSERT_NE(entry, nullptr);
    rt::ComponentRegistry registry;
    entry(registry);
    dlclose(library);

    const auto queue = std::dynamic_pointer_cast<modRefreshData>(KGUI_IRefreshQueue::Current());
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<modRefreshData>(KGUI_IRefreshRequests::Current()), queue);

    // A queue already installed (a test's fake) is left in place by a later registration.
    const auto own = modRefreshData::create();
    KGUI_IRefreshQueue::Install(own);
    rt::ComponentRegistry again;
    library = dlopen("libOrvo2.so", RTLD_NOW | RTLD_NOLOAD);
    reinterpret_cast<Entry>(dlsym(library, "RtRegisterComponents"))(again);
    dlclose(library);
    EXPECT_EQ(KGUI_IRefreshQueue::Current(), own);
    KGUI_IRefreshQueue::Install(nullptr);
}
