// The launcher's log file when TEMP and TMP are unset: the user's state folder, created owner-only,
// never the program folder.
#include "shell/launcher/modMain.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Permission bits of the path itself: lstat does not follow a link, so a link's own mode is
// reported and not its target's. A path that cannot be read gives mode_t(-1), which no value
// masked with 07777 can equal, so a missing file fails the comparison.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

}  // namespace

TEST(LauncherLogFolder, TempAndTmpFirstThenTheStateFolderNeverTheProgramFolder)
{
    // Blanks and "**BLANK**" count as unset, and a trailing slash is not doubled: TMP "/x/" gives
    // "/x/TBKLog.txt".
    struct Case {
        const char* name;
        QHash<QString, QString> env;
        QString expected;
    } cases[] = {
        {"TEMP first", {{"TEMP", "/t"}, {"TMP", "/x"}, {"XDG_STATE_HOME", "/s"}}, "/t/TBKLog.txt"},
        {"then TMP", {{"TMP", "/x/"}, {"XDG_STATE_HOME", "/s"}}, "/x/TBKLog.txt"},
        {"then XDG_STATE_HOME", {{"XDG_STATE_HOME", "/s"}, {"HOME", "/home/u"}}, "/s/TBK/TBKLog.txt"},
        {"blank TEMP and TMP", {{"TEMP", "  "}, {"TMP", "**BLANK**"}, {"XDG_STATE_HOME", "/s/"}}, "/s/TBK/TBKLog.txt"},
        {"then HOME", {{"HOME", "/home/u/"}}, "/home/u/.local/state/TBK/TBKLog.txt"},
        {"a relative XDG_STATE_HOME is ignored", {{"XDG_STATE_HOME", "state"}, {"HOME", "/home/u"}},
         "/home/u/.local/state/TBK/TBKLog.txt"},
    };
    for (const auto& c : cases) {
        // A name missing from the hash gives a null string, which stands for an unset variable.
        const auto env = [&](const QString& n) { return c.env.value(n); };
        const QString path = modMain::LogFilePath(env, "/opt/tbk");
        EXPECT_EQ(path, c.expected) << c.name;
        EXPECT_FALSE(path.startsWith("/opt/tbk/")) << c.name;
    }
}

TEST(LauncherLogFolder, WithoutHomeTheAccountsHomeFolderIsUsed)
{
    // Every variable reads as unset, so the home folder depends on the account running the test;
    // only the path's ending can be compared.
    const QString path = modMain::LogFilePath([](const QString&) { return QString(); }, "/opt/tbk");
    EXPECT_FALSE(path.startsWith("/opt/tbk/"));
    EXPECT_TRUE(path.endsWith("/.local/state/TBK/TBKLog.txt")) << path.toStdString();
}

TEST(LauncherLogFolder, StateFolderAndFileAreCreatedOwnerOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Not created here: both "state" and "TBK" below it must come from PreparePrivateLogFile,
    // which is why both modes are checked.
    const QString state = dir.filePath("state");
    const QString path =
        modMain::LogFilePath([&](const QString& n) { return n == "XDG_STATE_HOME" ? state : QString(); }, "/opt/tbk");
    ASSERT_EQ(path, state + "/TBK/TBKLog.txt");
    ASSERT_TRUE(modMain::PreparePrivateLogFile(path));
    EXPECT_EQ(modeOf(state), mode_t(0700));
    EXPECT_EQ(modeOf(state + "/TBK"), mode_t(0700));
    EXPECT_EQ(modeOf(path), mode_t(0600));

    // An existing log is kept, not emptied.
    {
        // The inner scope closes the file, so the line is on disk before the second call.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("line\n");
    }
    ASSERT_TRUE(modMain::PreparePrivateLogFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "line\n");
}

TEST(LauncherLogFolder, ALinkInPlaceOfTheLogIsNotFollowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("state/TBK");
    // The target is never created, so the link dangles: an open that followed it and created the
    // file would make elsewhere.txt appear.
    const QString target = dir.filePath("elsewhere.txt");
    ASSERT_TRUE(QFile::link(target, dir.filePath("state/TBK/TBKLog.txt")));
    EXPECT_FALSE(modMain::PreparePrivateLogFile(dir.filePath("state/TBK/TBKLog.txt")));
    EXPECT_FALSE(QFile::exists(target));
}
