// Server databases through unixODBC, tested against the SQLite ODBC driver installed on this machine
// and registered by the test in a private odbcinst.ini.
#include "DaoTestSupport.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/Error.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace dao;
using daotest::errorOf;

namespace {

// Used both as the section name in odbcinst.ini and as the DRIVER attribute of the connect string;
// the two must agree for the driver manager to find the library.
const QString kDriver = QStringLiteral("SQLite3 DAO Test");

// Asks the package manager for the files of the driver's package first, then tries fixed paths. An
// empty result means that no driver was found, which makes the tests of the fixture skip.
QString driverLibrary()
{
    QProcess p;
    p.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("libsqliteodbc")});
    // Where dpkg does not exist or takes longer than ten seconds this is false, and the search
    // goes on with the fixed paths.
    if (p.waitForFinished(10000))
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.endsWith(QStringLiteral("/libsqlite3odbc.so")))
                return line;
    for (const char* c : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                          "/usr/lib/odbc/libsqlite3odbc.so"})
        if (QFile::exists(QString::fromLatin1(c)))
            return QString::fromLatin1(c);
    return QString();
}

// Prepares a database file through the DAO engine, then opens the same file again through ODBC.
// After SetUp the inherited db is the database of the ODBC connection, so what the tests run on it
// goes through the driver.
class DaoOdbcTest : public daotest::DaoFixture {
protected:
    // Runs once before the first test, so the driver is registered and the environment set before
    // anything connects.
    static void SetUpTestSuite()
    {
        config = new QTemporaryDir;
        library = driverLibrary();
        // Leaves library empty; SetUp reads that as the sign to skip.
        if (library.isEmpty())
            return;
        QFile ini(config->filePath(QStringLiteral("odbcinst.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The second place marker occurs twice, and arg() fills both with the library's path, so
        // Driver and Setup name the same file.
        ini.write(QStringLiteral("[%1]\nDescription=SQLite 3 for the tests\nDriver=%2\nSetup=%2\n").arg(kDriver, library).toUtf8());
        ini.close();
        // Opening for writing creates an empty file, so that ODBCINI names a file that exists but
        // defines no data source.
        QFile(config->filePath(QStringLiteral("odbc.ini"))).open(QIODevice::WriteOnly);
        // ODBCSYSINI holds a directory and ODBCINSTINI a file name within it, while ODBCINI holds
        // a full path. The last argument of 1 replaces values that are already set.
        setenv("ODBCSYSINI", QFile::encodeName(config->path()).constData(), 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
        setenv("ODBCINI", QFile::encodeName(config->filePath(QStringLiteral("odbc.ini"))).constData(), 1);
    }
    // Deleting the QTemporaryDir removes both ini files with it, so this has to wait until the
    // last test has finished with its connections.
    static void TearDownTestSuite()
    {
        delete config;
        config = nullptr;
    }
    void SetUp() override
    {
        if (library.isEmpty())
            GTEST_SKIP() << "the SQLite ODBC driver is not installed";
        DaoFixture::SetUp();
        // Closes the database the base fixture opened, because db is given the server connection
        // further down.
        db->Close();
        // (The SQLite driver reads its own attributes without brace quoting, so the path stays plain.)
        path = dir.filePath(QStringLiteral("server.db"));
        // The DAO engine writes the table, so its column types and its one row are known before
        // the driver reads them. The file is closed again before the ODBC connection opens it.
        auto file = DBEngine::instance().CreateDatabase(path);
        daotest::makeTable(file, QStringLiteral("Client"),
                           {{"Id", dbLong, 0, dbAutoIncrField}, {"Name", dbText, 40}, {"Since", dbDate}, {"Active", dbBoolean},
                            {"Balance", dbDouble}, {"Notes", dbMemo}});
        // Ann is the only client at the start of each test, and the counts below build on that.
        // Her date 44197.5 is noon on 1 January 2021, the half being half a day, and her note of
        // 10,000 characters is long enough to need reading in pieces.
        file->Execute(QStringLiteral("INSERT INTO Client (Name, Since, Active, Balance, Notes) VALUES (?, ?, ?, ?, ?)"),
                      {rt::Variant("Ann"), rt::Variant::date(44197.5), rt::Variant(true), rt::Variant(10.25),
                       rt::Variant(QString(10000, QLatin1Char('n')))});
        file->Close();
        ws = DBEngine::instance().CreateWorkspace(QStringLiteral("ODBC"), QString(), QString(), dbUseODBC);
        // The inner call adds DRIVER to the bare "ODBC", and the outer one adds DATABASE to that
        // result.
        connectText = ConnectString::appendAttribute(ConnectString::appendAttribute(QStringLiteral("ODBC"), QStringLiteral("DRIVER"), kDriver),
                                                     QStringLiteral("DATABASE"), path);
        db = ws->OpenConnection(QStringLiteral("New"), dbDriverNoPrompt, false, connectText)->Database();
    }

    // Static because the directory and the library's path serve the whole suite, while the members
    // below are made anew for each test.
    static inline QTemporaryDir* config = nullptr;
    static inline QString library;
    WorkspacePtr ws;
    QString connectText;
};

TEST_F(DaoOdbcTest, ConnectsRunsAndReads)
{
    EXPECT_EQ(db->DbmsName(), QStringLiteral("SQLite"));
    EXPECT_TRUE(db->Connect().startsWith(QStringLiteral("ODBC;")));

    // The name holds both kinds of quote, and the date and the balance have fractions; as bound
    // values they must come back unchanged from the select below.
    db->Execute(QStringLiteral("INSERT INTO Client (Name, Since, Active, Balance) VALUES (?, ?, ?, ?)"),
                {rt::Variant("O'Neil \"Jr\""), rt::Variant::date(45000.75), rt::Variant(false), rt::Variant(-3.5)});
    EXPECT_EQ(db->RecordsAffected(), 1);
    db->Execute(QStringLiteral("UPDATE Client SET Balance = Balance + 1"));
    // Both clients are updated: Ann's balance goes from 10.25 to 11.25, which is checked below.
    EXPECT_EQ(db->RecordsAffected(), 2);

    auto rs = db->OpenRecordset(QStringLiteral("SELECT Id, Name, Since, Active, Balance, Notes FROM Client ORDER BY Id"), dbOpenSnapshot);
    EXPECT_EQ(rs->RecordCount(), 2);
    // The column is found although the statement spells it "Since".
    EXPECT_EQ(rs->Fields(QStringLiteral("since"))->Type(), dbDate);
    EXPECT_EQ(rs->value(QStringLiteral("Id")), rt::Variant(1));
    EXPECT_EQ(rs->value(QStringLiteral("Since")), rt::Variant::date(44197.5));
    EXPECT_EQ(rs->value(QStringLiteral("Balance")).toDouble(), 11.25);
    EXPECT_EQ(rs->value(QStringLiteral("Notes")).toString().size(), 10000);  // read in pieces
    rs->MoveNext();
    EXPECT_EQ(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("O'Neil \"Jr\""));
    EXPECT_EQ(rs->value(QStringLiteral("Since")), rt::Variant::date(45000.75));
    EXPECT_FALSE(rs->value(QStringLiteral("Active")).toBool());
    // The insert above named no Notes, so the column holds Null and not an empty text.
    EXPECT_TRUE(rs->value(QStringLiteral("Notes")).isNull());
    rs->MovePrevious();
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    db->Execute(QStringLiteral("DELETE FROM Client WHERE Id = ?"), {rt::Variant(2)});
    // Runs the select again; with client 2 deleted, the count falls from 2 to 1.
    rs->Requery();
    EXPECT_EQ(rs->RecordCount(), 1);

    auto tables = db->TableDefs();
    // The catalogue, too, finds names in any case.
    ASSERT_TRUE(tables->Exists(QStringLiteral("client")));
    auto fields = tables->Item(QStringLiteral("Client"))->Fields();
    EXPECT_EQ(fields->Count(), 6);
    EXPECT_EQ(fields->Item(QStringLiteral("Name"))->Type(), dbText);
    EXPECT_EQ(fields->Item(QStringLiteral("Name"))->Size(), 40);
    EXPECT_TRUE(tables->Item(QStringLiteral("Client"))->Indexes()->Item(0)->Primary());
}

TEST_F(DaoOdbcTest, ReportsTheDriversErrors)
{
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("SELECT * FROM NoSuchTable")); }), errOdbcCallFailed);
    auto errors = DBEngine::instance().Errors();
    // The driver's own message comes first and the general DAO error last, so a failed call leaves
    // at least two entries. ASSERT stops the test before the entries are indexed.
    ASSERT_GE(errors->Count(), 2);
    EXPECT_TRUE(errors->Item(0)->Description().contains(QStringLiteral("NoSuchTable"))) << errors->Item(0)->Description().toStdString();
    EXPECT_EQ(errors->Item(0)->SQLState().size(), 5);
    EXPECT_EQ(errors->Item(errors->Count() - 1)->Number(), errOdbcCallFailed);
    EXPECT_EQ(errors->Item(errors->Count() - 1)->Description(), QStringLiteral("ODBC--call failed."));
    EXPECT_EQ(errorOf([&] { db->OpenRecordset(QStringLiteral("SELEKT 1"), dbOpenSnapshot); }), errOdbcCallFailed);
    // Columns and indexes can be added to a server's table, but appending a whole new table is
    // refused.
    EXPECT_EQ(errorOf([&] { db->TableDefs()->Append(db->CreateTableDef(QStringLiteral("X"))); }), errNotSupported);
}

