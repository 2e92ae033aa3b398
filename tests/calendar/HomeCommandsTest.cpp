// The one-time menu rows, help pages and the about screen on copies of the new-database template: the
// rows run once in menu order and are gone, also when one is refused (the rows not run are logged);
// topic numbers open pages of the program folder's help folders through the desktop-open service;
// the launcher starts by absolute path with "/about" and the template as one argument.
#include "home/HomeFakes.h"

#include "contacts/app/modHomeCommands.h"
#include "platform/runtime/ProgramStarter.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <sys/types.h>

using Clientbook::modHomeCommands;

namespace {

// Records the commands sent and refuses the one it is told.
class RefusingCommands : public QX_ICommandHandler {
public:
    QString refuse;
    QStringList sent;
    int Assess(const QString&, const QString&) override { return 0; }
    bool Execute(const QString& cmdControl, const QString& cmdTag) override
    {
        sent << cmdControl + QStringLiteral(" [") + cmdTag + QStringLiteral("]");
        return cmdControl != refuse;
    }
};

class HomeCommandsTest : public HomeFixture {
protected:
    void SetUp() override
    {
        statements << QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command, Params) VALUES "
                                     "('Once1', 'ONCEONLY', 10, 'cmdFirst', 'p1'), "
                                     "('Once2', 'OnceOnly', 20, 'cmdSecond', NULL), "
                                     "('Once3', 'ONCEONLY', 30, 'cmdThird', 'p3')")
                   << QStringLiteral("INSERT INTO ZuRez_Modules (Module, Module_Name, IsInstalled, IsReversible, IsApplication, "
                                     "Help_FileName) VALUES (3, 'Sales pack', -1, -1, 0, 'SalesPack.hlp'), "
                                     "(4, 'No help', -1, -1, 0, NULL), (5, 'Climbing', -1, -1, 0, '../../../etc/passwd'), "
                                     "(6, 'Sub folder', -1, -1, 0, 'sub/Pages.hlp'), (8, 'Old', -1, -1, 0, 'C:\\Help\\Old.hlp')")
                   << QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = 'Sales \"Pack\"; rm -rf ~' WHERE ParamName = 'Template'");
        HomeFixture::SetUp();
        commands = std::make_shared<RefusingCommands>();
        QX_LibGlobals::setQX_CommandHandler(commands);
    }
    // The menu rows as the framework loaded them: two menus mixed, in this order.
    void publishMenuRows()
    {
        const QStringList columns{"MenuItem", "Menu", "Command", "Params"};
        auto text = [](const char* t) { return t ? rt::Variant(QString::fromUtf8(t)) : rt::Variant::null(); };
        QVector<QVector<rt::Variant>> rows;
        for (const auto& r : std::initializer_list<std::array<const char*, 4>>{{"Home", "AutoExec", "ShowSwitchboard", nullptr},
                                                                                {"Once1", "ONCEONLY", "cmdFirst", "p1"},
                                                                                {"Swb", "Menu_Customers", "cmdExec", "X"},
                                                                                {"Once2", "OnceOnly", "cmdSecond", nullptr},
                                                                                {"Once3", "ONCEONLY", "cmdThird", "p3"}})
            rows << QVector<rt::Variant>{text(r[0]), text(r[1]), text(r[2]), text(r[3])};
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), HomeMenuRows::create(columns, rows));
    }
    static long onceRows() { return scalar("SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu = 'ONCEONLY'").toLong(); }
    void writePage(const QString& relative) const
    {
        const QString path = program + QStringLiteral("/help/") + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
    }
    std::shared_ptr<RefusingCommands> commands;
};

TEST_F(HomeCommandsTest, OneTimeRowsRunOnceInMenuOrderAndAreGone)
{
    publishMenuRows();
    ASSERT_EQ(onceRows(), 3);
    modHomeCommands::CheckOnceOnly();
    EXPECT_EQ(commands->sent, (QStringList{"cmdFirst [p1]", "cmdSecond []", "cmdThird [p3]"}));
    EXPECT_EQ(onceRows(), 0);
    // The framework's rows are read again when the menus reload: nothing is left to run.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), HomeMenuRows::create({"MenuItem", "Menu", "Command", "Params"}, {}));
    commands->sent.clear();
    modHomeCommands::CheckOnceOnly();
    EXPECT_TRUE(commands->sent.isEmpty());
}

TEST_F(HomeCommandsTest, ARefusedOneTimeRowStopsTheRestWhichAreLoggedAndGone)
{
    publishMenuRows();
    commands->refuse = QStringLiteral("cmdSecond");
    modHomeCommands::CheckOnceOnly();
    EXPECT_EQ(commands->sent, (QStringList{"cmdFirst [p1]", "cmdSecond []"}));
    EXPECT_EQ(onceRows(), 0);
    const QString log = logLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("One-time menu row not handled: Once2 (cmdSecond )"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("One-time menu row not run: Once3 (cmdThird p3)"))) << log.toStdString();
}

TEST_F(HomeCommandsTest, TheHomeScreenCommandRunsTheOneTimeRows)
{
    publishMenuRows();
    ASSERT_TRUE(exec(QStringLiteral("ShowSwitchboard")));
    EXPECT_TRUE(commands->sent.contains(QStringLiteral("cmdThird [p3]"))) << commands->sent.join(", ").toStdString();
    EXPECT_EQ(onceRows(), 0);
}

