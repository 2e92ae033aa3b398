// The shell's registration of its folder's libraries: begun beside the start, or after a waiting update.
#include "platform/runtime/Components.h"
#include "shell/desktop/LibraryRegistration.h"
#include "support/UpdateFolderFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Shell, LibrariesRegisterBesideTheStartUnlessAnUpdateWaits)
{
    auto& registry = rt::ComponentRegistry::instance();
    int waits = 0;
    const auto wait = [&] { ++waits; };

    // No update: the registration runs on its own thread and complete() only waits for it.
    QTemporaryDir plain;
    ASSERT_TRUE(QFile::copy(RT_TEST_COMPONENT_DIR "/libRtTestGood.so", plain.path() + "/libRtTestGood.so"));
    {
        LibraryRegistration libraries;
        libraries.begin(plain.path());
        EXPECT_EQ(libraries.begunFor(), plain.path());
        libraries.complete(plain.path(), wait);
        EXPECT_TRUE(libraries.begunFor().isEmpty());
    }
    EXPECT_TRUE(registry.isRegistered("RtTestGood.Widget"));
    EXPECT_EQ(waits, 0);

    // An update waits with the library: nothing begins early; complete() moves the update into place
    // first and then registers what it brought.
    QTemporaryDir updated;
    const QString app = updated.path();
    ASSERT_TRUE(QDir(app).mkdir("Update"));
    const QByteArray body = updatefiles::readFile(RT_TEST_COMPONENT_DIR "/libRtTestTail.so");
    ASSERT_FALSE(body.isEmpty());
    updatefiles::writeFile(app + "/Update/libRtTestTail.so", body);
    updatefiles::writeFile(app + "/Update/Update.manifest", updatefiles::manifestLine(body, "libRtTestTail.so"));
    {
        LibraryRegistration libraries;
        libraries.begin(app);
        EXPECT_TRUE(libraries.begunFor().isEmpty());
        EXPECT_FALSE(registry.isRegistered("RtTestTail.Widget"));
        libraries.complete(app, wait);
    }
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(updatefiles::readFile(app + "/libRtTestTail.so"), body);
    EXPECT_TRUE(registry.isRegistered("RtTestTail.Widget"));

    // The Update folder stays, empty, after the update: later starts register beside the start again.
    ASSERT_TRUE(QDir(app + "/Update").exists());
    {
        LibraryRegistration libraries;
        libraries.begin(app);
        EXPECT_EQ(libraries.begunFor(), app);
        libraries.complete(app, wait);
    }
    EXPECT_EQ(waits, 1);

    // Begun for another folder than the one the start completes: that folder is registered as well.
    QTemporaryDir other;
    ASSERT_TRUE(QFile::copy(RT_TEST_COMPONENT_DIR "/libRtTestTail.so", other.path() + "/libRtTestOther.so"));
    registry.unregisterLibrary("RtTestGood");
    registry.unregisterLibrary("RtTestTail");
    {
        LibraryRegistration libraries;
        libraries.begin(plain.path());
        libraries.complete(other.path(), wait);
    }
    EXPECT_TRUE(registry.isRegistered("RtTestGood.Widget"));
    EXPECT_TRUE(registry.isRegistered("RtTestTail.Widget"));
    registry.unregisterLibrary("RtTestGood");
    registry.unregisterLibrary("RtTestTail");
}
