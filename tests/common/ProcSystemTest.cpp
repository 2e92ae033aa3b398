// The utility module's file names, settings, environment, log and desktop opening.
#include "common/Proc.h"
#include "platform/runtime/CopyFault.h"

#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using rt::Variant;

namespace {

std::optional<rt::RuntimeError> errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const rt::RuntimeError& e) {
        return e;
    }
    return std::nullopt;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& content, QFile::Permissions perms = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    if (perms)
        f.setPermissions(perms);
}

// Saves and restores an environment variable around a test.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name)
    {
        if (const char* v = std::getenv(name))
            old_ = QByteArray(v);
    }
    ~EnvGuard()
    {
        if (old_)
            setenv(name_, old_->constData(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// The module state of this test binary's copy, restored afterwards.
class ProcStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Proc::setApplicationName("TestApp");
        Proc::setProgramFolder(dir.path());
        Proc::setLogPath(QString());
        // The user's data folder of the test's own.
        setenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data").constData(), 1);
    }
    void TearDown() override
    {
        Proc::setApplicationName(QString());
        Proc::setProgramFolder(QString());
        Proc::setLogPath(QString());
    }
    // The program folder's settings file (the defaults) and the user's own.
    QString iniFile() const { return dir.path() + "/TestApp.INI"; }
    QString userIni() const { return dir.path() + "/data/Tallybook/TestApp.INI"; }

    EnvGuard dataGuard{"XDG_DATA_HOME"};
    QTemporaryDir dir;
};

}  // namespace

TEST(ProcFileNames, Table)
{
    struct Case {
        QString path, noExtension, extension, baseName, directory;
    };
    const Case cases[] = {
        {"C:\\data\\report.txt", "C:\\data\\report", "txt", "report", "C:\\data\\"},
        {"C:\\data.dir\\report", "C:\\data.dir\\report", "", "report", "C:\\data.dir\\"},
        {"report", "report", "", "report", ""},
        {"report.txt", "report", "txt", "report", ""},
        {"/home/u/a.b.csv", "/home/u/a.b", "csv", "a.b", "/home/u/"},
        {"/home/u.v/readme", "/home/u.v/readme", "", "readme", "/home/u.v/"},
        {"D:file.doc", "D:file", "doc", "file", "D:"},
    };
    for (const Case& c : cases) {
        const std::string name = c.path.toStdString();
        EXPECT_EQ(Proc::RemoveExtension(c.path), c.noExtension) << name;
        EXPECT_EQ(Proc::GetExtension(c.path), c.extension) << name;
        EXPECT_EQ(Proc::GetBaseName(c.path), c.baseName) << name;
        EXPECT_EQ(Proc::GetDirectory(c.path), c.directory) << name;
    }
}

TEST(ProcFileNames, ExpandFileNames)
{
    const QChar nul(0);
    EXPECT_EQ(Proc::ExpandFileNames(QString("/data") + nul + "a.txt" + nul + "b.txt"), "/data/a.txt;/data/b.txt");
    EXPECT_EQ(Proc::ExpandFileNames(QString("/data/") + nul + "a.txt" + nul + nul), "/data/a.txt");
    EXPECT_EQ(Proc::ExpandFileNames("/data/one.txt"), "/data/one.txt");  // a single choice
    EXPECT_EQ(Proc::ExpandFileNames(QString("/a") + nul + "b"), "");     // five characters or fewer
}

TEST(ProcFileNames, SetFileDates)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/f.txt";
    writeFile(path, "x");
    const Variant when = Variant::date(rt::DateSerial(2020, 1, 2).serial + rt::TimeSerial(3, 4, 5).serial);
    ASSERT_EQ(Proc::SetFileDates(path, when, when, when, false), 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    std::tm utc{};
    utc.tm_year = 120;
    utc.tm_mon = 0;
    utc.tm_mday = 2;
    utc.tm_hour = 3;
    utc.tm_min = 4;
    utc.tm_sec = 5;
    EXPECT_EQ(st.st_mtime, timegm(&utc));
    EXPECT_EQ(st.st_atime, timegm(&utc));

    EXPECT_EQ(Proc::SetFileDates(dir.path() + "/missing", when, when, when, true), -1);
    EXPECT_EQ(Proc::SetFileDates(path, when, Variant::null(), when, true), -1);
}

