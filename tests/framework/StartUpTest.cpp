// The framework's start-up: the command string, the library's main procedure, Commands.start from a
// command string and an ini file to the published globals and the main window, and its failures.
#include "datalib/engine/QX_Lib2.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/FrameworkFixture.h"
#include "framework/RoadFakes.h"
#include "framework/core/CommandString.h"
#include "framework/core/Commands.h"
#include "framework/core/clsApplication.h"
#include "framework/core/frmService.h"
#include "common/Proc.h"
#include "platform/runtime/CopyFault.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/runtime/Locale.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>

namespace {

// Checks how a command string becomes a running application, first by parsing strings with bare
// CommandString objects and then through a fixture that starts the framework against fakes. The
// fixture publishes a fake main window and installs a fake session and menus before a test begins.
// Tests then write the ini file, run the main procedure, which fills FrameworkState from the
// command string, and call start on a Commands object. Results are read back from the shared
// state, the published globals, the journal of the fakes, the message box prompts and the log. A
// test that starts more than once clears the journal where earlier entries could satisfy a later
// check.
TEST(CommandStringTest, ReadsTitleNameAndParameters)
{
    // The optionals keep a parameter that was not given apart from one given with an empty value.
    // "Path=" must yield an empty string, while "Pwd" without an equals sign must leave pwd unset.
    struct Case {
        QString text;
        QString title, name;
        bool stdFile;
        std::optional<QString> path, pwd, uid;
    } cases[] = {
        {"\"Tallybook\" TBK Path=\"/opt/tally book\" pwd=MavTX", "Tallybook", "TBK", false, "/opt/tally book", "MavTX", {}},
        {"T TBK StdFile;Uid=joe", "T", "TBK", true, {}, {}, "joe"},
        {"T TBK Pwd", "T", "TBK", false, {}, {}, {}},
        {"T TBK stdfile ; PATH = \"x\" ;uid=bob;", "T", "TBK", true, "x", {}, "bob"},
        {"T TBK Path=", "T", "TBK", false, "", {}, {}},
        {"  ", "", "", false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CommandString cs;
        // An unexpected error ends the test here, so the rows after it are not tried. The trace
        // set above names the text that raised it.
        ASSERT_NO_THROW(cs.Read(c.text));
        EXPECT_EQ(cs.Title, c.title);
        EXPECT_EQ(cs.AppName, c.name);
        EXPECT_EQ(cs.StdFile, c.stdFile);
        EXPECT_EQ(cs.Path, c.path);
        EXPECT_EQ(cs.Pwd, c.pwd);
        EXPECT_EQ(cs.Uid, c.uid);
    }
}

// Reading stops at the first token it cannot place and names that token in the error, so the table
// covers the different ways a token can turn out unknown, including empty ones.
TEST(CommandStringTest, EveryUnknownParameterRaises17777)
{
    // The last column holds the Uid that was read before the bad token. In "T TBK Uid=joe extra"
    // it is joe, because values taken before the error stay in the object.
    struct Case {
        QString text;
        QString token;
        std::optional<QString> uidReadBefore;
    } cases[] = {
        {"T TBK Foo=1", "Foo", {}},
        {"T TBK pathX=1", "X", {}},  // "Path" matches, takes no value, then X is unknown
        {"T TBK Uid=joe extra", "extra", "joe"},
        {"T TBK Uid=joe,more", "", "joe"},  // a stop character gives an empty token
        {"T TBK =x", "", {}},
        {"T TBK \"StdFile\"", "StdFile", {}},  // a quoted keyword is a token, not a keyword
        {"T TBK StdFile Uid=ann;;", "", "ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CommandString cs;
        try {
            cs.Read(c.text);
            // Without this line a Read that returns normally would skip the checks in the handler
            // and the row would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 17777);
            // For "Uid=joe,more" the token is empty, so the expected text has two spaces in a row
            // between "parameter" and "in".
            EXPECT_EQ(e.description(), "Invalid parameter " + c.token + " in command string");
        }
        // Checked after the handler on purpose: the title comes ahead of the parameters and must
        // survive the error.
        EXPECT_EQ(cs.Title, "T");
        EXPECT_EQ(cs.Uid, c.uidReadBefore);
    }
}

// The cut takes the parameter, its value and a following semicolon, but leaves the blanks around
// them. So "T TBK PWD = "a b" ; StdFile" keeps two blanks before StdFile, one from each side of
// the cut. From an unknown parameter on, the rest of the text is dropped: "T TBK Foo pwd=secret"
// becomes "T TBK ", so a password behind a part that cannot be parsed does not survive.
TEST(CommandStringTest, WithoutPasswordCutsEveryPasswordParameter)
{
    struct Case {
        QString text, expected;
    } cases[] = {
        {"\"Tallybook\" TBK Path=\"/x\" pwd=MavTX", "\"Tallybook\" TBK Path=\"/x\" "},
        {"T TBK pwd=MavTX;Uid=joe", "T TBK Uid=joe"},
        {"T TBK PWD = \"a b\" ; StdFile", "T TBK  StdFile"},
        {"T TBK Pwd;StdFile pwd=x", "T TBK StdFile "},
        {"T TBK StdFile", "T TBK StdFile"},
        {"T TBK Foo pwd=secret", "T TBK "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CommandString::WithoutPassword(c.text), c.expected);
    }
}

// Gives the tests a main window, a session and menus that record what is asked of them, and
// helpers for the sequence of main procedure and start.
class StartUpTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        main = std::make_shared<FakeWindow>();
        // The three items begin as hidden, so that a test can tell that the main procedure
        // switched them on.
        main->items = {{"cmdOpenDatabase", false}, {"cmdOpen2Database", false}, {"cmdCloseDatabase", false}};
        // This publishes the window as a global; it becomes the interface's main window when the
        // main procedure runs with a command string.
        QX_LibGlobals2::QX_SetGlobal("MainScreen", main);
        session->failOpenWith = 0;
        KGUI_ISession::Install(session);
        KGUI_IMenus::Install(std::make_shared<FakeMenus>());
    }
    // The extra text is appended directly behind the password value, so it has to bring its own
    // separator, as in ";StdFile Uid=joe" or " Foo=1". The password is part of the string so that
    // tests can look for it where it must not appear.
    QString commandString(const QString& extra = QString()) const
    {
        return QStringLiteral("\"Tallybook\" TBK Path=\"%1\" pwd=MavTX").arg(dir.path()) + extra;
    }
    // Answers "<missing>" when the global is absent or is not an OP_Pair. That keeps an
    // unpublished global apart from one published with an empty value, such as CompanyName.
    static QString globalValue(const char* name)
    {
        auto pair = std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal(QLatin1String(name)));
        return pair ? pair->Value().toString() : QStringLiteral("<missing>");
    }
    // The main procedure has to come first, since start works with the title, name and path it
    // takes from the command string. Calling this helper again within a test repeats both steps,
    // like a further program start. A failure that start reports itself comes back as false; other
    // errors pass through to the test.
    bool start()
    {
        runMain(commandString());
        return Commands::create()->start();
    }
    // A database file in the test's folder (the fake session opens it by name only).
    QString databaseFile(const QString& name) const
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return dir.filePath(name);
    }

    std::shared_ptr<FakeWindow> main;
    // The test and the installed interface share this object, so setting failOpenWith before start
    // makes the opening fail with that number; 0 lets it succeed.
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
};

