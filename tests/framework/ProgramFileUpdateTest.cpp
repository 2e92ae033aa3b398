// Program-file updates from the database: the date comparison, the question, the files written in
// chunks into the Update folder, the installation's date advanced, and the clean-up of a failure.
#include "common/Proc.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/DatabaseTestSupport.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/ProgramFileUpdater.h"
#include "framework/db/modDBParameters.h"
#include <QDir>
#include <QFile>

namespace {

// The fixture points the program folder and application name at the test's own folder, so that
// TBK.INI, app.db and the Update folder all lie under dir. Each test then supplies up to three
// things: the database's LastClientUpdate, the rows of program files and the date in the ini file.
class ProgramFileUpdateTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        // The library's settings and the test's own reading of them both use dir/TBK.INI.
        useIni({});
        // These two values are shared by the whole process, so TearDown must put them back or
        // later tests would work in this test's folder.
        savedFolder = Proc::programFolder();
        savedName = Proc::applicationName();
        Proc::setProgramFolder(dir.path());
        Proc::setApplicationName(QStringLiteral("TBK"));
        db = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("app.db")));
        db->Execute(QStringLiteral("CREATE TABLE ZuRez_Parameters (ParamName TEXT, ParamValue TEXT)"));
        db->Execute(QStringLiteral(
            "CREATE TABLE ZuRez_ProgramFiles (fileName TEXT, FileBody BLOB, FileDate DATETIME, LastUpdated DATETIME)"));
        // The database is set before the parameters are reset, so that the next parameter read
        // goes to the new tables.
        QX_LibGlobals::setQX_DB(db);
        modDBParameters::ResetParameters();
    }
    void TearDown() override
    {
        // The library lets go of the database before it is closed, so that the global never refers
        // to a closed one.
        QX_LibGlobals::setQX_DB(nullptr);
        modDBParameters::ResetParameters();
        db->Close();
        Proc::setProgramFolder(savedFolder);
        Proc::setApplicationName(savedName);
        FrameworkFixture::TearDown();
    }
    // This adds a row and does not replace one, so a test that sets a second value has to empty
    // the table first.
    void setParameter(const QString& date)
    {
        db->Execute(QStringLiteral("INSERT INTO ZuRez_Parameters VALUES ('LastClientUpdate', ?)"), {rt::Variant(date)});
        modDBParameters::ResetParameters();
    }
    // The arguments do not follow the column order: FileDate is the third column but the last
    // argument here, since only one test sets it.
    void addFile(const QString& name, const QByteArray& body, const rt::Variant& lastUpdated,
                 const rt::Variant& fileDate = rt::Variant::null())
    {
        db->Execute(QStringLiteral("INSERT INTO ZuRez_ProgramFiles VALUES (?, ?, ?, ?)"),
                    {rt::Variant(name), rt::Variant(body), fileDate, lastUpdated});
    }
    QString updateFile(const QString& name) const { return dir.filePath(QStringLiteral("Update/") + name); }

    dao::DatabasePtr db;
    QString savedFolder, savedName;
};

const double kMarch1 = 46082;  // 1 March 2026
// Dates are day numbers, so this is 2 March 2026, one day later than an ini date of 2026-03-01.
const double kMarch2 = 46083;

// The row is newer than the ini date in both cases, yet nothing happens: the parameter alone
// decides whether rows are looked at.
TEST_F(ProgramFileUpdateTest, NothingToDoWhenInstallationIsCurrentOrParameterIsNotADate)
{
    addFile(QStringLiteral("a.bin"), "x", rt::Variant::date(kMarch2));
    writeIni({QStringLiteral("LastClientUpdate=2026-03-01")});
    for (const QString& param : {QStringLiteral("2026-03-01"), QStringLiteral("not a date")}) {
        db->Execute(QStringLiteral("DELETE FROM ZuRez_Parameters"));
        setParameter(param);
        EXPECT_EQ(dbtest::raisedBy([] { ProgramFileUpdater::CheckUpdates(); }).number, 0) << param.toStdString();
    }
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
    EXPECT_FALSE(QFile::exists(updateFile(QStringLiteral("a.bin"))));
}