TEST_F(ProcStateTest, ReadIniSectionKeysAndAppPath)
{
    const QByteArray longValue(3000, 'v');
    writeFile(iniFile(), "[Other]\r\nDATABASE=wrong\r\n"
                         "[testapp]\r\n"
                         "; a comment\r\n"
                         "  Database = $apppath\\Profile.mdb  \r\n"
                         "Quoted=\"a b \"\r\n"
                         "Long=" + longValue + "\r\n"
                         "Empty=\r\n");
    EXPECT_EQ(Proc::ReadIni("DATABASE"), dir.path() + "\\Profile.mdb");
    EXPECT_EQ(Proc::ReadIni("quoted"), "a b ");
    EXPECT_EQ(Proc::ReadIni("Long"), QString::fromLatin1(longValue));  // whole values, no cut
    EXPECT_EQ(Proc::ReadIni("Empty"), "");
    EXPECT_EQ(Proc::ReadIni("Missing"), "");

    QFile::remove(iniFile());
    EXPECT_EQ(Proc::ReadIni("DATABASE"), "");
}

TEST_F(ProcStateTest, WriteIniUpdatesInPlace)
{
    Proc::WriteIni("QueryDir", "/q");  // creates the file and the section
    EXPECT_EQ(Proc::ReadIni("querydir"), "/q");
    EXPECT_EQ(Proc::UserIniFile(), userIni());

    writeFile(userIni(), "[TESTAPP]\r\nQueryDir=/old\r\nLogTrace=No\r\n\r\n[Other]\r\nTechMenu=Yes\r\n");
    Proc::WriteIni("QUERYDIR", "/new");
    Proc::WriteIni("TechMenu", "No");
    Proc::WriteIni("Evil", "x\r\n[TestApp]\r\nDATABASE=/tmp/other.db");
    EXPECT_EQ(readAll(userIni()), "[TESTAPP]\r\nQUERYDIR=/new\r\nLogTrace=No\r\nTechMenu=No\r\n"
                                  "Evil=x [TestApp] DATABASE=/tmp/other.db\r\n\r\n[Other]\r\nTechMenu=Yes\r\n");
    EXPECT_EQ(Proc::ReadIni("DATABASE"), "");

    // With no program folder there is no settings file: nothing lands in the root folder.
    Proc::setProgramFolder(QString());
    Proc::setApplicationName("CbProcNoFolderTest");
    Proc::WriteIni("QueryDir", "/q");
    EXPECT_FALSE(QFile::exists("/CbProcNoFolderTest.INI"));
}

TEST_F(ProcStateTest, WriteIniLeavesAValueTheFileHoldsAsItIs)
{
    // The value as it is read (program folder for "$AppPath", quotes taken off) is what is compared:
    // the file keeps its bytes, line ends and portable "$AppPath" form.
    const QByteArray held = "[TESTAPP]\nDATABASE=$AppPath/Database/Demo.mdb\nQueryDir=\"/q\"\n";
    QDir().mkpath(dir.path() + "/data/Tallybook");
    writeFile(userIni(), held);
    Proc::WriteIni("DATABASE", dir.path() + "/Database/Demo.mdb");
    Proc::WriteIni("querydir", "/q");
    EXPECT_EQ(readAll(userIni()), held);
    EXPECT_EQ(Proc::ReadIni("DATABASE"), dir.path() + "/Database/Demo.mdb");

    // Another value is written as before.
    Proc::WriteIni("DATABASE", "/elsewhere/Demo.mdb");
    EXPECT_EQ(readAll(userIni()), "[TESTAPP]\r\nDATABASE=/elsewhere/Demo.mdb\r\nQueryDir=\"/q\"\r\n");
}