// The application object is installed even without a command string. The main window stays unset
// although SetUp has already published MainScreen.
TEST_F(StartUpTest, MainWithoutCommandStringDoesNothingMore)
{
    modCommands::Main();
    EXPECT_TRUE(QX_LibGlobals::QX_Application());
    EXPECT_TRUE(FrameworkState::instance().AppTitle.isEmpty());
    EXPECT_FALSE(FrameworkState::instance().Service);
    EXPECT_FALSE(KGUI_Interface::instance().MainWindow());
}

TEST_F(StartUpTest, MainReadsThePublishedCommandString)
{
    runMain(commandString(";StdFile Uid=joe"));
    const auto& fs = FrameworkState::instance();
    EXPECT_EQ(fs.AppTitle, "Tallybook");
    EXPECT_EQ(fs.AppName, "TBK");
    EXPECT_EQ(fs.AppPath, dir.path());
    EXPECT_EQ(fs.CmdPwd, "MavTX");
    EXPECT_EQ(fs.CmdUid, "joe");
    EXPECT_EQ(KGUI_Interface::instance().MainWindow(), main);
    // Iterating a Qt map gives its values, here the shown flags, which SetUp had set to false.
    for (bool shown : main->items)
        EXPECT_TRUE(shown);
    // The application object is installed in all four places.
    ASSERT_TRUE(fs.TheApplication);
    EXPECT_EQ(QX_LibGlobals::QX_Application(), fs.TheApplication);
    EXPECT_EQ(QX_LibGlobals::QX_CommandHandler(), fs.TheApplication);
    EXPECT_EQ(QX_LibGlobals::QX_Convert(), fs.TheApplication);
    EXPECT_EQ(QX_LibGlobals::QX_GetCaptionObj(), fs.TheApplication);
    // The command string stays published, without the password.
    EXPECT_EQ(globalValue("CommandString"), commandString(";StdFile Uid=joe").remove("pwd=MavTX;"));
    // The service timer runs the idle routine.
    ASSERT_TRUE(fs.Service);
    EXPECT_EQ(fs.Service->Caption(), "Form1");
    EXPECT_EQ(fs.Service->Interval(), 200);
    // A delayed command runs at the next tick.
    KGUI_ISession::Install(session);
    FrameworkState::instance().DelayedCommand = "cmdCloseDatabase";
    QElapsedTimer waited;
    waited.start();
    // The timer can fire only while Qt events are processed, so the test pumps them itself. The
    // limit of 10000 ms turns a timer that does not fire into a failed check instead of an endless
    // loop.
    while (!Journal().contains("CloseSession") && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Journal(), QStringList{"CloseSession"});
}

