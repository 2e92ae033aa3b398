// Uploads to an ftp server on loopback: into a folder made on the way, as the address's user, the
// anonymous login or the login of the user's netrc file, through a proxy login; the errors 16300 to
// 16303, 16777 and 17888; a stop during the transfer; an empty file; no password in any status text.
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/modFTP.h"
#include "jobs/FtpServer.h"
#include "platform/runtime/RuntimeError.h"
#include "support/QStringPrinter.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The application services the upload uses: status texts and the event pump.
class UploadApp : public rt::Object, public QX_IApplication {
public:
    QStringList statuses;
    int checks = 0;
    std::function<void()> onCheck;
    void ReportError() override {}
    void ReportStatus(const QString& text, bool) override { statuses << text; }
    void CheckEvents() override
    {
        ++checks;
        if (onCheck)
            onCheck();
    }
    rt::ObjectPtr CreateObject(const QString&, const rt::ObjectPtr&) override { return nullptr; }
};

class FtpUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port(), 0) << "python3-pyftpdlib did not start";
        app = std::make_shared<UploadApp>();
        QX_LibGlobals::setQX_Application(app);
        settings.ssl = QStringLiteral("None");
        settings.netrcFile = local.filePath(QStringLiteral("no-netrc"));
    }
    void TearDown() override { QX_LibGlobals::setQX_Application(nullptr); }

    QString makeFile(const QString& name, const QByteArray& content)
    {
        const QString path = local.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QByteArray served(const QString& relative) const
    {
        QFile f(server.root() + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // The error number the upload raises (0: none) and its text.
    int upload(const QString& path, const QString& address, const QString& name, QString* text = nullptr)
    {
        try {
            modFTP(settings).FtpUpload(path, address, name);
        } catch (const rt::RuntimeError& e) {
            if (text)
                *text = e.description();
            return e.number();
        }
        return 0;
    }

    FtpServer server;
    QTemporaryDir local;
    modFTP::Settings settings;
    std::shared_ptr<UploadApp> app;
};

TEST_F(FtpUploadTest, TheFileGoesIntoAFolderMadeOnTheWayAndReplacesAnOlderOne)
{
    const QString path = makeFile("sales.csv", QByteArray("Sale,Amount\r\n1,10\r\n\x00\xff", 21));
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(upload(path, server.address("joe:s3cret", "in/area/Job7"), "sales.csv"), 0);
    EXPECT_EQ(served("in/area/Job7/sales.csv"), QByteArray("Sale,Amount\r\n1,10\r\n\x00\xff", 21));
    // The program's folder stays as it was.
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_EQ(app->statuses.first(), "Uploading file " + path);
    EXPECT_EQ(app->statuses.last(), "File sales.csv: 100% transferred");
    EXPECT_GT(app->checks, 0);
    for (const QString& s : app->statuses)
        EXPECT_FALSE(s.contains("s3cret")) << s.toStdString();

    // Sent again under another content: the file is replaced. A name with blanks and "%" is sent as
    // it is.
    makeFile("sales.csv", "new");
    EXPECT_EQ(upload(path, server.address("joe:s3cret", "in/area/Job7/"), "sales.csv"), 0);
    EXPECT_EQ(served("in/area/Job7/sales.csv"), "new");
    EXPECT_EQ(upload(path, server.address("joe:s3cret", "in/area/Job7"), "my 100% file"), 0);
    EXPECT_EQ(served("in/area/Job7/my 100% file"), "new");
    EXPECT_TRUE(server.logText().contains("USER 'joe' logged in"));
}

TEST_F(FtpUploadTest, AnEmptyFileIsWhollySent)
{
    const QString path = makeFile("empty.txt", QByteArray());
    EXPECT_EQ(upload(path, server.address("joe:s3cret", "Job1"), "empty.txt"), 0);
    EXPECT_EQ(served("Job1/empty.txt"), QByteArray());
    EXPECT_TRUE(QFile::exists(server.root() + "/Job1/empty.txt"));
    EXPECT_EQ(app->statuses.last(), "File empty.txt: 100% transferred");
}

TEST_F(FtpUploadTest, LoginsOfTheAddressNetrcAndProxy)
{
    const QString path = makeFile("a.txt", "a");
    // One token before "@": the anonymous login.
    EXPECT_EQ(upload(path, server.address("whoever", "pub"), "anon.txt"), 16302);  // it may not make the folder...
    QDir().mkpath(server.root() + "/pub");
    EXPECT_EQ(upload(path, server.address("whoever", "pub"), "anon.txt"), 0);  // ...but may write into one
    EXPECT_EQ(served("pub/anon.txt"), "a");
    EXPECT_TRUE(server.logText().contains("USER 'anonymous' logged in"));

    // The same address with the user's netrc file holding the host's login.
    settings.netrcFile = local.filePath("netrc");
    QFile netrc(settings.netrcFile);
    ASSERT_TRUE(netrc.open(QIODevice::WriteOnly));
    netrc.write("machine 127.0.0.1 login joe password s3cret\n");
    netrc.close();
    EXPECT_EQ(upload(path, server.address("whoever", "byNetrc"), "n.txt"), 0);
    EXPECT_EQ(served("byNetrc/n.txt"), "a");

    // Through a proxy (here the server itself): the user becomes "user@host".
    settings.netrcFile.clear();
    settings.proxy = "127.0.0.1";
    settings.proxyPort = QString::number(server.port());
    EXPECT_EQ(upload(path, "ftp://alice:pw@realhost/viaProxy", "p.txt"), 0);
    EXPECT_EQ(served("viaProxy/p.txt"), "a");
    EXPECT_TRUE(server.logText().contains("USER 'alice@realhost' logged in"));
}

TEST_F(FtpUploadTest, FailuresRaiseTheirErrors)
{
    const QString path = makeFile("a.txt", "a");
    QDir().mkpath(server.root() + "/ro");
    makeFile("x", "x");
    QFile::copy(local.filePath("x"), server.root() + "/ro/taken");
    struct Case {
        const char* what;
        QString file;
        QString address;
        QString name;
        QString proxy, proxyPort;
        int error;
        QString text;
    } cases[] = {
        {"wrong password", path, server.address("joe:wrong", "x"), "a.txt", "", "", 16301,
         QStringLiteral("Cannot connect to server 127.0.0.1:%1").arg(server.port())},
        {"no server", path, "ftp://joe:s3cret@127.0.0.1:1/x", "a.txt", "", "", 16301, "Cannot connect to server 127.0.0.1:1"},
        {"folder may not be made", path, server.address("rita:r", "ro/new"), "a.txt", "", "", 16302,
         "Cannot change directory to ro/new"},
        {"a file in the folder's way", path, server.address("joe:s3cret", "ro/taken/x"), "a.txt", "", "", 16302,
         "Cannot change directory to ro/taken/x"},
        {"control character in the folder", path, server.address("joe:s3cret", "in\r\nDELE x"), "a.txt", "", "", 16302,
         "Cannot change directory to in\r\nDELE x"},
        {"may not write", path, server.address("rita:r", "ro"), "a.txt", "", "", 16303, "could not upload " + path},
        {"control character in the name", path, server.address("joe:s3cret", "in"), "a\r\nDELE b", "", "", 16303,
         "could not upload " + path},
        {"no local file", local.filePath("gone.txt"), server.address("joe:s3cret", "in"), "gone.txt", "", "", 16303,
         "could not upload " + local.filePath("gone.txt")},
        {"no local folder", local.filePath("nowhere/a.txt"), server.address("joe:s3cret", "in"), "a.txt", "", "", 16300,
         "Folder " + local.filePath("nowhere") + " does not exist or is unaccessible"},
        {"proxy port not a number", path, server.address("joe:s3cret", "in"), "a.txt", "127.0.0.1", "abc", 16777,
         "ProxyPort must be a number"},
        {"no ftp address", path, "http://joe:s3cret@127.0.0.1/in", "a.txt", "", "", 9001,
         "Invalid syntax of upload URL http://joe:****@127.0.0.1/in"},
        {"bad address", path, "ftp://joe:s3cret@/in", "a.txt", "", "", 9002, "Invalid syntax of upload URL ftp://joe:****@/in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.proxy = c.proxy;
        settings.proxyPort = c.proxyPort;
        app->statuses.clear();
        QString text;
        EXPECT_EQ(upload(c.file, c.address, c.name, &text), c.error);
        EXPECT_EQ(text, c.text);
        for (const QString& s : app->statuses + QStringList{text})
            EXPECT_FALSE(s.contains("s3cret")) << s.toStdString();
    }
    EXPECT_FALSE(QFile::exists(server.root() + "/ro/a.txt"));
}

TEST_F(FtpUploadTest, TlsIsTakenWhenOfferedAndCanBeRequired)
{
    // The server offers no TLS: by default the transfer goes on without it; "Require" refuses it.
    const QString path = makeFile("a.txt", "a");
    struct Case {
        const char* ssl;
        int error;
    } cases[] = {{"", 0}, {"None", 0}, {"require", 16301}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssl);
        settings.ssl = c.ssl;
        EXPECT_EQ(upload(path, server.address("joe:s3cret", "tls"), "a.txt"), c.error);
    }
    EXPECT_TRUE(server.logText().contains("AUTH TLS")) << server.logText().toStdString();
}

TEST_F(FtpUploadTest, AProxyPortThatIsNoNumberFailsBeforeAnyConnection)
{
    const QString path = makeFile("a.txt", "a");
    settings.proxy = "127.0.0.1";
    settings.proxyPort = "abc";
    EXPECT_EQ(upload(path, server.address("joe:s3cret", "in"), "a.txt"), 16777);
    // A connection made afterwards is the first the server sees.
    settings.proxy.clear();
    settings.proxyPort.clear();
    EXPECT_EQ(upload(path, server.address("joe:s3cret", "in"), "a.txt"), 0);
    ASSERT_TRUE(server.awaitLog("(disconnect)"));
    EXPECT_EQ(server.logText().count("FTP session opened (connect)"), 1);
}

TEST_F(FtpUploadTest, AStopDuringTheTransferEndsItAndClosesTheConnection)
{
    const QString path = makeFile("big.bin", QByteArray(32 * 1024 * 1024, 'x'));
    // The user presses stop once some of the file went.
    app->onCheck = [this] {
        if (!app->statuses.isEmpty() && app->statuses.last().startsWith("File big.bin: ") &&
            app->statuses.last() != "File big.bin: 0% transferred")
            rt::raise(18000, "frmWait", "Request cancelled");
    };
    QString text;
    EXPECT_EQ(upload(path, server.address("joe:s3cret", "Job9"), "big.bin", &text), 18000);
    EXPECT_EQ(text, "Request cancelled");
    ASSERT_TRUE(server.awaitLog("(disconnect)"));
    EXPECT_LT(served("Job9/big.bin").size(), 32 * 1024 * 1024);
}

}  // namespace
