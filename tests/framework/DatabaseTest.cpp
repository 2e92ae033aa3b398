// The framework's database class: the work copy of a database file, the claim on work-file names, the
// kind of an ODBC database (against the SQLite ODBC driver), the command string's credentials and the
// connection errors.
#include "framework/DatabaseTestSupport.h"
#include "framework/db/DB_WorkFile.h"
#include "framework/db/clsDatabase.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/TableDef.h"
#include <functional>
#include <sqlite3.h>
#include <memory>
#include <vector>

using dbtest::raisedBy;

namespace {

// The tests here compare exact names such as Temp001.tmp and whole folder listings. That works
// because DatabaseFixture points TEMP at a private folder and puts a fresh Blank.mdb into the
// program folder before the test body runs. The helper's file holds one example of each thing an
// opening has to treat differently.
class DatabaseTest : public dbtest::DatabaseFixture {
protected:
    // A shared database file: a local table, a table it links from a third file, a system table and
    // a stored query.
    QString makeSharedFile()
    {
        // The linked file comes first, so that the link appended further down points at a table
        // that already exists.
        const QString third = dir.filePath(QStringLiteral("third.mdb"));
        dbtest::makeFile(third, {"CREATE TABLE Rates (Code TEXT(10), Rate DOUBLE)", "INSERT INTO Rates VALUES ('A', 1.5)"});
        const QString path = dir.filePath(QStringLiteral("shared.mdb"));
        // MSysObjects is there to be left out of the work copy, and the InternationalSupport row
        // with 'yes' is what later makes IsInternational true.
        dbtest::makeFile(path, {"CREATE TABLE Customers (Id LONG, Name TEXT(40))", "INSERT INTO Customers VALUES (1, 'Ann')",
                                "CREATE TABLE MSysObjects (Id LONG)",
                                "CREATE TABLE ZuRez_Parameters (ParamName TEXT(50), ParamValue TEXT(255))",
                                "INSERT INTO ZuRez_Parameters VALUES ('InternationalSupport', 'yes')"});
        // makeFile runs SQL statements and closes its database, so the link and the stored query
        // are added through a second opening with the database layer's own objects.
        auto shared = dao::DBEngine::instance().OpenDatabase(path);
        auto link = shared->CreateTableDef(QStringLiteral("Rates"));
        link->setConnect(QStringLiteral(";DATABASE=") + third);
        link->setSourceTableName(QStringLiteral("Rates"));
        shared->TableDefs()->Append(link);
        shared->CreateQueryDef(QStringLiteral("qryCustomers"), QStringLiteral("SELECT Name FROM Customers WHERE Id = 1"));
        shared->Close();
        return path;
    }
};

// Follows one opening from its properties through the work copy's tables and queries to the state
// after Close. The same rows are read through the work copy and through a separate opening of the
// shared file, which shows where a change lands.
TEST_F(DatabaseTest, AFileIsWorkedOnThroughItsWorkCopy)
{
    const QString path = makeSharedFile();
    auto db = clsDatabase::create();
    db->OpenDatabase(path);

    EXPECT_EQ(db->DatabaseType, "ACCESS");
    EXPECT_EQ(db->Connect_Type, "FILE");
    // A file's connect string is the path behind ";DATABASE=", while DatabaseName keeps the plain
    // path.
    EXPECT_EQ(db->Connect_String, ";DATABASE=" + path);
    EXPECT_EQ(db->DatabaseName, path);
    EXPECT_TRUE(db->IsInternational);
    // A file database gets an empty suffix; for an ODBC connection the suffix carries the time and
    // a token.
    EXPECT_EQ(db->ConnectionSuffix(), "");
    EXPECT_EQ(db->System_WorkFile, workFolder() + "/Temp001.tmp");
    // The mask keeps just the read bits of group and others, so zero means that other accounts
    // cannot list the work folder.
    EXPECT_EQ(QFileInfo(workFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    const dao::DatabasePtr work = db->QX_DB();
    ASSERT_TRUE(work);
    // For a file, QX_DB() gives the work copy and OpenedDatabase() a different object. On an ODBC
    // connection both are the same, as TheKindIsFoundByProbing checks.
    EXPECT_NE(work, db->OpenedDatabase());
    auto tables = work->TableDefs();
    ASSERT_TRUE(tables->Exists("Customers"));
    // A local table of the shared file turns into a link in the work copy: same name, same source
    // table, with the connect string of the shared file.
    EXPECT_EQ(tables->Item(QStringLiteral("Customers"))->Connect(), db->Connect_String);
    EXPECT_EQ(tables->Item(QStringLiteral("Customers"))->SourceTableName(), "Customers");
    ASSERT_TRUE(tables->Exists("Rates"));
    // A table that is itself a link keeps its original target. The work copy goes straight to
    // third.mdb and not by way of the shared file.
    EXPECT_EQ(tables->Item(QStringLiteral("Rates"))->Connect(), ";DATABASE=" + dir.filePath("third.mdb"));
    EXPECT_FALSE(tables->Exists("MSysObjects"));
    EXPECT_TRUE(work->QueryDefs()->Exists("qryCustomers"));
    // The stored query runs inside the work copy, where its Customers is the link, so 'Ann' comes
    // from the shared file through two steps.
    EXPECT_EQ(dbtest::column(work, "SELECT Name FROM qryCustomers"), QStringList{"Ann"});
    EXPECT_EQ(dbtest::column(work, "SELECT Rate FROM Rates"), QStringList{"1.5"});

    // Rows written through the work copy reach the shared file; temporary tables stay out of it.
    work->Execute("INSERT INTO Customers VALUES (2, 'Bob')");
    // SELECT INTO without a target database creates its table where the statement runs, which is
    // the work copy. The count of 2 covers Ann and the Bob just inserted through the link.
    work->Execute("SELECT Name INTO TEMP_T_00001 FROM Customers");
    EXPECT_EQ(dbtest::column(work, "SELECT COUNT(*) FROM TEMP_T_00001"), QStringList{"2"});
    {
        auto shared = dao::DBEngine::instance().OpenDatabase(path);
        EXPECT_EQ(dbtest::column(shared, "SELECT COUNT(*) FROM Customers"), QStringList{"2"});
        EXPECT_FALSE(shared->TableDefs()->Exists("TEMP_T_00001"));
        shared->Close();
    }
    EXPECT_TRUE(logLines().contains("Connect_String=;DATABASE=" + path));
    EXPECT_TRUE(logLines().contains("DatabaseType = ACCESS, Connect_Type=FILE"));

    // Closed cleanly, the work file stays, marked for the next opening to reuse.
    db->Close();
    EXPECT_FALSE(db->IsOpen());
    // The mark is a separate empty-or-not file beside the work file, named with "-kept" added; a
    // later claim looks for its presence before it reuses the copy.
    EXPECT_EQ(workFiles(), QStringList({"Temp001.tmp", "Temp001.tmp-kept"}));
}

// Every value is checked twice: directly through IsNationalCharacterSetting, and by opening a file
// that stores it as InternationalSupport. The two must agree, or the property would differ from
// the rule.
TEST_F(DatabaseTest, NationalCharactersFollowTheParameterAsTheStructureEngineReadsIt)
{
    // Case and surrounding blanks do not matter, and a single letter is enough: "t" and " Yes "
    // count as yes. "1" and an empty value count as no.
    const std::pair<const char*, bool> cases[] = {{"Yes", true},  {"yes", true},  {"Y", true},   {"TRUE", true},
                                                  {"t", true},    {" Yes ", true}, {"F", false}, {"No", false},
                                                  {"1", false},   {"", false}};
    int n = 0;
    for (const auto& [value, national] : cases) {
        EXPECT_EQ(clsDatabase::IsNationalCharacterSetting(QLatin1String(value)), national) << value;
        // The counter gives each value a file of its own, national1.mdb to national10.mdb, so no
        // opening sees the parameter of an earlier case.
        const QString path = dir.filePath(QStringLiteral("national%1.mdb").arg(++n));
        dbtest::makeFile(path, {"CREATE TABLE ZuRez_Parameters (ParamName TEXT(50), ParamValue TEXT(255))",
                                QStringLiteral("INSERT INTO ZuRez_Parameters VALUES ('InternationalSupport', '%1')").arg(QLatin1String(value))});
        auto db = clsDatabase::create();
        db->OpenDatabase(path);
        EXPECT_EQ(db->IsInternational, national) << value;
        db->Close();
    }
}

// Two objects have the same shared file open in one process. A work file in use must keep its name
// and contents while the other object comes and goes.
TEST_F(DatabaseTest, ASecondCopyNeverTakesTheFirstOnesWorkFile)
{
    const QString path = makeSharedFile();
    auto first = clsDatabase::create();
    first->OpenDatabase(path);
    auto second = clsDatabase::create();
    second->OpenDatabase(path);
    EXPECT_EQ(QFileInfo(first->System_WorkFile).fileName(), "Temp001.tmp");
    EXPECT_EQ(QFileInfo(second->System_WorkFile).fileName(), "Temp002.tmp");
    // This table exists in the first object's work copy alone, so reading it after the second
    // object is gone proves that the copy was not touched.
    first->QX_DB()->Execute("SELECT Name INTO TEMP_T_00001 FROM Customers");

    second.reset();  // released: its own work file is kept for reuse, the first one's stays in use
    // Temp001.tmp has no "-kept" beside it because the first object still uses it. A mark there
    // would offer a file in use to the next claim.
    EXPECT_EQ(workFiles(), QStringList({"Temp001.tmp", "Temp002.tmp", "Temp002.tmp-kept"}));
    EXPECT_EQ(dbtest::column(first->QX_DB(), "SELECT Name FROM TEMP_T_00001"), QStringList{"Ann"});

    // Re-opening on the same object gives up its old work file, and takes it again as it was kept; the
    // session's temporary table went with the connection.
    first->OpenDatabase(path);
    EXPECT_EQ(first->System_WorkFile, workFolder() + "/Temp001.tmp");
    EXPECT_EQ(workFiles(), QStringList({"Temp001.tmp", "Temp002.tmp", "Temp002.tmp-kept"}));
    EXPECT_FALSE(first->QX_DB()->TableDefs()->Exists("TEMP_T_00001"));
    // Destroying the object without calling Close() keeps its work file as well, so both files now
    // carry the mark.
    first.reset();
    EXPECT_EQ(workFiles(), QStringList({"Temp001.tmp", "Temp001.tmp-kept", "Temp002.tmp", "Temp002.tmp-kept"}));
}

// The schema cookie of a closed database file (the header's bytes 40 to 43): every schema change
// moves it.
quint32 schemaCookie(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(40))
        return 0;
    const QByteArray b = file.read(4);
    // SQLite stores the number with the highest byte first: bytes 0, 0, 1, 5 give 256 + 5 = 261.
    // The step through quint8 matters where char is signed, since a byte of 0x80 or more would
    // otherwise fill the upper bits with ones.
    return b.size() == 4 ? (quint32(quint8(b[0])) << 24) | (quint32(quint8(b[1])) << 16) | (quint32(quint8(b[2])) << 8) |
                               quint32(quint8(b[3]))
                         : 0;
}

TEST_F(DatabaseTest, AKeptWorkFileIsTakenAgainAndChangedOnlyWhereTheFileChanged)
{
    const QString path = makeSharedFile();
    const QString workPath = workFolder() + "/Temp001.tmp";
    // Another station writes the file all along: neither opening waits for it (the work copy's own
    // changes lock only the work copy).
    sqlite3* station = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &station, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once while other connections may still read. An
    // opening that tried to write to the shared file would therefore have to wait or fail here.
    ASSERT_EQ(sqlite3_exec(station, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto db = clsDatabase::create();
    db->OpenDatabase(path);
    db->Close();
    // Read after Close(), because the helper looks at the bytes on disk and not through a
    // connection.
    const quint32 cookie = schemaCookie(workPath);
    // Without this check two failed reads would both give 0 and the comparison after the second
    // opening would pass for nothing.
    ASSERT_NE(cookie, 0u);

    // An unchanged file: the kept copy is taken as it stands, its schema untouched, and it works as a
    // fresh one does.
    db->OpenDatabase(path);
    // The lock must be given up before the block below changes the file through its own
    // connection.
    sqlite3_exec(station, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(station);
    EXPECT_EQ(db->System_WorkFile, workPath);
    EXPECT_EQ(dbtest::column(db->QX_DB(), "SELECT Name FROM qryCustomers"), QStringList{"Ann"});
    EXPECT_EQ(dbtest::column(db->QX_DB(), "SELECT Rate FROM Rates"), QStringList{"1.5"});
    EXPECT_EQ(db->QX_DB()->TableDefs()->Item(QStringLiteral("Rates"))->Connect(), ";DATABASE=" + dir.filePath("third.mdb"));
    db->Close();
    // An equal cookie means that the second opening ran no schema change on the copy, so links and
    // queries were not dropped and made again.
    EXPECT_EQ(schemaCookie(workPath), cookie);

    // The file changed: a table added, one dropped, a link pointed at another file, a query changed and
    // one added. The kept copy follows it.
    const QString fourth = dir.filePath(QStringLiteral("fourth.mdb"));
    // The same table name with another rate tells the targets apart: 1.5 comes from third.mdb, 2.5
    // from fourth.mdb.
    dbtest::makeFile(fourth, {"CREATE TABLE Rates (Code TEXT(10), Rate DOUBLE)", "INSERT INTO Rates VALUES ('B', 2.5)"});
    {
        auto shared = dao::DBEngine::instance().OpenDatabase(path);
        shared->Execute("CREATE TABLE Orders (Id LONG)");
        shared->Execute("INSERT INTO Orders VALUES (7)");
        shared->Execute("DROP TABLE ZuRez_Parameters");
        // Rates is deleted and added again under the same name with another connect string. A
        // comparison of table names alone would miss this change.
        shared->TableDefs()->Delete(QStringLiteral("Rates"));
        auto link = shared->CreateTableDef(QStringLiteral("Rates"));
        link->setConnect(QStringLiteral(";DATABASE=") + fourth);
        link->setSourceTableName(QStringLiteral("Rates"));
        shared->TableDefs()->Append(link);
        shared->QueryDefs()->Delete(QStringLiteral("qryCustomers"));
        // The query also keeps its name but now selects Id, so a stale copy would answer
        // differently from the "1" expected below.
        shared->CreateQueryDef(QStringLiteral("qryCustomers"), QStringLiteral("SELECT Id FROM Customers WHERE Name = 'Ann'"));
        shared->CreateQueryDef(QStringLiteral("qryOrders"), QStringLiteral("SELECT Id FROM Orders"));
        shared->Close();
    }
    db->OpenDatabase(path);
    EXPECT_EQ(db->System_WorkFile, workPath);
    const dao::DatabasePtr work = db->QX_DB();
    EXPECT_EQ(dbtest::column(work, "SELECT Id FROM qryCustomers"), QStringList{"1"});
    EXPECT_EQ(dbtest::column(work, "SELECT Id FROM qryOrders"), QStringList{"7"});
    EXPECT_EQ(dbtest::column(work, "SELECT Rate FROM Rates"), QStringList{"2.5"});
    EXPECT_EQ(work->TableDefs()->Item(QStringLiteral("Rates"))->Connect(), ";DATABASE=" + fourth);
    EXPECT_FALSE(work->TableDefs()->Exists("ZuRez_Parameters"));
    db->Close();

    // A kept copy that turns out damaged is replaced by a fresh one.
    {
        QFile damaged(workPath);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The text has 15 characters and the length of 16 takes in its closing zero byte, which
        // makes SQLite's file signature. With 4080 filler bytes the file is 4096 bytes long: its
        // start looks like a database, and the damage shows when the rest is read.
        damaged.write(QByteArray("SQLite format 3", 16) + QByteArray(4080, 'x'));
    }
    db->OpenDatabase(path);
    EXPECT_EQ(db->System_WorkFile, workPath);
    EXPECT_EQ(dbtest::column(db->QX_DB(), "SELECT Id FROM qryOrders"), QStringList{"7"});
    // The lines are joined because QStringList::contains matches whole entries, and here just a
    // part of the entry is known.
    EXPECT_TRUE(logLines().join("\n").contains("The kept working file was replaced"));
}

// Works on DB_WorkFile directly. For each case a first claim fills and keeps the file, something
// happens to it, and a second claim must either take it unchanged or start from the template
// again.
TEST_F(DatabaseTest, OnlyAFileKeptAfterACleanCloseOfTheSameTemplateIsTakenAsItStands)
{
    const QString folder = dir.filePath("kept");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString blank = program + "/Blank.mdb";
    QFile templateFile(blank);
    ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
    const QByteArray templateBytes = templateFile.readAll();
    const QString other = dir.filePath("Other.mdb");
    {
        QFile otherFile(other);
        ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly));
        // The other template begins with the same bytes and is 512 bytes longer, so it has to be
        // told apart by more than its beginning.
        otherFile.write(templateBytes + QByteArray(512, '\0'));
    }
    const QString work = folder + "/Temp001.tmp";
    // An unreadable or missing file gives an empty array, which equals none of the contents
    // expected below.
    auto contents = [&] {
        QFile f(work);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto overwrite = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    // The added text marks a copy that has been worked on: it survives a reuse and is gone after a
    // fresh copy of the template.
    const QByteArray used = templateBytes + QByteArray("used");

    // afterKeep runs between the two claims, and templatePath is the template of the second claim;
    // the first one uses Blank.mdb in all the cases.
    struct Case {
        const char* what;
        std::function<void()> afterKeep;
        QString templatePath;
        bool reused;
    };
    const Case cases[] = {
        {"kept", [] {}, blank, true},
        {"the run ended without closing", [&] { QFile::remove(work + "-kept"); }, blank, false},
        {"a journal beside it", [&] { overwrite(work + "-journal", "journal"); }, blank, false},
        {"another template", [] {}, other, false},
        {"not a database file", [&] { overwrite(work, "left over"); }, blank, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block ends the first claim before the second is made. While it lived, the
            // name Temp001.tmp would still be taken and the second claim would get another one.
            auto claim = DB_WorkFile::Claim(folder, blank);
            ASSERT_EQ(claim->Path(), work);
            overwrite(work, used);
            claim->Keep();
        }
        EXPECT_EQ(contents(), used);  // the object's end lets a kept file be
        c.afterKeep();
        auto again = DB_WorkFile::Claim(folder, c.templatePath);
        EXPECT_EQ(again->Reused(), c.reused);
        // Claimed, it carries no mark: a run that ends without closing leaves a file never reused.
        EXPECT_FALSE(QFile::exists(work + "-kept"));
        EXPECT_FALSE(QFile::exists(work + "-journal"));
        if (c.reused) {
            EXPECT_EQ(contents(), used);
        } else {
            QFile t(c.templatePath);
            ASSERT_TRUE(t.open(QIODevice::ReadOnly));
            // A file that is not reused must match the template of this claim byte for byte, so in
            // the "another template" case the longer one counts.
            EXPECT_EQ(contents(), t.readAll());
        }
        // Release deletes the file, which leaves the folder empty and lets the next case start at
        // Temp001.tmp again.
        again->Release();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
    }
}

TEST_F(DatabaseTest, WorkFileNamesAreClaimedUntilReleased)
{
    const QString folder = dir.filePath("claims");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString blank = program + "/Blank.mdb";
    QFile templateFile(blank);
    ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
    const QByteArray templateBytes = templateFile.readAll();

    // A leftover of an ended run is taken again, and its journal is not played back into the copy.
    for (const char* name : {"/Temp001.tmp", "/Temp001.tmp-journal"}) {
        // The file object closes at the end of each pass, so both leftovers are on disk before the
        // first claim. No "-kept" lies beside them, so the contents must come from the template.
        QFile leftover(folder + QLatin1String(name));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("left over");
    }
    std::vector<std::unique_ptr<DB_WorkFile>> claims;
    claims.push_back(DB_WorkFile::Claim(folder, blank));
    EXPECT_EQ(claims.back()->Path(), folder + "/Temp001.tmp");
    EXPECT_FALSE(QFile::exists(folder + "/Temp001.tmp-journal"));
    QFile copy(claims.back()->Path());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), templateBytes);

    claims.push_back(DB_WorkFile::Claim(folder, blank));
    EXPECT_EQ(claims.back()->Path(), folder + "/Temp002.tmp");
    claims.front()->Release();
    EXPECT_FALSE(QFile::exists(folder + "/Temp001.tmp"));
    // The new claim exists before the assignment destroys the old, already released object. That
    // object's end must not touch the name; otherwise the loop below would take 001 a second time
    // and stop at Temp099.tmp.
    claims.front() = DB_WorkFile::Claim(folder, blank);
    EXPECT_EQ(claims.front()->Path(), folder + "/Temp001.tmp");

    // Two claims are held at this point, so 98 more bring the last one to number 100.
    while (claims.size() < 100)
        claims.push_back(DB_WorkFile::Claim(folder, blank));
    EXPECT_EQ(claims.back()->Path(), folder + "/Temp100.tmp");
    const auto raised = raisedBy([&] { DB_WorkFile::Claim(folder, blank); });
    EXPECT_EQ(raised.number, 13456);
    EXPECT_EQ(raised.description, "Can't find suitable filename for the working file");
    // These claims end without Keep(), and then the destructor removes the file, unlike in the
    // kept cases above.
    claims.clear();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

// The same object goes through two failures, a missing database and a missing template, and must
// report itself closed after both.
TEST_F(DatabaseTest, FailuresLeaveTheObjectClosed)
{
    auto db = clsDatabase::create();
    const QString missing = dir.filePath("missing.mdb");
    const auto raised = raisedBy([&] { db->OpenDatabase(missing); });
    EXPECT_EQ(raised.number, 13212);
    EXPECT_EQ(raised.description, "Could not open database: " + missing);
    EXPECT_FALSE(db->IsOpen());

    // Without the template no work file is left behind either.
    const QString path = makeSharedFile();
    QFile::remove(program + "/Blank.mdb");
    // The database itself exists this time, so the runtime's file-not-found error for the template
    // comes through and not 13212.
    EXPECT_EQ(raisedBy([&] { db->OpenDatabase(path); }).number, rt::errFileNotFound);
    EXPECT_FALSE(db->IsOpen());
    EXPECT_EQ(workFiles(), QStringList());
}

// ---- ODBC ------------------------------------------------------------------------------------------

class DatabaseOdbcTest : public DatabaseTest {
protected:
    // The base set-up goes first because it makes the folders the tests write to. available() also
    // writes the private ODBC configuration on its first call, which has to happen before a
    // connection is tried.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (!dbtest::OdbcDriver::available())
            GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    }
    // An SQLite file plays the server. Customers is in it regardless, and the further tables are
    // the ones the probing looks for.
    QString serverFile(const QString& name, const QStringList& tables)
    {
        QStringList statements{"CREATE TABLE Customers (Id LONG, Name TEXT(40))"};
        for (const QString& table : tables)
            statements << "CREATE TABLE " + table + " (Id LONG)";
        const QString path = dir.filePath(name);
        dbtest::makeFile(path, statements);
        return path;
    }
};

// The kind follows from which system tables answer: User_Tables means ORACLE, even with syscolumns
// present, and syscolumns alone means SQLSRV. With neither, the opening is refused although the
// connection itself works.
TEST_F(DatabaseOdbcTest, TheKindIsFoundByProbing)
{
    struct Case {
        QStringList tables;
        QString kind;
    };
    const Case cases[] = {
        {{"syscolumns"}, "SQLSRV"},
        {{"User_Tables"}, "ORACLE"},
        {{"User_Tables", "syscolumns"}, "ORACLE"},
        {{}, ""},
    };
    // The whole part is the day, the fraction the time: 9 * 3600 + 5 * 60 + 7 = 32707 seconds of
    // 86400, which is 09:05:07 and gives the suffix its "_090507".
    host.clock->current = rt::DateValue{46000.0 + (9 * 3600 + 5 * 60 + 7) / 86400.0};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tables.join(",").toStdString());
        const QString text = dbtest::OdbcDriver::connectText(serverFile(QStringLiteral("server%1.db").arg(++n), c.tables));
        auto db = clsDatabase::create();
        if (c.kind.isEmpty()) {
            const auto raised = raisedBy([&] { db->OpenDatabase(text); });
            EXPECT_EQ(raised.number, 11200);
            EXPECT_EQ(raised.description, "Unknown database type: only Access/SQL server/Oracle are supported");
            EXPECT_FALSE(db->IsOpen());
            continue;
        }
        // mid(4) cuts off the upper-case "ODBC" and leaves the text from the first semicolon on.
        db->OpenDatabase("odbc" + text.mid(4));  // the prefix in any case
        EXPECT_EQ(db->DatabaseType, c.kind);
        EXPECT_EQ(db->Connect_Type, "ODBC");
        // The time of opening, then a token that keeps connections of the same second apart.
        EXPECT_TRUE(db->ConnectionSuffix().startsWith("_090507"));
        // Seven characters for "_090507" leave six for the token.
        EXPECT_EQ(db->ConnectionSuffix().size(), 13);
        EXPECT_EQ(db->QX_DB(), db->OpenedDatabase());
        EXPECT_EQ(db->System_WorkFile, "");
        EXPECT_EQ(dbtest::column(db->QX_DB(), "SELECT COUNT(*) FROM Customers"), QStringList{"0"});
    }
    // ODBC connections work without a work copy, so after all the cases the folder holds no file.
    EXPECT_EQ(workFiles(), QStringList());
}