TEST_F(StartUpTest, MainStopsAtAnUnknownParameter)
{
    try {
        runMain(commandString(" Foo=1"));
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 17777);
        EXPECT_EQ(e.description(), "Invalid parameter Foo in command string");
    }
    // The title was taken over before the error and the service was not created yet, which shows
    // how far the main procedure got.
    EXPECT_EQ(FrameworkState::instance().AppTitle, "Tallybook");
    EXPECT_FALSE(FrameworkState::instance().Service);
}

// Both sources are filled here: the published string says TBK, the process's own says OTH, and OTH
// must win.
TEST_F(StartUpTest, ProcessCommandLineComesBeforeThePublishedOne)
{
    FrameworkState::instance().ProcessCommandLine = "Other OTH Uid=x";
    runMain(commandString());
    EXPECT_EQ(FrameworkState::instance().AppName, "OTH");
}

TEST_F(StartUpTest, StartPublishesGlobalsAndShowsTheMainWindow)
{
    // An empty PROFILEDB falls back to Profile.mdb in the application folder, and an empty
    // DATABASE opens nothing. The mixed spelling of "yes" and "No" shows that the case of a
    // switch's value does not matter.
    writeIni({"PROFILEDB=", "LogTrace=yes", "TranslateAutoAdd=No", "DATABASE="});
    KGUI_ISession::Install(nullptr);  // without a session the caption is the application title
    // The load counter is compared with its value before the start, so loads counted earlier do
    // not disturb the check.
    const int paramsLoadsBefore = TestWindows::current().paramsLoads;
    ASSERT_TRUE(start());

    const auto& fs = FrameworkState::instance();
    EXPECT_EQ(database->opened, QStringList{dir.path() + "/Profile.mdb"});
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("DBProfile"), fs.ProfileDb);
    EXPECT_TRUE(fs.LogTraceOn);
    EXPECT_FALSE(QX_Lib2::TranslateAutoAdd());

    // Published but empty: had the global not been set, the helper would answer "<missing>".
    EXPECT_EQ(globalValue("CompanyName"), "");
    EXPECT_EQ(globalValue("AppTitle"), "Tallybook");
    EXPECT_EQ(globalValue("AppName"), "TBK");
    EXPECT_EQ(globalValue("AppPath"), dir.path());
    for (const char* name : {"AppTitle", "AppName", "AppPath"})
        EXPECT_EQ(std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal(name))->Name(), name);
    // This global is a list of expressions and not a pair, so globalValue could not read it.
    auto lastFixed = std::dynamic_pointer_cast<OP_Expressions>(QX_LibGlobals2::QX_GetGlobal("LastFixed"));
    ASSERT_TRUE(lastFixed);
    EXPECT_EQ(lastFixed->Count(), 0);
    // The command string carries no Uid here, so the login name takes its place.
    EXPECT_EQ(globalValue("userId"), Proc::GetLoginName());
    // The command string does contain pwd=MavTX, yet the published password has to be empty.
    EXPECT_EQ(globalValue("password"), "");
    EXPECT_EQ(fs.UserName, Proc::GetLoginName());

    EXPECT_TRUE(main->visible);
    EXPECT_EQ(main->caption, "Tallybook");
    EXPECT_EQ(main->focusCount, 1);
    EXPECT_TRUE(main->handler);  // menu items bound to the command handler
    EXPECT_EQ(TestWindows::current().paramsLoads, paramsLoadsBefore + 1);
    EXPECT_EQ(TestWindows::current().params->unloadCount, 1);
    // With a session installed the journal would also hold CloseSession and SetMainCaption ahead
    // of this entry.
    EXPECT_EQ(Journal(), QStringList{"ResetMenus"});

    const rt::DateValue now = host.clock->now();
    // The expected line is put together with the host's clock and the current locale, so the test
    // does not depend on one fixed date format.
    const QString started = "Starting Tallybook on " + rt::Locale::current().formatShortDate(now) + " at " +
                            rt::Locale::current().formatShortTime(now);
    EXPECT_TRUE(logLines().contains(started)) << logText().toStdString();
    EXPECT_FALSE(logText().contains("MavTX"));
}

