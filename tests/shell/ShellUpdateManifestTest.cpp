// The shell installs a program file from the Update folder only when it matches its manifest entry in
// size and SHA-256; partial, stray, altered and unlisted files are deleted and logged, never installed.
#include "common/Proc.h"
#include "shell/desktop/MainMain.h"
#include "support/UpdateFolderFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// Each test gets a program folder of its own with an installed library reading "old" and an empty
// Update folder. The log path is set through static calls on Proc, so the former one is kept and
// put back for the tests that run afterwards.
class ShellUpdateManifest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app = dir.path();
        QDir(app).mkdir("Update");
        updatefiles::writeFile(app + "/libZant_Lib.so", "old");
        savedLog = Proc::logPath();
        Proc::setLogPath(dir.filePath("log.txt"));
    }
    void TearDown() override { Proc::setLogPath(savedLog); }
    QString log() const { return QString::fromUtf8(updatefiles::readFile(dir.filePath("log.txt"))); }

    QTemporaryDir dir;
    QString app;
    QString savedLog;
};

}  // namespace

TEST_F(ShellUpdateManifest, OnlyFilesMatchingTheirEntryAreInstalled)
{
    // Each refused case fails for one reason. "new lib" has 7 bytes where the entry says 11; "NEW
    // LIBRARY" has the same 11 bytes, so only the hash tells it apart; "zz" is no SHA-256, so its
    // line yields no entry and the file counts as unlisted.
    struct Case {
        const char* name;
        QByteArray onDisk;    // the Update file's content
        QByteArray manifest;  // the manifest (absent when empty)
        bool installed;
        const char* logged;   // part of the log line of a refused file
    } cases[] = {
        {"matches", "new library", updatefiles::manifestLine("new library", "libZant_Lib.so"), true, nullptr},
        {"truncated by a kill", "new lib", updatefiles::manifestLine("new library", "libZant_Lib.so"), false, "does not match"},
        {"same size, other bytes", "NEW LIBRARY", updatefiles::manifestLine("new library", "libZant_Lib.so"), false, "does not match"},
        {"no manifest", "new library", "", false, "is not in the update's manifest"},
        {"not listed", "new library", updatefiles::manifestLine("other", "libOrvo2.so"), false, "is not in the update's manifest"},
        {"malformed line", "new library", "zz 11 libZant_Lib.so\n", false, "is not in the update's manifest"},
        {"listed with its name in another case", "new library", updatefiles::manifestLine("new library", "LIBZANT_LIB.SO"), false,
         "is not in the update's manifest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case installs its library, so the old one is written again before each run.
        // The Update file and manifest are also written anew, since every run must leave that
        // folder empty.
        updatefiles::writeFile(app + "/libZant_Lib.so", "old");
        updatefiles::writeFile(app + "/Update/libZant_Lib.so", c.onDisk);
        // An empty manifest means that no manifest file exists, not that an empty one does.
        if (!c.manifest.isEmpty())
            updatefiles::writeFile(app + "/Update/Update.manifest", c.manifest);
        int waits = 0;
        const QStringList moved = MainMain::ApplyUpdates(app, [&] { ++waits; });
        EXPECT_EQ(updatefiles::readFile(app + "/libZant_Lib.so"), c.installed ? c.onDisk : QByteArray("old"));
        EXPECT_EQ(moved.size(), c.installed ? 1 : 0);
        EXPECT_EQ(waits, c.installed ? 1 : 0) << "no wait when nothing is installed";
        EXPECT_TRUE(QDir(app + "/Update").entryList(QDir::Files | QDir::Hidden).isEmpty()) << "nothing is left behind";
        if (c.logged) {
            EXPECT_TRUE(log().contains(QStringLiteral("Update file libZant_Lib.so ") + c.logged)) << log().toStdString();
        }
    }
}

TEST_F(ShellUpdateManifest, PartialFilesAndLinksAreDeletedAndTheRestInstalled)
{
    updatefiles::writeFile(app + "/Update/Orvo", "new shell");
    // Leftovers of an interrupted copy: the leading dot hides them, so the check for an empty
    // folder below has to list hidden files too.
    updatefiles::writeFile(app + "/Update/.libZant_Lib.so.part", "half");
    updatefiles::writeFile(app + "/Update/.Update.manifest.part", "half a manifest");
    updatefiles::writeFile(dir.filePath("outside.so"), "outside");
    // The manifest entry for this name matches the content of the link's target, so size and hash
    // would pass; the file is refused because it is a link.
    ASSERT_TRUE(QFile::link(dir.filePath("outside.so"), app + "/Update/libOrvo2.so"));
    updatefiles::writeFile(app + "/Update/Update.manifest", updatefiles::manifestLine("new shell", "Orvo") + updatefiles::manifestLine("outside", "libOrvo2.so"));

    // No wait is passed although Orvo is installed, so ApplyUpdates must also work with an empty
    // callback.
    EXPECT_EQ(MainMain::ApplyUpdates(app, {}), QStringList{"Orvo"});
    EXPECT_EQ(updatefiles::readFile(app + "/Orvo"), "new shell");
    EXPECT_FALSE(QFile::exists(app + "/libOrvo2.so"));
    EXPECT_EQ(updatefiles::readFile(app + "/libZant_Lib.so"), "old");
    // QDir::System adds links whose target is gone, so a dangling link left in the folder would
    // show up as well.
    EXPECT_TRUE(QDir(app + "/Update").entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    EXPECT_EQ(updatefiles::readFile(dir.filePath("outside.so")), "outside") << "the link's target is not touched";
    EXPECT_TRUE(log().contains("Update file .libZant_Lib.so.part is not a program file: deleted"));
    EXPECT_TRUE(log().contains("Update file libOrvo2.so is not a program file: deleted"));
}

TEST(ShellManifest, ReadsLinesAndSkipsMalformedOnes)
{
    // Six lines, of which the first and last count. Those between lack fields, have a negative
    // size, lack a name, or have a hash of 63 digits instead of 64. The first name holds a space,
    // so a name runs to the end of its line.
    const QByteArray text = updatefiles::manifestLine("abc", "lib A.so") + "nonsense\n" + QByteArray(64, 'f') + " -1 x\n"
                            + QByteArray(64, 'f') + " 12\n" + QByteArray(63, 'f') + " 1 short.so\n"
                            + updatefiles::manifestLine("", "empty.db");
    const auto entries = MainMain::ReadManifest(text);
    EXPECT_EQ(entries.size(), 2);
    ASSERT_TRUE(entries.contains("lib A.so"));
    EXPECT_EQ(entries["lib A.so"].size, 3);
    // The entry keeps the hash as 32 raw bytes, not as the 64 hex digits of the manifest's text.
    EXPECT_EQ(entries["lib A.so"].sha256, QCryptographicHash::hash("abc", QCryptographicHash::Sha256));
    ASSERT_TRUE(entries.contains("empty.db"));
    // Size 0 is valid: an empty file can be listed, and only sizes below zero are malformed.
    EXPECT_EQ(entries["empty.db"].size, 0);
}
