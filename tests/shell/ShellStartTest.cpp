// The launcher's log file and command string, and the shell's program-file updates.
#include "shell/desktop/MainMain.h"
#include "support/UpdateFolderFiles.h"
#include "shell/launcher/frmSplash.h"
#include "shell/launcher/modMain.h"
#include "platform/runtime/Product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Launcher, LogFileFallsBackFromTempToTmpToOwnFolder)
{
    struct Case {
        QHash<QString, QString> env;
        QString expected;
    } cases[] = {
        {{{"TEMP", "/tmp/t/"}, {"TMP", "/x"}}, "/tmp/t/TBKLog.txt"},
        {{{"TEMP", "/tmp/t"}}, "/tmp/t/TBKLog.txt"},
        {{{"TEMP", "   "}, {"TMP", "/var/tmp"}}, "/var/tmp/TBKLog.txt"},
        // Without TEMP and TMP the log goes to the user's state folder, never the launcher's folder.
        {{{"TEMP", "**blank**"}, {"HOME", "/home/u"}}, "/home/u/.local/state/TBK/TBKLog.txt"},
        {{{"HOME", "/home/u"}}, "/home/u/.local/state/TBK/TBKLog.txt"},
    };
    for (const auto& c : cases) {
        auto env = [&](const QString& n) { return c.env.value(n); };
        EXPECT_EQ(modMain::LogFilePath(env, "/opt/tbk"), c.expected);
    }
}

TEST(Launcher, AboutSwitchAndCommandString)
{
    EXPECT_TRUE(modMain::IsAboutOnly({"/ABOUT"}));
    EXPECT_TRUE(modMain::IsAboutOnly({"x", "--/about"}));
    EXPECT_FALSE(modMain::IsAboutOnly({}));
    const QString cmd = modMain::ShellCommandString("/opt/tbk");
    EXPECT_EQ(cmd, "\"Tallybook\" TBK Path=\"/opt/tbk\"");
    // The password never travels on the command line.
    EXPECT_FALSE(cmd.contains("pwd", Qt::CaseInsensitive));
    EXPECT_EQ(MainMain::CommandStringOf({cmd}, "MavTX"), cmd + " pwd=\"MavTX\"");
    EXPECT_EQ(MainMain::CommandStringOf({cmd + " PWD=x"}, "MavTX"), cmd + " PWD=x");
}

// The product has one name, the one its title bar shows, and one licence statement: the about box
// says both, with the full name of the licence's file beside the program, and the README's first line
// names the program as its title bar does.
TEST(Launcher, TheAboutBoxAndTheReadmeNameTheProductAsItsTitleBarDoes)
{
    const QString name = rt::Product::DefaultTitle();
    EXPECT_EQ(modMain::kTitle, name);
    frmSplash about;
    EXPECT_EQ(about.lblTitle->text(), name);
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/LICENSE");
    EXPECT_EQ(about.lblCopyright->text(), "Copyright (C) the " + name + " developers. Free software under the GNU General Public "
                                          "License, version 3 or later; see the file " + file + ".");
    EXPECT_EQ(rt::Product::Licence(), "Free software under the GNU General Public License, version 3 or later; see the file "
                                      "LICENSE in the program's folder.");
    QFile readme(QStringLiteral(CB_TESTS_DIR "/../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(readme.readLine()).trimmed(), "# " + name);
    about.grab().save(QStringLiteral("/tmp/menus-about.png"));
}

// The licence's text is the repository's LICENSE, the GNU GPL version 3, and the build puts the same
// file beside the program; the README names the licence in a section of its own.
TEST(Launcher, TheLicenceIsInTheRepositoryBesideTheProgramAndInTheReadme)
{
    QFile source(QStringLiteral(CB_TESTS_DIR "/../LICENSE"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    EXPECT_TRUE(text.contains("GNU GENERAL PUBLIC LICENSE\n                       Version 3, 29 June 2007"));
    EXPECT_TRUE(text.contains("END OF TERMS AND CONDITIONS"));
    QFile beside(QCoreApplication::applicationDirPath() + QStringLiteral("/LICENSE"));
    ASSERT_TRUE(beside.open(QIODevice::ReadOnly)) << "build the target shipped_databases";
    EXPECT_EQ(beside.readAll(), text);
    QFile readme(QStringLiteral(CB_TESTS_DIR "/../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString words = QString::fromUtf8(readme.readAll());
    const qsizetype section = words.indexOf(QStringLiteral("\n## Licence\n"));
    ASSERT_GE(section, 0);
    const QString body = words.mid(section, words.indexOf(QStringLiteral("\n## "), section + 5) - section);
    EXPECT_TRUE(body.contains(QStringLiteral("GNU General Public License, version 3 or later"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("`LICENSE`"))) << body.toStdString();
}

TEST(Shell, UpdatesReplaceProgramFilesAfterOneWait)
{
    QTemporaryDir dir;
    const QString app = dir.path();
    QDir(app).mkdir("Update");
    updatefiles::writeFile(app + "/libOrvo2.so", "old");
    updatefiles::writeFile(app + "/Update/libOrvo2.so", "new");
    updatefiles::writeFile(app + "/Update/Orvo", "new shell");
    updatefiles::writeFile(app + "/Update/evil.sh", "rm -rf");
    updatefiles::writeFile(app + "/Update/Update.manifest", updatefiles::manifestLine("new", "libOrvo2.so") + updatefiles::manifestLine("new shell", "Orvo")
                                                   + updatefiles::manifestLine("rm -rf", "evil.sh"));
    int waits = 0;
    const QStringList moved = MainMain::ApplyUpdates(app, [&] { ++waits; });
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(moved.size(), 2);
    EXPECT_EQ(updatefiles::readFile(app + "/libOrvo2.so"), "new");
    EXPECT_EQ(updatefiles::readFile(app + "/Orvo"), "new shell");
    // A file that is not one of the program's own is not installed, even when listed, and not kept.
    EXPECT_FALSE(QFile::exists(app + "/evil.sh"));
    EXPECT_FALSE(QFile::exists(app + "/Update/evil.sh"));
    EXPECT_TRUE(QDir(app + "/Update").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Shell, NoUpdateFolderMeansNoWait)
{
    QTemporaryDir dir;
    int waits = 0;
    EXPECT_TRUE(MainMain::ApplyUpdates(dir.path(), [&] { ++waits; }).isEmpty());
    EXPECT_EQ(waits, 0);
}

TEST(Shell, ProgramFileNames)
{
    EXPECT_TRUE(MainMain::IsProgramFileName("libZant_Lib.so"));
    EXPECT_TRUE(MainMain::IsProgramFileName("Profile.mdb"));
    EXPECT_FALSE(MainMain::IsProgramFileName("../Orvo"));
    EXPECT_FALSE(MainMain::IsProgramFileName(".bashrc"));
    EXPECT_FALSE(MainMain::IsProgramFileName("run.sh"));
    EXPECT_FALSE(MainMain::IsProgramFileName(""));
}