TEST_F(StartUpTest, MenuClicksGoToTheCommandHandlerUnlessBusy)
{
    main->items.insert("cmdEditCopy", true);
    main->items.insert("cmdEditPaste", true);
    writeIni({});
    ASSERT_TRUE(start());
    auto active = std::make_shared<FakeHandlerWindow>();
    main->active = active;
    main->handler("cmdEditCopy", "");
    // The same handler is called before and after the busy flag is set; the second click must
    // vanish without a trace in the journal.
    KGUI_Interface::instance().setBusy(true);
    main->handler("cmdEditPaste", "");
    // The first three entries come from the start itself. The last ends in a blank because the
    // command's argument is empty.
    EXPECT_EQ(Journal(), QStringList({"CloseSession", "SetMainCaption", "ResetMenus", "window cmdEditCopy "}));
}

TEST_F(StartUpTest, ProfileAndDatabaseFromTheIniFile)
{
    const QString clients = databaseFile("clients.mdb");
    writeIni({"PROFILEDB=$AppPath/Shared.mdb", "DATABASE=" + clients});
    ASSERT_TRUE(start());
    EXPECT_EQ(database->opened, QStringList{dir.path() + "/Shared.mdb"});
    // The order matters here: the database is opened after the old session is closed and the
    // caption and menus are set.
    EXPECT_EQ(Journal(), QStringList({"CloseSession", "SetMainCaption", "ResetMenus", "OpenSession " + clients}));
}