TEST_F(DatabaseOdbcTest, TheCommandStringsCredentialsAreAddedQuotedAndNeverLogged)
{
    FrameworkState& fs = FrameworkState::instance();
    fs.CmdUid = "joe";
    // ";" separates attributes and "}" ends a quoted value, so this password would cut the connect
    // text short if it were added as it stands.
    fs.CmdPwd = "Zq7;x}";
    const QString text = dbtest::OdbcDriver::connectText(serverFile("server.db", {"syscolumns"}));
    auto db = clsDatabase::create();
    db->OpenDatabase(text);  // a password with ";" and "}" does not break the connect text
    EXPECT_EQ(db->DatabaseType, "SQLSRV");
    // Here the text brings a user and password of its own while the command string's are still
    // set, and the connection must still succeed.
    db->OpenDatabase(text + ";UID=ann;PWD=Other7");
    EXPECT_EQ(db->DatabaseType, "SQLSRV");

    // A failed connection logs the driver's message, with neither password.
    EXPECT_EQ(raisedBy([&] { db->OpenDatabase("ODBC;DSN=NoSuchSource;PWD=Other7"); }).number, 19001);
    // Destroyed before the log is read, so that lines written while closing are searched too.
    db.reset();
    const QString log = logText();
    // The search uses the part before the semicolon, so it also finds a password that was cut off
    // or quoted.
    EXPECT_FALSE(log.contains("Zq7")) << log.toStdString();
    EXPECT_FALSE(log.contains("Other7")) << log.toStdString();
    // Shows that the connect string was logged at all; with an empty log the two checks above
    // would pass without meaning.
    EXPECT_TRUE(log.contains("Connect_String=ODBC;")) << log.toStdString();
}

// The number depends on what the object had open before: 19000 when it opens its own database
// again, 19001 for an object that had no connection.
TEST_F(DatabaseOdbcTest, AFailedReconnectionIs19000AndAnyOtherFailure19001)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("server")));
    const QString text = dbtest::OdbcDriver::connectText(serverFile("server/sales.db", {"syscolumns"}));
    auto db = clsDatabase::create();
    db->OpenDatabase(text);
    EXPECT_EQ(db->DatabaseType, "SQLSRV");

    auto other = clsDatabase::create();
    const auto first = raisedBy([&] { other->OpenDatabase("ODBC;DSN=Stock"); });
    EXPECT_EQ(first.number, 19001);
    EXPECT_EQ(first.description, "Could not connect to the database: ODBC;DSN=Stock");

    // The server goes away: opening the same database again is a failed re-connection.
    ASSERT_TRUE(QDir(dir.filePath("server")).removeRecursively());
    const auto again = raisedBy([&] { db->OpenDatabase(db->DatabaseName); });
    EXPECT_EQ(again.number, 19000);
    EXPECT_FALSE(db->IsOpen());
}

}  // namespace
