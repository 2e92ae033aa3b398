// Program files downloaded from the database reach the program folder only whole: each is written
// under a partial name and renamed, a manifest of sizes and checksums is written last, and a download
// cut off at any point (a kill) leaves nothing the shell would install.
#include "support/UpdateFolderFiles.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/DatabaseTestSupport.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/ProgramFileUpdater.h"
#include "framework/db/modDBParameters.h"
#include "shell/desktop/MainMain.h"
#include <QDir>
#include <QFile>

namespace {

// Thrown from inside the download to stand for the process being killed there: nothing after that
// point runs, not even the clean-up of a failed download.
struct Killed {};

// The application object: its event yield between chunks is where the kill happens.
class KillingApplication : public QX_IApplication {
public:
    int checks = 0;
    int killAtCheck = 0;
    void ReportError() override {}
    void ReportStatus(const QString&, bool) override {}
    void CheckEvents() override
    {
        if (++checks == killAtCheck)
            throw Killed{};
    }
    rt::ObjectPtr CreateObject(const QString&, const rt::ObjectPtr&) override { return nullptr; }
};

class ProgramFileDownloadTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        useIni({});
        savedFolder = Proc::programFolder();
        savedName = Proc::applicationName();
        Proc::setProgramFolder(dir.path());
        Proc::setApplicationName(QStringLiteral("TBK"));
        FrameworkState::instance().AppPath = dir.path();
        db = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("app.db")));
        db->Execute(QStringLiteral("CREATE TABLE ZuRez_Parameters (ParamName TEXT, ParamValue TEXT)"));
        db->Execute(QStringLiteral(
            "CREATE TABLE ZuRez_ProgramFiles (fileName TEXT, FileBody BLOB, FileDate DATETIME, LastUpdated DATETIME)"));
        db->Execute(QStringLiteral("INSERT INTO ZuRez_Parameters VALUES ('LastClientUpdate', '2026-03-02')"));
        QX_LibGlobals::setQX_DB(db);
        QX_LibGlobals::setQX_Application(app);
        modDBParameters::ResetParameters();

        // Three chunks, then one.
        big = QByteArray(2 * ProgramFileUpdater::ChunkSize + 1234, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 13);
        addFile(QStringLiteral("libBig.so"), big);
        addFile(QStringLiteral("Help.chm"), "help text");
        writeFile(QStringLiteral("libBig.so"), "old library");
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_Application(nullptr);
        QX_LibGlobals::setQX_DB(nullptr);
        modDBParameters::ResetParameters();
        db->Close();
        Proc::setProgramFolder(savedFolder);
        Proc::setApplicationName(savedName);
        FrameworkFixture::TearDown();
    }
    void addFile(const QString& name, const QByteArray& body)
    {
        db->Execute(QStringLiteral("INSERT INTO ZuRez_ProgramFiles VALUES (?, ?, Null, ?)"),
                    {rt::Variant(name), rt::Variant(body), rt::Variant::date(46083)});
    }
    void writeFile(const QString& name, const QByteArray& body)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList updateFiles() const
    {
        return QDir(dir.filePath(QStringLiteral("Update"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    static QByteArray line(const QByteArray& body, const char* name)
    {
        return updatefiles::manifestLine(body, QString::fromUtf8(name));
    }

    std::shared_ptr<KillingApplication> app = std::make_shared<KillingApplication>();
    dao::DatabasePtr db;
    QByteArray big;
    QString savedFolder, savedName;
};

TEST_F(ProgramFileDownloadTest, AWholeDownloadHasItsManifestAndIsInstalledAtTheNextStart)
{
    host.messageBox->answers.enqueue(rt::vbOK);
    EXPECT_EQ(dbtest::raisedBy([] { ProgramFileUpdater::CheckUpdates(); }).number, 18300);
    EXPECT_EQ(app->checks, 4) << "one event yield per chunk";
    EXPECT_EQ(updateFiles(), (QStringList{"Help.chm", "Update.manifest", "libBig.so"})) << "no partial file is left";
    const QByteArray manifest = readFile(QStringLiteral("Update/Update.manifest"));
    EXPECT_EQ(manifest, line(big, "libBig.so") + line("help text", "Help.chm"));

    int waits = 0;
    EXPECT_EQ(MainMain::ApplyUpdates(dir.path(), [&] { ++waits; }).size(), 2);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(readFile(QStringLiteral("libBig.so")), big);
    EXPECT_EQ(readFile(QStringLiteral("Help.chm")), "help text");
    EXPECT_TRUE(updateFiles().isEmpty());
}

TEST_F(ProgramFileDownloadTest, ADownloadKilledAnywhereInstallsNothing)
{
    struct Case {
        const char* name;
        int killAtCheck;
    } cases[] = {
        {"after the first chunk of the first file", 1},
        {"after the second chunk of the first file", 2},
        {"after the first file's last chunk", 3},
        {"after the second file's only chunk", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.filePath(QStringLiteral("Update"))).removeRecursively();
        app->checks = 0;
        app->killAtCheck = c.killAtCheck;
        host.messageBox->answers.enqueue(rt::vbOK);
        EXPECT_THROW(ProgramFileUpdater::CheckUpdates(), Killed);

        // Nothing under the name of a program file is short, and there is no manifest.
        EXPECT_FALSE(updateFiles().contains(QStringLiteral("Update.manifest")));
        if (updateFiles().contains(QStringLiteral("libBig.so"))) {
            EXPECT_EQ(readFile(QStringLiteral("Update/libBig.so")), big);
        }
        EXPECT_FALSE(updateFiles().contains(QStringLiteral("Help.chm")));

        // The next start installs none of it and clears the folder.
        EXPECT_TRUE(MainMain::ApplyUpdates(dir.path(), {}).isEmpty());
        EXPECT_EQ(readFile(QStringLiteral("libBig.so")), "old library");
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Help.chm"))));
        EXPECT_TRUE(updateFiles().isEmpty());
        // The installation's date is not advanced: the update is offered again.
        EXPECT_TRUE(Proc::ReadIni(QStringLiteral("LastClientUpdate")).isEmpty());
    }
}

TEST_F(ProgramFileDownloadTest, ARowNamedLikeTheManifestIsRefused)
{
    addFile(QStringLiteral("update.MANIFEST"), "x");
    host.messageBox->answers.enqueue(rt::vbOK);
    const auto r = dbtest::raisedBy([] { ProgramFileUpdater::CheckUpdates(); });
    EXPECT_EQ(r.number, 75);
    EXPECT_TRUE(updateFiles().isEmpty());
}

}  // namespace