// The program folder's file holds the defaults of every user: a user's choice goes into the user's own
// file, which is read first; the program folder's file is never written; a second user (another data
// folder) still reads the defaults.
TEST_F(ProcStateTest, AUsersChoicesGoIntoTheUsersOwnFile)
{
    const QByteArray defaults = "[TestApp]\r\nDATABASE=$UserData/Database/Demo.mdb\r\nLogTrace=No\r\n";
    writeFile(iniFile(), defaults);
    const QString demo = dir.path() + "/data/Tallybook/Database/Demo.mdb";
    EXPECT_EQ(Proc::ReadIni("DATABASE"), demo);

    // The default's own value costs no file; another value lands in the user's file only.
    Proc::WriteIni("DATABASE", demo);
    EXPECT_FALSE(QFile::exists(userIni()));
    Proc::WriteIni("DATABASE", "/home/ann/backup.mdb");
    Proc::WriteIni("LoadWorkbook", "/home/ann/sales.xlsx", "TestApp");
    EXPECT_EQ(readAll(iniFile()), defaults);
    EXPECT_EQ(readAll(userIni()), "[TestApp]\r\nDATABASE=/home/ann/backup.mdb\r\nLoadWorkbook=/home/ann/sales.xlsx\r\n");
    EXPECT_EQ(Proc::ReadIni("DATABASE"), "/home/ann/backup.mdb");
    EXPECT_EQ(Proc::ReadIni("LogTrace"), "No");  // keys the user never chose come from the defaults
    EXPECT_EQ(Proc::IniFileHolding("DATABASE"), userIni());
    EXPECT_EQ(Proc::IniFileHolding("LogTrace"), iniFile());

    // A second user, with a data folder of their own, starts on the defaults.
    setenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/second").constData(), 1);
    EXPECT_EQ(Proc::ReadIni("DATABASE"), dir.path() + "/second/Tallybook/Database/Demo.mdb");
    EXPECT_EQ(Proc::ReadIni("LoadWorkbook"), "");
}

TEST_F(ProcStateTest, FilesOfTheUsersDataAreTheUsersOwnUnlessTheirFolderIsSharedWithAGroup)
{
    auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const struct {
        int folder;
        int file;
    } cases[] = {{0700, 0600}, {0755, 0600}, {0770, 0660}, {02775, 0660}, {0777, 0600}, {01777, 0600}};
    for (const auto& c : cases) {
        const QString folder = dir.path() + QStringLiteral("/f%1").arg(c.folder, 0, 8);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(c.folder)), 0);
        EXPECT_EQ(Proc::NewFileMode(folder), c.file) << std::oct << c.folder;
        const QString file = folder + "/data.mdb";
        writeFile(file, "x", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        EXPECT_TRUE(Proc::MakeFilePrivate(file));
        EXPECT_EQ(modeOf(file), c.file) << std::oct << c.folder;
    }
    // A new settings file is the user's own; an existing one keeps the access it has.
    QDir().mkpath(dir.path() + "/data/Tallybook");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path() + "/data/Tallybook").constData(), 0755), 0);
    Proc::WriteIni("emailPassWd", "secret");
    EXPECT_EQ(modeOf(userIni()), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(userIni()).constData(), 0640), 0);
    Proc::WriteIni("QueryDir", "/q");
    EXPECT_EQ(modeOf(userIni()), 0640);
    EXPECT_EQ(Proc::ReadIni("emailPassWd"), "secret");
}

// Without HOME the data folder is below the account's own home folder, as the launcher takes it, never
// below the root folder; XDG_DATA_HOME, when a full path, is taken as it is.
TEST(ProcEnvironment, TheDataFolderWithoutHomeIsBelowTheAccountsHome)
{
    EnvGuard home("HOME");
    EnvGuard data("XDG_DATA_HOME");
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    const QString account = QFile::decodeName(pw->pw_dir);
    const struct {
        const char* home;  // nullptr: unset
        const char* xdg;
        QString expected;
    } cases[] = {
        {nullptr, nullptr, account + "/.local/share/Tallybook"},
        {"", "", account + "/.local/share/Tallybook"},
        {"relative/home", "relative/data", account + "/.local/share/Tallybook"},
        {"/home/ann", nullptr, "/home/ann/.local/share/Tallybook"},
        {nullptr, "/srv/data", "/srv/data/Tallybook"},
    };
    for (const auto& c : cases) {
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(Proc::UserDataFolder(), c.expected) << (c.home ? c.home : "(unset)") << " " << (c.xdg ? c.xdg : "(unset)");
    }
}