TEST_F(StartUpTest, DatabasesInTheUsersDataFolderAreOwnCopiesOfTheProgramFoldersMadeOnce)
{
    // The shipped settings: the demonstration database and the profile as the user's own copies.
    const QString data = Proc::UserDataFolder();
    ASSERT_FALSE(data.isEmpty());
    // A copy left by an earlier run would be kept and not made again, so the folder has to be gone
    // before the first start.
    QDir(data).removeRecursively();
    QDir().mkpath(dir.path() + "/Database");
    // ASSERT_TRUE inside this lambda leaves the lambda and not the test; a file that could not be
    // written shows up in the later comparisons.
    auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    writeFile(dir.path() + "/Database/Demo.mdb", "shipped demo");
    writeFile(dir.path() + "/Profile.mdb", "shipped profile");
    writeIni({"PROFILEDB=$UserData/Profile.mdb", "DATABASE=$UserData/Database/Demo.mdb"});
    ASSERT_TRUE(start());
    EXPECT_EQ(database->opened, QStringList{data + "/Profile.mdb"});
    EXPECT_TRUE(Journal().contains("OpenSession " + data + "/Database/Demo.mdb"));
    // The marker text keeps a missing file apart from an empty one when the contents are compared.
    auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    EXPECT_EQ(bytesOf(data + "/Database/Demo.mdb"), "shipped demo");
    EXPECT_EQ(bytesOf(data + "/Profile.mdb"), "shipped profile");
    // The copy holds a user's own data, so neither the group nor others may read it.
    EXPECT_FALSE(QFile(data + "/Database/Demo.mdb").permissions() & (QFile::ReadGroup | QFile::ReadOther));

    // What the user typed stays when the build makes the program folder's files again.
    writeFile(data + "/Database/Demo.mdb", "the user's data");
    writeFile(dir.path() + "/Database/Demo.mdb", "rebuilt demo");
    ASSERT_TRUE(start());
    EXPECT_EQ(bytesOf(data + "/Database/Demo.mdb"), "the user's data");
    // Without the program folder's file nothing is made (the start says the file is missing).
    QFile::remove(data + "/Database/Demo.mdb");
    QFile::remove(dir.path() + "/Database/Demo.mdb");
    EXPECT_FALSE(start());
    EXPECT_FALSE(QFile::exists(data + "/Database/Demo.mdb"));
    // Hidden files are listed too, so that a partial copy under a hidden name would be noticed.
    EXPECT_EQ(QDir(data + "/Database").entryList(QDir::Files | QDir::Hidden), QStringList{});
    QDir(data).removeRecursively();
}

// The database one user chose to open (another file, a backup) is named in that user's own settings:
// the program folder's settings stay every user's defaults, and a second user, with a data folder of
// their own, starts on their own copy of the demonstration database.
TEST_F(StartUpTest, TheDatabaseOneUserChoseIsThatUsersAlone)
{
    // The user data folder lies below this variable's folder, so changing it lets one process play
    // two users. The old value is put back at the end because the environment is shared with the
    // tests that follow.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    QDir().mkpath(dir.path() + "/Database");
    {
        // The block closes the file, which writes its buffer out before the start copies it.
        QFile f(dir.path() + "/Database/Demo.mdb");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("shipped");
    }
    writeIni({"DATABASE=$UserData/Database/Demo.mdb"});
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    // Kept to prove, byte by byte, that a user's choice does not alter the shared settings.
    const QByteArray defaults = bytesOf(dir.filePath("TBK.INI"));

    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/first"));
    const QString first = dir.path() + "/first/Tallybook";
    ASSERT_TRUE(start());
    EXPECT_TRUE(Journal().contains("OpenSession " + first + "/Database/Demo.mdb")) << Journal().join(" | ").toStdString();
    // The first user opens a backup: the contacts library names it for the framework's next start.
    const QString oldName = Proc::applicationName(), oldFolder = Proc::programFolder();
    // The setting is written under another application's name, as the contacts library would do
    // it. The third argument of WriteIni, TBK, says whose settings are meant, so the framework
    // finds the value at its next start.
    Proc::setApplicationName(QStringLiteral("Clientbook"));
    Proc::setProgramFolder(dir.path());
    Proc::WriteIni(QStringLiteral("DATABASE"), databaseFile("backup.mdb"), QStringLiteral("TBK"));
    Proc::setApplicationName(oldName);
    Proc::setProgramFolder(oldFolder);
    EXPECT_EQ(bytesOf(dir.filePath("TBK.INI")), defaults);
    // The journal still holds the first start; without clearing it, a check for an entry could be
    // met by an old one.
    Journal().clear();
    ASSERT_TRUE(start());
    EXPECT_TRUE(Journal().contains("OpenSession " + dir.path() + "/backup.mdb")) << Journal().join(" | ").toStdString();

    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/second"));
    Journal().clear();
    ASSERT_TRUE(start());
    EXPECT_TRUE(Journal().contains("OpenSession " + dir.path() + "/second/Tallybook/Database/Demo.mdb"))
        << Journal().join(" | ").toStdString();
    EXPECT_EQ(bytesOf(dir.path() + "/second/Tallybook/Database/Demo.mdb"), "shipped");
    EXPECT_EQ(bytesOf(dir.filePath("TBK.INI")), defaults);
    qputenv("XDG_DATA_HOME", oldData);
}