TEST_F(DaoOdbcTest, AFailedConnectionNeverShowsThePassword)
{
    // The braces let the password hold a semicolon, so its end can be found only by following the
    // quoting and not by looking for the next semicolon.
    const QString bad = QStringLiteral("ODBC;DRIVER={No Such Driver};UID=sa;PWD={s3cr;et}");
    const int err = errorOf([&] { ws->OpenConnection(QStringLiteral("New"), dbDriverNoPrompt, false, bad); });
    EXPECT_EQ(err, errOdbcConnectFailed);
    auto errors = DBEngine::instance().Errors();
    // Without at least one error the loop below would pass with nothing checked.
    ASSERT_GE(errors->Count(), 1);
    for (const auto& e : *errors)
        EXPECT_FALSE(e->Description().contains(QStringLiteral("s3cr"))) << e->Description().toStdString();
    // Asking to prompt with nothing to connect to answers as a cancelled dialog did.
    EXPECT_EQ(errorOf([&] { ws->OpenConnection(QStringLiteral("New"), dbDriverPrompt, false, QString()); }), errCancelled);
}

TEST_F(DaoOdbcTest, TransactionsAndCancel)
{
    ws->BeginTrans();
    db->Execute(QStringLiteral("INSERT INTO Client (Name) VALUES ('Temp')"));
    ws->Rollback();
    // Ann alone is left: the workspace's rollback took back the insert made through db, whose
    // connection was opened from that workspace.
    EXPECT_EQ(db->OpenRecordset(QStringLiteral("SELECT * FROM Client"), dbOpenSnapshot)->RecordCount(), 1);

    // OpenRecordset blocks the test's own thread until the statement ends, so the cancel has to
    // come from another one. The loop polls for up to about ten seconds (2,000 times 5 ms) and
    // ends early once the statement is running.
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && !db->StillExecuting(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        db->Connection()->Cancel();
    });
    const int err = errorOf([&] {
        // Counting up to two thousand million rows keeps the driver busy far longer than the other
        // thread needs to cancel.
        db->OpenRecordset(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000000000) "
                                         "SELECT Count(*) FROM c"),
                          dbOpenSnapshot);
    });
    // Has to come before the checks: the thread uses db by reference, and destroying a std::thread
    // that was not joined ends the program.
    canceller.join();
    EXPECT_EQ(err, errCancelled);  // the driver's HY008
    EXPECT_FALSE(db->StillExecuting());
    // A cancelled statement leaves the connection usable for the next one.
    EXPECT_EQ(db->OpenRecordset(QStringLiteral("SELECT 2 * 21"), dbOpenSnapshot)->value(0).toLong(), 42);
}