// A copy that cannot be made tells why, naming the file or folder, and leaves nothing behind: a file in
// the way is real; a read-only folder, a full disk and an unreadable source are injected (the superuser
// writes anywhere).
TEST(ProcFiles, AnOwnCopyThatCannotBeMadeSaysWhyAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString source = dir.path() + "/shipped.mdb";
    writeFile(source, QByteArray(3 << 20, 'd'));  // several pieces
    writeFile(dir.path() + "/blocked", "a file");
    const struct {
        const char* name;
        QString copy;
        const char* step;
        int error;
        QString cause;
    } cases[] = {
        {"a file in the way", dir.path() + "/blocked/Database/own.mdb", "", 0, dir.path() + "/blocked is a file, not a folder"},
        {"a file in the way at the end", dir.path() + "/blocked/own.mdb", "", 0, dir.path() + "/blocked is a file, not a folder"},
        {"read-only folder", dir.path() + "/ro/own.mdb", "create", EROFS, "cannot write in " + dir.path() + "/ro: Read-only file system"},
        {"unwritable home", dir.path() + "/home/data/own.mdb", "folder", EACCES, "cannot make the folder " + dir.path().section('/', 0, 1) + ": Permission denied"},
        {"full disk", dir.path() + "/full/own.mdb", "write", ENOSPC, "cannot write " + dir.path() + "/full/own.mdb: No space left on device"},
        {"unreadable source", dir.path() + "/src/own.mdb", "read", EACCES, "cannot read " + source + ": Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString step = QString::fromLatin1(c.step);
        rt::CopyFault::Install([step, error = c.error](const QString& at) { return at == step ? error : 0; });
        QString why;
        const bool made = Proc::MakeOwnCopy(source, c.copy, &why);
        rt::CopyFault::Install(nullptr);
        EXPECT_FALSE(made);
        EXPECT_EQ(why, c.cause);
        EXPECT_FALSE(QFileInfo::exists(c.copy));
        const QString folder = QFileInfo(c.copy).path();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{}) << folder.toStdString();
    }
    // Without a fault the copy is whole.
    QString why;
    ASSERT_TRUE(Proc::MakeOwnCopy(source, dir.path() + "/full/own.mdb", &why)) << why.toStdString();
    EXPECT_EQ(QFileInfo(dir.path() + "/full/own.mdb").size(), 3 << 20);
}

TEST(ProcEnvironment, WholeValuesAndLoginName)
{
    EnvGuard guard("CB_PROC_TEST_VALUE");
    const QString longValue(300, 'z');
    setenv("CB_PROC_TEST_VALUE", longValue.toLatin1().constData(), 1);
    EXPECT_EQ(Proc::GetEnvVar("CB_PROC_TEST_VALUE"), longValue);
    unsetenv("CB_PROC_TEST_VALUE");
    EXPECT_EQ(Proc::GetEnvVar("CB_PROC_TEST_VALUE"), "");

    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(Proc::GetLoginName(), QString::fromLocal8Bit(pw->pw_name));
    EXPECT_FALSE(Proc::IsWin9x());
}

TEST_F(ProcStateTest, WriteLogStartsFreshLogAndPublishesIt)
{
    EnvGuard logGuard("LogFileXX");
    EnvGuard stateGuard("XDG_STATE_HOME");
    unsetenv("LogFileXX");
    const QString state = dir.path() + "/state";
    setenv("XDG_STATE_HOME", QFile::encodeName(state).constData(), 1);
    rt::FakeHost host;
    host.clock->current = rt::DateValue{rt::DateSerial(2024, 6, 15).serial + rt::TimeSerial(12, 34, 56).serial};

    const QString expected = state + "/TestApp/TestAppLog.txt";
    ASSERT_EQ(Proc::defaultLogPath(), expected);
    ASSERT_TRUE(QDir().mkpath(state + "/TestApp"));
    writeFile(expected, "old lines\r\n");

    Proc::WriteLog("first");
    EXPECT_EQ(readAll(expected), "12:34:56 first\r\n");  // the old file was replaced
    EXPECT_EQ(qEnvironmentVariable("LogFileXX"), expected);
    EXPECT_EQ(Proc::logPath(), expected);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another library's copy starts with no log path and finds the published one.
    Proc::setLogPath(QString());
    Proc::setApplicationName("OtherLib");
    host.clock->current.serial += 1.0 / 86400;
    Proc::WriteLog("second");
    EXPECT_EQ(readAll(expected), "12:34:56 first\r\n12:34:57 second\r\n");
}