// A first start that cannot make the user's own copy says why, naming the data folder and the cause,
// and opens nothing: no copy, whole or partial, is left. A file where the data folder should be is
// real; the superuser writes anywhere, so a read-only folder, an unwritable home, a full disk and an
// unreadable program file are failures injected into the copy's steps.
TEST_F(StartUpTest, AFirstStartThatCannotMakeTheUsersCopySaysWhyAndOpensNothing)
{
    const QString data = Proc::UserDataFolder();
    ASSERT_FALSE(data.isEmpty());
    QDir().mkpath(dir.path() + "/Database");
    // Both program files exist, so a failure in the cases below cannot come from a missing source.
    for (const char* shippedFile : {"/Database/Demo.mdb", "/Profile.mdb"}) {
        QFile f(dir.path() + shippedFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("shipped");
    }
    // An empty failingStep matches none of the step names, so that row relies on the real file in
    // the way. The cause is a piece of text that must appear in the message, and error is the
    // system error number handed to the injected step.
    struct Case {
        const char* name;
        const char* profile;  // PROFILEDB
        bool fileInTheWay;
        const char* failingStep;
        int error;
        const char* cause;
    };
    const Case cases[] = {
        {"a file in the way", "$AppPath/Profile.mdb", true, "", 0, " is a file, not a folder"},
        {"read-only data folder", "$AppPath/Profile.mdb", false, "create", EROFS, "Read-only file system"},
        {"unwritable home", "$AppPath/Profile.mdb", false, "folder", EACCES, "Permission denied"},
        {"full disk", "$AppPath/Profile.mdb", false, "write", ENOSPC, "No space left on device"},
        {"unreadable program file", "$AppPath/Profile.mdb", false, "read", EACCES, "Permission denied"},
        {"full disk at the profile", "$UserData/Profile.mdb", false, "write", ENOSPC, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left either a folder or a plain file at this path, so both
        // ways of removing it are needed.
        QDir(data).removeRecursively();
        QFile::remove(data);
        // Creates the parent folder and then a plain file exactly where the data folder should be.
        if (c.fileInTheWay) {
            QDir().mkpath(QFileInfo(data).path());
            QFile f(data);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QString step = QString::fromLatin1(c.failingStep);
        // The hook is asked with the name of a step and answers a system error number, or 0 to let
        // the step go on. With "write" and ENOSPC, creating the copy succeeds and writing it
        // fails.
        rt::CopyFault::Install([step, error = c.error](const QString& at) { return at == step ? error : 0; });
        writeIni({QStringLiteral("PROFILEDB=") + QLatin1String(c.profile), "DATABASE=$UserData/Database/Demo.mdb"});
        host.messageBox->prompts.clear();
        Journal().clear();
        const bool started = start();
        // The hook is removed before the checks, because a failing ASSERT leaves the test and
        // would otherwise carry the fault into the next one.
        rt::CopyFault::Install(nullptr);

        EXPECT_FALSE(started);
        // The count must be right before the first prompt is taken from the list.
        ASSERT_EQ(host.messageBox->prompts.size(), 1) << host.messageBox->prompts.join(" | ").toStdString();
        const QString said = host.messageBox->prompts.first();
        EXPECT_TRUE(said.contains("your data folder " + data + ":")) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.cause))) << said.toStdString();
        EXPECT_FALSE(said.contains("Could not find file")) << said.toStdString();
        EXPECT_FALSE(Journal().join(" ").contains("OpenSession")) << Journal().join(" | ").toStdString();
        // With a file in the way there is no data folder whose contents could be listed.
        if (!c.fileInTheWay) {
            EXPECT_FALSE(QFile::exists(data + "/Database/Demo.mdb"));
            EXPECT_FALSE(QFile::exists(data + "/Profile.mdb"));
            for (const QString& folder : {data, data + "/Database"})
                EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{}) << folder.toStdString();
        }
    }
    QFile::remove(data);
    QDir(data).removeRecursively();
}

