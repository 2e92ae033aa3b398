// A remote command whose input files go to an ftp area: each file is uploaded into the job's folder
// (a ".bak" file under its base name), renamed to ".bak" and the job queued; a failed upload stops the
// submission and the job's row is marked aborted, with no file renamed.
#include "framework/MenuJobSupport.h"
#include "framework/core/KGUI_IFileTransfer.h"
#include "framework/core/OpLibBridge.h"
#include "framework/core/modFTP.h"
#include "framework/db/modDBParameters.h"
#include "jobs/FtpServer.h"
#include <QDir>
#include <QFile>

namespace {

class JobSubmitFtpTest : public MenuJobFixture {
protected:
    void SetUp() override
    {
        MenuJobFixture::SetUp();
        ASSERT_GT(server.port(), 0) << "python3-pyftpdlib did not start";
        work->Execute("CREATE TABLE ZuRez_Parameters (ParamName TEXT(50), ParamValue TEXT(255))");
        QX_LibGlobals::setQX_DB(work);
        modDBParameters::ResetParameters();
        modFTP::Settings settings;
        settings.ssl = "None";
        settings.loginsFile = dir.filePath("config/TBK/ftp-logins");
        settings.netrcFile = dir.filePath("no-netrc");
        KGUI_IFileTransfer::Install(std::make_shared<modFTP>(settings));
        command("cmdReport", {"InFiles", "text"}, "clsOperations", true);
        QX_LibGlobals::QX_CommandObjects()->Add(rt::Variant(rt::ObjectPtr(std::make_shared<FakeCommandObject>())), "clsOperations");
        in = dir.filePath("in");
        QDir().mkpath(in);
        writeInputs();
    }
    // The job's two input files (again, after a job renamed them).
    void writeInputs()
    {
        for (const char* name : {"a.csv", "b.bak"}) {
            QFile f(in + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name);
        }
    }
    void TearDown() override
    {
        KGUI_IFileTransfer::Install(nullptr);
        modDBParameters::ResetParameters();
        QX_LibGlobals::setQX_DB(nullptr);
        MenuJobFixture::TearDown();
    }
    void area(const QString& address)
    {
        work->Execute("DELETE FROM ZuRez_Parameters");
        work->Execute(QStringLiteral("INSERT INTO ZuRez_Parameters VALUES ('InFilesArea', '%1')").arg(address));
        modDBParameters::ResetParameters();
    }
    int dispatch()
    {
        try {
            runner->DispatchCommand(nullptr, "cmdReport",
                                    OpLibBridge::GetParameters("cmdReport", QStringLiteral("(\"%1/a.csv\", \"%1/b.bak\"), Weekly").arg(in)));
        } catch (const rt::RuntimeError& e) {
            return e.number();
        }
        return 0;
    }
    QByteArray served(const QString& relative) const
    {
        QFile f(server.root() + "/" + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    FtpServer server;
    QString in;
};

TEST_F(JobSubmitFtpTest, TheFilesGoIntoTheJobsFolderAndTheJobIsQueued)
{
    area(server.address("joe:s3cret", "area"));
    EXPECT_EQ(dispatch(), 0);
    EXPECT_EQ(served("area/Job1/a.csv"), "a.csv");
    EXPECT_EQ(served("area/Job1/b"), "b.bak");
    EXPECT_EQ(QDir(in).entryList(QDir::Files), QStringList({"a.csv.bak", "b.bak"}));
    ASSERT_EQ(jobs().size(), 1);
    EXPECT_TRUE(jobs()[0].startsWith("1 ann cmdReport SUBMITTED 1 ")) << jobs()[0].toStdString();
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Submitted job #1"});
    // The address held its password (as an older version stored it): once the files went, it is stored
    // without it, and the next job logs in with the password from the user's own store.
    EXPECT_EQ(modDBParameters::GetParameter("InFilesArea"), server.address("joe", "area"));
    writeInputs();
    EXPECT_EQ(dispatch(), 0);
    EXPECT_EQ(served("area/Job2/a.csv"), "a.csv");
}

TEST_F(JobSubmitFtpTest, AFailedUploadStopsTheSubmissionAndAbortsTheJob)
{
    area(server.address("joe:wrong", "area"));
    EXPECT_EQ(dispatch(), 16301);
    EXPECT_EQ(jobs(), QStringList{"1 ann cmdReport ABORT 1"});
    // Nothing renamed, nothing queued, nothing told as submitted.
    EXPECT_EQ(QDir(in).entryList(QDir::Files), QStringList({"a.csv", "b.bak"}));
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    EXPECT_EQ(served("area/Job1/a.csv"), "<none>");
    EXPECT_EQ(modDBParameters::GetParameter("InFilesArea"), server.address("joe:wrong", "area")) << "kept as it was";
}

TEST_F(JobSubmitFtpTest, AnAreaSavedWithItsPasswordIsStoredWithoutItAndStillLogsIn)
{
    // The user's own store of upload passwords, in a settings folder made for it.
    const QString logins = dir.filePath("config/TBK/ftp-logins");
    modFTP::Settings settings;
    settings.ssl = "None";
    settings.loginsFile = logins;
    settings.netrcFile = dir.filePath("no-netrc");
    KGUI_IFileTransfer::Install(std::make_shared<modFTP>(settings));
    area(server.address("joe:wrong", "area"));
    const QString address = server.address("joe:s3cret", "area");
    modFTP::SaveUploadArea(address, logins);
    // The database holds the address without the password; the store holds the password, its owner's alone.
    EXPECT_EQ(modDBParameters::GetParameter("InFilesArea"), server.address("joe", "area"));
    auto withPassword = work->OpenRecordset("SELECT Count(*) FROM ZuRez_Parameters WHERE ParamValue LIKE '*s3cret*'", dao::dbOpenSnapshot);
    EXPECT_EQ(withPassword->value(0).toLong(), 0);
    withPassword->Close();
    EXPECT_EQ(QFile::permissions(logins) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFile::permissions(QFileInfo(logins).path()) & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_EQ(dispatch(), 0);
    EXPECT_EQ(served("area/Job1/a.csv"), "a.csv");
    // A store that others may read is not used: the login is the anonymous one, which may not make the
    // job's folder.
    QFile::setPermissions(logins, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    writeInputs();
    EXPECT_NE(dispatch(), 0);
    EXPECT_EQ(served("area/Job2/a.csv"), "<none>");
}

}  // namespace
