// The start's warm-up opens the program folder's libraries ahead of the main thread, except when
// program files wait in the Update folder: those replace libraries before they may be loaded.
#include "shell/desktop/StartWarmUp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(ShellStartWarmUp, OpensTheProgramLibrariesUnlessUpdatesWait)
{
    for (const bool updateWaits : {false, true}) {
        SCOPED_TRACE(updateWaits ? "an update waits" : "no update");
        QTemporaryDir dir;
        const QString library = dir.filePath("libRtTestNoEntry.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(RT_TEST_COMPONENT_DIR "/libRtTestNoEntry.so"), library));
        if (updateWaits)
            ASSERT_TRUE(QDir(dir.path()).mkdir("Update"));
        {
            StartWarmUp warmUp(dir.path());
        }
        const bool open = dlopen(QFile::encodeName(library).constData(), RTLD_LAZY | RTLD_NOLOAD) != nullptr;
        EXPECT_EQ(open, !updateWaits);
    }
}