// The database the settings name for the start is not there (moved, removed), or cannot be opened:
// the message names the setting and the settings file that holds it, the user's own or the program
// folder's, so that the user can put it right; nothing is opened and the start ends.
TEST_F(StartUpTest, AStartDatabaseThatCannotBeOpenedIsToldNamingTheSettingAndItsFile)
{
    const QString data = Proc::UserDataFolder();
    ASSERT_FALSE(data.isEmpty());
    // The folder "moved" is not created, so this path leads nowhere, while the broken file exists
    // and fails only through the session.
    const QString moved = dir.filePath("moved/clients.mdb");
    const QString broken = databaseFile("broken.mdb");
    struct Case {
        const char* what;
        bool ownFile;  // the key in the user's own settings file, else in the program folder's
        QString database;
        int failOpenWith;
        QString said;
    };
    const Case cases[] = {
        {"a moved file named in the user's file", true, moved, 0,
         "Could not open database: " + moved + "\r\nThe file is not there (moved or removed). DATABASE in " + data +
             "/TBK.INI names it: name its new place there, or remove the line."},
        {"a moved file named in the program folder's file", false, moved, 0,
         "Could not open database: " + moved + "\r\nThe file is not there (moved or removed). DATABASE in " + dir.filePath("TBK.INI") +
             " names it: name its new place there, or remove the line."},
        {"a file that cannot be opened", true, broken, 13212, "Session failed\r\nDATABASE in " + data + "/TBK.INI names it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the user's settings file of the previous case, which would otherwise take
        // precedence over the program folder's.
        QDir(data).removeRecursively();
        // The program folder's file names a different database first. In the cases with an own
        // file, a message naming that path would show that the user's setting was ignored.
        writeIni({"DATABASE=" + dir.filePath("Database/Demo.mdb")});
        if (c.ownFile) {
            QDir().mkpath(data);
            QFile own(data + "/TBK.INI");
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
            own.write(("[TBK]\r\nDATABASE=" + c.database + "\r\n").toUtf8());
        } else {
            writeIni({"DATABASE=" + c.database});
        }
        session->failOpenWith = c.failOpenWith;
        host.messageBox->prompts.clear();
        Journal().clear();
        EXPECT_FALSE(start());
        EXPECT_EQ(host.messageBox->prompts, QStringList{c.said});
        // A missing file is noticed before the session is asked, so there is no OpenSession entry;
        // the broken file gets as far as one attempt.
        EXPECT_EQ(Journal().filter("OpenSession").size(), c.failOpenWith ? 1 : 0) << Journal().join(" | ").toStdString();
    }
    session->failOpenWith = 0;
    QDir(data).removeRecursively();
}

TEST_F(StartUpTest, RestartAfterProgramUpdateKeepsThePasswordOffTheCommandLine)
{
    writeIni({"DATABASE=" + databaseFile("clients.mdb")});
    // This number asks for a restart of the program and is not treated as a failure, hence the
    // different prompt and no "Error:" in the log.
    session->failOpenWith = 18300;
    EXPECT_FALSE(start());
    EXPECT_EQ(host.messageBox->prompts, QStringList{"The program will now re-start."});
    ASSERT_EQ(starter->runs.size(), 1);
    const auto& run = starter->runs[0];
    EXPECT_EQ(run.program, dir.path() + "/Orvo");
    // The restart passes the command string with the password cut out; the blank in front of it
    // remains at the end. The password travels in the new process's environment instead, where the
    // argument list does not show it.
    EXPECT_EQ(run.arguments, QStringList{QStringLiteral("\"Tallybook\" TBK Path=\"%1\" ").arg(dir.path())});
    EXPECT_EQ(run.environment.value("ORVO_CMDPWD"), "MavTX");
    EXPECT_FALSE(run.arguments.join(' ').contains("MavTX"));
    EXPECT_FALSE(logText().contains("Error:"));
}

// In contrast to the restart number, an ordinary error shows its own description, starts no
// program and is logged with the procedure and the number.
TEST_F(StartUpTest, FailureAfterTheSettingsIsReportedAndStartAnswersFalse)
{
    writeIni({"DATABASE=" + databaseFile("clients.mdb")});
    session->failOpenWith = 17800;
    EXPECT_FALSE(start());
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Session failed"});
    EXPECT_TRUE(starter->runs.isEmpty());
    EXPECT_TRUE(logLines().contains("--- modCommands::OpenSession Error:  (17800) Session failed"));
}

// While the settings are still being applied, start does not report errors itself: the error
// passes through the call by name and no message box appears.
TEST_F(StartUpTest, FailureBeforeTheSettingsReachesTheCaller)
{
    writeIni({"LOGOBJECTS=Orvo2.clsApplication"});
    runMain(commandString());
    auto commands = Commands::create();
    try {
        rt::CallByName(commands, "start");
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 13001);
    }
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
}