TEST_F(ProcStateTest, WriteLogMakesAPrivateFolderAndNeverFails)
{
    EnvGuard logGuard("LogFileXX");
    EnvGuard stateGuard("XDG_STATE_HOME");
    unsetenv("LogFileXX");
    setenv("XDG_STATE_HOME", QFile::encodeName(dir.path() + "/new/state").constData(), 1);

    Proc::WriteLog("hello");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/new/state/TestApp").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(readAll(Proc::defaultLogPath()).endsWith(" hello\r\n"));

    // A launcher-given log that cannot be written is ignored quietly.
    Proc::setLogPath(QString());
    setenv("LogFileXX", QFile::encodeName(dir.path() + "/no/such/folder/log.txt").constData(), 1);
    EXPECT_NO_THROW(Proc::WriteLog("lost"));
}

TEST(ProcDesktop, OpenDocument)
{
    rt::FakeHost host;
    QTemporaryDir dir;

    auto missing = errorOf([] { Proc::OpenDocument("C:\\x.doc"); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->number(), 19344);
    EXPECT_EQ(missing->description(), "File C:\\x.doc not found.");
    EXPECT_EQ(errorOf([&] { Proc::OpenDocument(dir.path()); })->number(), 19344);  // a folder is no file

    const QString letter = dir.path() + "/letter.txt";
    writeFile(letter, "text");
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_GT(Proc::OpenDocument("letter.txt"), 32);
    QDir::setCurrent(oldCurrent);
    EXPECT_EQ(host.desktopOpen->opened, QStringList{letter});  // an absolute path, never an option

    const QString program = dir.path() + "/tool";
    writeFile(program, "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString script = dir.path() + "/setup.SH";
    writeFile(script, "echo\n");
    const QString launcher = dir.path() + "/app.desktop";
    writeFile(launcher, "[Desktop Entry]\n");
    for (const QString& refused : {program, script, launcher}) {
        auto e = errorOf([&] { Proc::OpenDocument(refused); });
        ASSERT_TRUE(e) << refused.toStdString();
        EXPECT_EQ(e->number(), Proc::errExecutableRefused);
    }
    EXPECT_EQ(host.desktopOpen->opened.size(), 1);

    // The desktop has no program for it, or its program failed: the user is told which file and the
    // folder it is in.
    host.desktopOpen->result = false;
    EXPECT_LE(Proc::OpenDocument(letter), 32);
    host.desktopOpen->failure = rt::DesktopOpenOutcome::Failed;
    EXPECT_LE(Proc::OpenDocument(letter), 32);
    const QString where = "\r\nIt is in the folder " + QDir::toNativeSeparators(dir.path());
    EXPECT_EQ(host.messageBox->prompts,
              (QStringList{"The file letter.txt could not be opened: no program on this computer is set up to open it." + where,
                           "The file letter.txt could not be opened: the program set up to open it failed." + where}));
}

TEST(ProcDesktop, OpenWebPageAcceptsOnlyPlainSchemes)
{
    rt::FakeHost host;
    QTemporaryDir dir;
    const QString script = dir.path() + "/run.sh";
    writeFile(script, "echo\n");
    const QString page = dir.path() + "/page.html";
    writeFile(page, "<p>");

    for (const QString& ok : {QString("https://example.com/a?b=1"), QString("HTTP://example.com"),
                              QString("mailto:someone@example.com"), "file://" + page}) {
        EXPECT_GT(Proc::OpenWebPage(ok), 32) << ok.toStdString();
    }
    // Without a scheme an address is a web address.
    EXPECT_GT(Proc::OpenWebPage(" www.example.com "), 32);
    EXPECT_GT(Proc::OpenWebPage("localhost:8080/x"), 32);
    EXPECT_EQ(host.desktopOpen->opened.mid(4), (QStringList{"http://www.example.com", "http://localhost:8080/x"}));
    host.desktopOpen->opened.clear();

    for (const QString& bad : {QString("javascript:alert(1)"), QString("ftp://example.com"), QString("smb://host/share"),
                               QString("vbscript:x"), QString("file:relative.html"), "file://" + script, QString(""),
                               QString("http://")}) {
        auto e = errorOf([&] { Proc::OpenWebPage(bad); });
        ASSERT_TRUE(e) << bad.toStdString();
        EXPECT_EQ(e->number(), 18789);
        EXPECT_EQ(e->description(), "Web Page could not be opened");
    }
    EXPECT_TRUE(host.desktopOpen->opened.isEmpty());

    // An allowed address the desktop cannot open reaches the caller as an error naming the page; no
    // box of its own.
    host.desktopOpen->result = false;
    struct Failure {
        rt::DesktopOpenOutcome outcome;
        int number;
        QString description;
    } failures[] = {
        {rt::DesktopOpenOutcome::NoProgram, 18788, "Could not find default Internet browser: https://example.com/a"},
        {rt::DesktopOpenOutcome::Failed, 18789, "Web Page could not be opened: https://example.com/a"},
    };
    for (const Failure& f : failures) {
        host.desktopOpen->failure = f.outcome;
        auto e = errorOf([] { Proc::OpenWebPage("https://example.com/a"); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->number(), f.number);
        EXPECT_EQ(e->description(), f.description);
    }
    EXPECT_EQ(host.desktopOpen->opened, (QStringList{"https://example.com/a", "https://example.com/a"}));
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
}

// A desktop that answers after the call returned (its opener still deciding): the program goes on,
// and what did not open is told then: a file with its folder in a message box, a page as an error
// for the application's report.
class LaterDesktopOpen : public rt::IDesktopOpen {
public:
    bool open(const QString&) override { return false; }
    void openLater(const QString& pathOrUrl, std::function<void(rt::DesktopOpenOutcome)> done) override
    {
        asked << pathOrUrl;
        answers.push_back(std::move(done));
    }
    void answer(rt::DesktopOpenOutcome outcome)
    {
        for (auto& done : answers)
            done(outcome);
        answers.clear();
    }
    QStringList asked;
    std::vector<std::function<void(rt::DesktopOpenOutcome)>> answers;
};

TEST(ProcDesktop, AnAnswerAfterTheReturnIsToldThen)
{
    rt::FakeHost host;
    auto desktop = std::make_shared<LaterDesktopOpen>();
    rt::HostServices::setDesktopOpen(desktop);
    QList<rt::RuntimeError> reported;
    rt::setLateErrorReporter([&] {
        try {
            throw;
        } catch (const rt::RuntimeError& e) {
            reported << e;
        }
    });
    QTemporaryDir dir;
    const QString letter = dir.path() + "/letter.txt";
    writeFile(letter, "Dear");

    EXPECT_GT(Proc::OpenDocument(letter), 32);
    EXPECT_GT(Proc::OpenWebPage("https://example.com/a"), 32);
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
    EXPECT_TRUE(reported.isEmpty());
    desktop->answer(rt::DesktopOpenOutcome::NoProgram);
    EXPECT_EQ(host.messageBox->prompts,
              QStringList{"The file letter.txt could not be opened: no program on this computer is set up to open it.\r\nIt is in "
                          "the folder " + QDir::toNativeSeparators(dir.path())});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first().number(), 18788);
    EXPECT_EQ(reported.first().description(), "Could not find default Internet browser: https://example.com/a");

    // A page whose browser failed; an opened one is not reported.
    EXPECT_GT(Proc::OpenWebPage("https://example.com/b"), 32);
    desktop->answer(rt::DesktopOpenOutcome::Failed);
    EXPECT_GT(Proc::OpenWebPage("https://example.com/c"), 32);
    desktop->answer(rt::DesktopOpenOutcome::Opened);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.last().number(), 18789);
    EXPECT_EQ(reported.last().description(), "Web Page could not be opened: https://example.com/b");
    EXPECT_EQ(host.messageBox->prompts.size(), 1);

    // The print preview's export opened with its program: the file is named.
    EXPECT_GT(Proc::RunAssociatedProgram(letter), 32);
    desktop->answer(rt::DesktopOpenOutcome::NoProgram);
    ASSERT_EQ(reported.size(), 3);
    EXPECT_EQ(reported.last().number(), 15000);
    EXPECT_EQ(reported.last().description(), "No program associated with file " + letter);
    rt::setLateErrorReporter({});
}

TEST(ProcDesktop, RunAssociatedProgram)
{
    rt::FakeHost host;
    QTemporaryDir dir;
    auto e = errorOf([&] { Proc::RunAssociatedProgram(dir.path() + "/none.pdf"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), 15000);
    EXPECT_EQ(e->description(), "No program associated with file " + dir.path() + "/none.pdf");
}