TEST_F(DaoOdbcTest, AStatementWithOneResultHasNoNextResult)
{
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Name FROM Client"), dbOpenSnapshot);
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("Ann"));
    // Moving on past the only result leaves the set open but empty, without fields and at both
    // ends at once; a second call answers false again and raises no error.
    EXPECT_FALSE(rs->NextRecordset());
    EXPECT_EQ(rs->Fields()->Count(), 0);
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Bof());
    EXPECT_FALSE(rs->NextRecordset());
    rs->Close();
    // The connection serves the next statement.
    auto again = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Client"), dbOpenSnapshot);
    EXPECT_EQ(again->value(0).toInt(), 1);
}

}  // namespace

// The table definitions of a server change it through its own definition statements: a column
// added and dropped, an index over it created and dropped, each seen again in the catalogue.
TEST_F(DaoOdbcTest, TableDefinitionsAddAndDropColumnsAndIndexes)
{
    auto table = db->TableDefs()->Item(QStringLiteral("Client"));
    table->Fields()->Append(table->CreateField(QStringLiteral("Region"), dbText, 30));
    table->Fields()->Append(table->CreateField(QStringLiteral("Visits"), dbLong));
    auto index = table->CreateIndex(QStringLiteral("IX_Client_Region"));
    // The index gets its field before it is appended, because an index of no column cannot be
    // written as a statement.
    index->Fields()->Append(index->CreateField(QStringLiteral("Region")));
    table->Indexes()->Append(index);

    // Writes to both new columns, which works only if the server itself has them.
    db->Execute(QStringLiteral("INSERT INTO Client (Name, Region, Visits) VALUES (?, ?, ?)"),
                {rt::Variant("Bo"), rt::Variant("North"), rt::Variant(3)});
    auto again = db->TableDefs()->Item(QStringLiteral("Client"));
    // Refreshed so that the types and sizes checked below are read again and not taken from the
    // objects appended above.
    again->Fields()->Refresh();
    EXPECT_EQ(again->Fields()->Item(QStringLiteral("Region"))->Type(), dbText);
    EXPECT_EQ(again->Fields()->Item(QStringLiteral("Region"))->Size(), 30);
    EXPECT_EQ(again->Fields()->Item(QStringLiteral("Visits"))->Type(), dbLong);
    ASSERT_TRUE(again->Indexes()->Exists(QStringLiteral("IX_Client_Region")));
    EXPECT_EQ(again->Indexes()->Item(QStringLiteral("IX_Client_Region"))->Fields()->Item(0)->Name(), QStringLiteral("Region"));

    // The index goes first, since SQLite refuses to drop a column that an index still uses.
    again->Indexes()->Delete(QStringLiteral("IX_Client_Region"));
    again->Fields()->Delete(QStringLiteral("Region"));
    auto after = db->TableDefs()->Item(QStringLiteral("Client"));
    after->Fields()->Refresh();
    EXPECT_FALSE(after->Fields()->Exists(QStringLiteral("Region")));
    EXPECT_TRUE(after->Fields()->Exists(QStringLiteral("Visits")));
    EXPECT_FALSE(after->Indexes()->Exists(QStringLiteral("IX_Client_Region")));
    // The client added between the changes is still there, with the value of the column that
    // stayed.
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Name, Visits FROM Client WHERE Visits = 3"), dbOpenSnapshot);
    EXPECT_EQ(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("Bo"));
}