TEST_F(StartUpTest, CommandsMembers)
{
    writeIni({});
    ASSERT_TRUE(start());
    auto commands = Commands::create();

    // The two spellings differ in case only and must count as one form.
    commands->Form_Add("frmDetails");
    commands->Form_Add("FRMDETAILS");
    EXPECT_EQ(commands->MyFormList()->Count(), 1);

    auto handlerWindow = std::make_shared<FakeHandlerWindow>();
    main->active = handlerWindow;
    // Drops the entries of the start, so that the later comparison covers just the commands sent
    // here.
    Journal().clear();
    rt::CallByName(commands, "ExecCommand", rt::CallType::Method, {rt::Variant("cmdNewQuery"), rt::Variant("x")});

    // Requery unloads the parameter window when it is the active form.
    auto params = std::make_shared<FakeWindow>("frmSpecifyParams");
    params->visible = true;
    main->active = params;
    commands->Requery();
    EXPECT_EQ(params->unloadCount, 1);
    EXPECT_EQ(Journal(), QStringList({"window cmdNewQuery x"}));  // cmdRequery reaches no window

    // ActiveDesc: a visible results window, else nothing.
    auto results = std::make_shared<FakeResultsWindow>();
    main->active = results;
    // The results window is active but not visible yet, which is not enough for an answer.
    EXPECT_EQ(commands->ActiveDesc(), nullptr);
    results->visible = true;
    EXPECT_EQ(commands->ActiveDesc(), std::static_pointer_cast<KGUI_IShowResults>(results));
    EXPECT_EQ(rt::CallByName(commands, "ActiveDesc").toObject(), results);
    main->active = params;
    EXPECT_EQ(commands->ActiveDesc(), nullptr);
}

// The whole road as the shell takes it: the library's registration entry, the command string and
// main window published, Orvo2.Commands created by identifier, start called by name, with the real
// database layer opening the profile database file.
TEST_F(StartUpTest, HeadlessStartFromTheRegistryWithTheRealDatabaseLayer)
{
    // Takes out the fake layer set up by the fixture, so the profile file must really exist before
    // the start opens it.
    DatabaseLayer::Install(nullptr);
    const QString profile = dir.filePath("Profile.mdb");
    dao::DBEngine::instance().CreateDatabase(profile);
    writeIni({"LogTrace=No"});
    // The string is published directly and the main procedure is not called here, because creating
    // the first object of the library runs it.
    QX_LibGlobals2::QX_SetGlobal("CommandString", OP_Pair::create("CommandString", commandString(" StdFile")));

    rt::ObjectPtr commands = rt::CreateObject("Orvo2.Commands");
    ASSERT_TRUE(std::dynamic_pointer_cast<Commands>(commands));
    EXPECT_TRUE(FrameworkState::instance().MainRan);
    EXPECT_TRUE(main->items["cmdOpenDatabase"]);
    EXPECT_TRUE(rt::CallByName(commands, "start").toBool());

    auto db = std::dynamic_pointer_cast<dao::Database>(QX_LibGlobals2::QX_GetGlobal("DBProfile"));
    ASSERT_TRUE(db);
    // Compared as canonical paths, since the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(db->Name()).canonicalFilePath(), QFileInfo(profile).canonicalFilePath());
    EXPECT_TRUE(main->visible);
    EXPECT_EQ(globalValue("AppName"), "TBK");
    // A second object of the library does not run the main procedure again.
    FrameworkState::instance().AppTitle = "unchanged";
    rt::CreateObject("Orvo2.Commands");
    EXPECT_EQ(FrameworkState::instance().AppTitle, "unchanged");
}

}  // namespace