TEST_F(HomeCommandsTest, TopicNumbersOpenPagesOfTheModulesHelpFolders)
{
    for (const char* page : {"SalesPack/42.html", "SalesPack/index.html", "Clientbook/index.html", "Clientbook/7.html",
                             "Old/index.html"})
        writePage(QLatin1String(page));
    struct Case {
        const char* topic;
        const char* page;  // below the help folder; nullptr: nothing opened
    };
    const Case cases[] = {
        {"300042", "SalesPack/42.html"},
        {"300043", "SalesPack/index.html"},  // a topic without its page
        {"400042", "Clientbook/index.html"}, // a module without a help file: the short name's
        {"7", "Clientbook/7.html"},          // below 100000: module 0
        {"500007", "Clientbook/7.html"},     // a help file climbing out of the folder is ignored
        {"600007", "Clientbook/7.html"},     // so is one naming a sub-folder
        {"800001", "Old/index.html"},        // an old Windows path counts by its base name
        {"abc", nullptr},
        {"-5", nullptr},
    };
    ASSERT_TRUE(exec(QStringLiteral("NullOp")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        host.desktopOpen->opened.clear();
        // Texts that are no topic number do not get past the command's parser: asked directly.
        if (c.page)
            ASSERT_TRUE(exec(QStringLiteral("HelpContext"), QString::fromUtf8(c.topic))) << c.topic;
        else
            modHomeCommands::HelpContext(QString::fromUtf8(c.topic));
        const QStringList expected = c.page ? QStringList{program + QStringLiteral("/help/") + QLatin1String(c.page)} : QStringList{};
        EXPECT_EQ(host.desktopOpen->opened, expected) << c.topic;
    }
}

TEST_F(HomeCommandsTest, AHelpPageThatCannotOpenIsNoErrorAndTheUserIsToldWhichAndWhere)
{
    host.desktopOpen->result = false;
    EXPECT_TRUE(exec(QStringLiteral("HelpContext"), QStringLiteral("300042")));
    ASSERT_EQ(host.desktopOpen->opened.size(), 1);
    const QFileInfo page(host.desktopOpen->opened.first());
    EXPECT_EQ(host.messageBox->prompts.value(0),
              "The file " + page.fileName() + " could not be opened: no program on this computer is set up to open it.\r\nIt is in the folder " +
                  QDir::toNativeSeparators(page.absolutePath()));
}

TEST_F(HomeCommandsTest, AboutStartsTheLauncherWithTheTemplateAsOneArgument)
{
    ASSERT_TRUE(exec(QStringLiteral("ShowAbout")));
    ASSERT_EQ(starter->runs.size(), 1);
    EXPECT_EQ(starter->runs[0].program, program + QStringLiteral("/TBK"));
    EXPECT_EQ(starter->runs[0].arguments, (QStringList{"/about", "Sales \"Pack\"; rm -rf ~"}));
    EXPECT_TRUE(starter->runs[0].environment.isEmpty());
}

TEST_F(HomeCommandsTest, AboutWithoutTheLauncherReachesTheErrorReport)
{
    ProgramStarter::Install(nullptr);
    const auto raised = dbtest::raisedBy([&] { exec(QStringLiteral("ShowAbout")); });
    EXPECT_EQ(raised.number, 53);
    EXPECT_EQ(raised.description, QStringLiteral("File not found: ") + program + QStringLiteral("/TBK"));
}

TEST_F(HomeCommandsTest, WithoutAProgramFolderNothingStartsOrOpensFromTheRoot)
{
    ASSERT_TRUE(exec(QStringLiteral("NullOp")));
    state().ApplicationFolder.clear();
    EXPECT_EQ(dbtest::raisedBy([&] { exec(QStringLiteral("ShowAbout")); }).number, 53);
    EXPECT_TRUE(starter->runs.isEmpty());
    EXPECT_TRUE(exec(QStringLiteral("HelpContext"), QStringLiteral("7")));
    EXPECT_TRUE(host.desktopOpen->opened.isEmpty());
}

// The command lines of this user's processes whose program is the given path.
QList<std::pair<pid_t, QStringList>> processesOf(const QString& program)
{
    QList<std::pair<pid_t, QStringList>> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile f(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QStringList args;
        for (const QByteArray& a : f.readAll().split('\0'))
            args << QString::fromLocal8Bit(a);
        if (!args.isEmpty() && args.first() == program)
            found << std::make_pair(pid, args.mid(1, 2));
    }
    return found;
}

TEST_F(HomeCommandsTest, AboutStartsTheRealLauncherOffscreen)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("offscreen")) << "the launcher must not need a display";
    const QString bin = QCoreApplication::applicationDirPath();
    ASSERT_TRUE(QFile::exists(bin + QStringLiteral("/TBK"))) << "build the target TBK";
    ProgramStarter::Install(nullptr);
    state().ApplicationFolder = bin;
    ASSERT_TRUE(exec(QStringLiteral("ShowAbout")));
    QList<std::pair<pid_t, QStringList>> seen;
    QElapsedTimer t;
    t.start();
    while ((seen = processesOf(bin + QStringLiteral("/TBK"))).isEmpty() && t.elapsed() < 5000)
        QThread::msleep(20);
    ASSERT_FALSE(seen.isEmpty()) << "the launcher is running";
    EXPECT_EQ(seen.first().second, (QStringList{"/about", "Sales \"Pack\"; rm -rf ~"}));
    // The splash would close by itself after its pause; the test ends the process it started.
    for (const auto& [pid, args] : seen)
        if (args.value(0) == QLatin1String("/about"))
            ::kill(pid, SIGTERM);
}

}  // namespace