// The ini file has no LastClientUpdate here, so the update is offered. The answer is queued before
// the call because the message box takes it during the call.
TEST_F(ProgramFileUpdateTest, DecliningRaises18000AndWritesNothing)
{
    setParameter(QStringLiteral("2026-03-02"));
    addFile(QStringLiteral("a.bin"), "x", rt::Variant::date(kMarch2));
    host.messageBox->answers.enqueue(rt::vbCancel);
    const auto r = dbtest::raisedBy([] { ProgramFileUpdater::CheckUpdates(); });
    EXPECT_EQ(r.number, 18000);
    EXPECT_EQ(r.description, QStringLiteral("Request cancelled"));
    ASSERT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_TRUE(host.messageBox->prompts[0].startsWith(QStringLiteral("Program files for ")));
    EXPECT_FALSE(QFile::exists(updateFile(QStringLiteral("a.bin"))));
    // The installation's date stays unset after a refusal.
    EXPECT_TRUE(Proc::ReadIni(QStringLiteral("LastClientUpdate")).isEmpty());
}

TEST_F(ProgramFileUpdateTest, WritesNewerRowsInChunksAndAdvancesTheInstallationDate)
{
    setParameter(QStringLiteral("2026-03-02"));
    writeIni({QStringLiteral("LastClientUpdate=2026-03-01")});
    // Longer than two chunks, shorter than three.
    QByteArray big(2 * ProgramFileUpdater::ChunkSize + 1234, '\0');
    // The bytes step by 7 and wrap at 256: byte 36 is 252 and byte 37 is 3. Zeros and high bytes
    // are therefore included, which a conversion to text would spoil.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    // FileDate 45000 lies well before the ini date, but the row is still written, because
    // LastUpdated is the date compared.
    addFile(QStringLiteral("big.so"), big, rt::Variant::date(kMarch2), rt::Variant::date(45000));
    addFile(QStringLiteral("same.so"), "old", rt::Variant::date(kMarch1));  // not later than the ini date
    host.messageBox->answers.enqueue(rt::vbOK);

    // Success also ends in a raised error: 18300 stops the program's start so that the user can
    // restart it.
    const auto r = dbtest::raisedBy([] { ProgramFileUpdater::CheckUpdates(); });
    EXPECT_EQ(r.number, 18300);
    EXPECT_EQ(r.description, QStringLiteral("Please re-start program to effect the changes"));
    QFile f(updateFile(QStringLiteral("big.so")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), big);
    EXPECT_FALSE(QFile::exists(updateFile(QStringLiteral("same.so"))));
    // The ini file receives the parameter's date, which makes the two equal, the state in which
    // the first test finds nothing to do.
    EXPECT_EQ(Proc::ReadIni(QStringLiteral("LastClientUpdate")), QStringLiteral("2026-03-02"));
}

// Without an ini date there is nothing to compare with, so even the row whose LastUpdated is null
// is written.
TEST_F(ProgramFileUpdateTest, MissingIniDateWritesEveryRow)
{
    setParameter(QStringLiteral("2026-03-02"));
    addFile(QStringLiteral("a.so"), "A", rt::Variant::date(kMarch1));
    addFile(QStringLiteral("b.so"), "B", rt::Variant::null());
    host.messageBox->answers.enqueue(rt::vbOK);
    EXPECT_EQ(dbtest::raisedBy([] { ProgramFileUpdater::CheckUpdates(); }).number, 18300);
    EXPECT_TRUE(QFile::exists(updateFile(QStringLiteral("a.so"))));
    EXPECT_TRUE(QFile::exists(updateFile(QStringLiteral("b.so"))));
}

// The valid row must disappear as well, because one failing name undoes the whole update.
TEST_F(ProgramFileUpdateTest, NameOutsideTheUpdateFolderFailsAndRemovesEveryPartialUpdate)
{
    setParameter(QStringLiteral("2026-03-02"));
    addFile(QStringLiteral("good.so"), "G", rt::Variant::date(kMarch2));
    addFile(QStringLiteral("../evil.so"), "E", rt::Variant::date(kMarch2));
    host.messageBox->answers.enqueue(rt::vbOK);
    const auto r = dbtest::raisedBy([] { ProgramFileUpdater::CheckUpdates(); });
    EXPECT_NE(r.number, 0);
    // Zero would mean that no error was raised and 18300 that the update succeeded; the number of
    // the failure itself is left open.
    EXPECT_NE(r.number, 18300);
    EXPECT_TRUE(r.description.startsWith(QStringLiteral("Error when downloading updated program file ")));
    // From inside Update, ../evil.so resolves to the folder above, which is dir, so that is where
    // a stray file would appear.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil.so"))));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Update"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(Proc::ReadIni(QStringLiteral("LastClientUpdate")).isEmpty());  // offered again next time
}

}  // namespace
