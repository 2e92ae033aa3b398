// The component registry: creation by identifier, Initialise by name, loading a folder's libraries.
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

using namespace rt;

namespace {

class Job : public Object {
public:
    Variant parameters;
    QString className() const override { return "Job"; }
    const MemberTable* memberTable() const override
    {
        static const MemberTable t = [] {
            MemberTable m;
            m.method<Job>("initialise", [](Job& j, Args& a) {
                j.parameters = a.value(0);
                return Variant();
            });
            return m;
        }();
        return &t;
    }
};

class Plain : public Object {};

int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(ComponentsTest, RegistryAndCreateObject)
{
    auto& registry = ComponentRegistry::instance();
    registry.registerClass("RtTest.Job", [] { return std::make_shared<Job>(); });
    registry.registerClass("RtTest.Plain", [] { return std::make_shared<Plain>(); });
    registry.registerClass("Other.Job", [] { return std::make_shared<Job>(); });

    EXPECT_TRUE(registry.isRegistered("rttest.JOB"));
    EXPECT_TRUE(registry.progIds().contains("RtTest.Job"));
    EXPECT_EQ(registry.create("RTTEST.job")->className(), "Job");

    auto job = std::dynamic_pointer_cast<Job>(CreateObject("rttest.job", "Customer=5"));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->parameters, Variant("Customer=5"));
    job = std::dynamic_pointer_cast<Job>(CreateObject("RtTest.Job"));
    EXPECT_TRUE(job->parameters.isEmpty());  // no parameters: Initialise is not called
    EXPECT_NO_THROW(CreateObject("RtTest.Plain", ""));

    EXPECT_EQ(errorOf([] { CreateObject("RtTest.Missing"); }), errCannotCreate);
    EXPECT_EQ(errorOf([] { CreateObject("RtTest.Plain", 1); }), errNoSuchMember);

    registry.unregisterLibrary("rttest");
    EXPECT_FALSE(registry.isRegistered("RtTest.Job"));
    EXPECT_TRUE(registry.isRegistered("Other.Job"));
    registry.unregisterLibrary("Other");
}

TEST(ComponentsTest, LoadsTheLibrariesOfAFolder)
{
    auto& registry = ComponentRegistry::instance();
    const QStringList loaded = registry.loadLibrariesOf(RT_TEST_COMPONENT_DIR, 200);
    // The library without an entry is skipped; the slow one is given up on without blocking, and the
    // library after it is still registered (its entry cannot wait behind the slow one).
    EXPECT_EQ(loaded, QStringList({"RtTestGood", "RtTestTail"}));
    EXPECT_EQ(registry.create("rttestgood.widget")->className(), "Widget");
    EXPECT_EQ(registry.create("rttesttail.widget")->className(), "Widget");
    EXPECT_FALSE(registry.isRegistered("RtTestSlow.Widget"));
    // The slow entry still finishes on its own thread later.
    for (int i = 0; i < 100 && !registry.isRegistered("RtTestSlow.Widget"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(registry.isRegistered("RtTestSlow.Widget"));
    EXPECT_TRUE(registry.loadLibrariesOf(RT_TEST_COMPONENT_DIR "/missing").isEmpty());
    registry.unregisterLibrary("RtTestGood");
    registry.unregisterLibrary("RtTestSlow");
    registry.unregisterLibrary("RtTestTail");
}

TEST(ComponentsTest, LibrariesReachedThroughLinksAreLoaded)
{
    // The folder named through a link to it, holding a copy of one library and a link to another.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    ASSERT_TRUE(QFile::link(dir.path() + "/real", dir.path() + "/alias"));
    ASSERT_TRUE(QFile::copy(RT_TEST_COMPONENT_DIR "/libRtTestTail.so", dir.path() + "/real/libRtTestCopied.so"));
    ASSERT_TRUE(QFile::link(RT_TEST_COMPONENT_DIR "/libRtTestGood.so", dir.path() + "/real/libRtTestLinked.so"));
    auto& registry = ComponentRegistry::instance();
    EXPECT_EQ(registry.loadLibrariesOf(dir.path() + "/alias", 2000), QStringList({"RtTestCopied", "RtTestLinked"}));
    EXPECT_TRUE(registry.isRegistered("RtTestTail.Widget"));
    EXPECT_TRUE(registry.isRegistered("RtTestGood.Widget"));
    registry.unregisterLibrary("RtTestGood");
    registry.unregisterLibrary("RtTestTail");
}
