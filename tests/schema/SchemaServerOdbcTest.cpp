// The server's catalogue reads through the real ODBC layer: the SQLite ODBC driver on a fixture file
// whose catalogue tables sit in databases attached as INFORMATION_SCHEMA and sys. The plain reads of
// the schema run, the view collection and one object's reverse engineering run unchanged on it.
#include "SchemaFixture.h"
#include "datalib/engine/QX_Lib.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/Workspace.h"
#include "platform/dao/Connection.h"
#include "schema/DependentViews.h"
#include "schema/ImplementServer.h"
#include "schema/modAlterDB3.h"
#include <QProcess>
#include <cstdlib>
#include <sqlite3.h>

using namespace schematest;

namespace {

// The same text is the section name written to odbcinst.ini and the DRIVER attribute of the
// connect string. The driver manager matches the two by name, so both are taken from this
// constant.
const QString kSchemaOdbcDriver = QStringLiteral("SQLite3 Schema Test");

// Asks the package manager for the files of the driver's package and takes the path ending in the
// library's name; fixed install paths are the fallback. An empty result means no driver was found,
// which SetUp turns into a skipped test.
QString schemaOdbcDriverLibrary()
{
    QProcess p;
    p.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("libsqliteodbc")});
    // False when dpkg cannot be started or runs past ten seconds. Control then goes on to the
    // fixed paths, as it does when no printed line matches.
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

// Runs SQLite statements on a new file.
void schemaOdbcMakeFile(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    // sqlite3_exec runs the statements of the string in turn and stops at the first that fails, so
    // one call builds a whole fixture file.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // An expectation rather than an assertion: a failure still goes on to free the message and
    // close the file.
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

}  // namespace

// Runs the schema code against a server that is really SQLite behind an ODBC driver. The suite's
// set-up registers the driver in a private configuration folder. Each test then gets three new
// database files: the dictionary tables as the main database, and two catalogue files attached
// under the schema names that server statements use. The connection is installed as kind SQLSRV,
// so modAlterDB3, ImplementServer and DependentViews read it as they would a server. Tests compare
// what read() returns with the fixture rows written in SetUp.
class SchemaServerOdbcTest : public SchemaTest {
protected:
    // Runs once, before the first connection of the suite, because the driver manager finds its
    // configuration through environment variables. Without a library it leaves before touching the
    // environment.
    static void SetUpTestSuite()
    {
        config = new QTemporaryDir;
        library = schemaOdbcDriverLibrary();
        if (library.isEmpty())
            return;
        QFile ini(config->filePath(QStringLiteral("odbcinst.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Driver and Setup both take %2, the library path; %1 gives the section header, here
        // [SQLite3 Schema Test].
        ini.write(QStringLiteral("[%1]\nDescription=SQLite 3 for the tests\nDriver=%2\nSetup=%2\n").arg(kSchemaOdbcDriver, library).toUtf8());
        ini.close();
        // Opening for writing is enough to create the empty file; the temporary QFile closes it at
        // the end of the statement. With no data sources listed there, the connection depends on
        // its connect string alone.
        QFile(config->filePath(QStringLiteral("odbc.ini"))).open(QIODevice::WriteOnly);
        // ODBCSYSINI names a folder and ODBCINSTINI a file inside it, while ODBCINI takes a full
        // path. The last argument, 1, replaces values already set in the environment of the run.
        setenv("ODBCSYSINI", QFile::encodeName(config->path()).constData(), 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
        setenv("ODBCINI", QFile::encodeName(config->filePath(QStringLiteral("odbc.ini"))).constData(), 1);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes its folder with both ini files, so this has to
        // wait until the last test of the suite has finished.
        delete config;
        config = nullptr;
    }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp here, before the base fixture is set up. TearDown repeats
        // the check so that it doesn't take down what was never built.
        if (library.isEmpty())
            GTEST_SKIP() << "the SQLite ODBC driver is not installed";
        SchemaTest::SetUp();
        const QString main = dir.filePath(QStringLiteral("server.db"));
        const QString catalogue = dir.filePath(QStringLiteral("catalogue.db"));
        const QString sys = dir.filePath(QStringLiteral("sys.db"));
        // The dictionary starts out of step with the catalogue on purpose: Customer still lists a
        // field Old, which the catalogue lacks, misses Id and Notes, and has Name with width 30
        // instead of 40. The reverse engineering tests show how these differences are settled.
        // Visible defaults to -1, which later tells old field rows from new ones.
        schemaOdbcMakeFile(main,
                           "CREATE TABLE ZuRez_Parameters (ParamName TEXT, ParamValue TEXT);"
                           "CREATE TABLE ZuRez_Fields (Field TEXT PRIMARY KEY COLLATE NOCASE, Field_Name TEXT, Type SMALLINT, Width SMALLINT, "
                           "  subType TEXT, Format TEXT, AggrMethod TEXT, IsEntity BOOLEAN NOT NULL DEFAULT 0, IsCapital BOOLEAN NOT NULL DEFAULT 0, "
                           "  Visible BOOLEAN NOT NULL DEFAULT -1, Selectable BOOLEAN NOT NULL DEFAULT 0, InsCaption BOOLEAN NOT NULL DEFAULT 0, "
                           "  FreeForm BOOLEAN NOT NULL DEFAULT 0, WithLike BOOLEAN NOT NULL DEFAULT 0, RangeAble BOOLEAN NOT NULL DEFAULT -1, "
                           "  ShowNull BOOLEAN NOT NULL DEFAULT 0, codeTable TEXT, formula TEXT, NoTTLBy TEXT, BreakBy TEXT, "
                           "  TBDeleted SMALLINT NOT NULL DEFAULT 0);"
                           "CREATE TABLE ZuRez_DBObjects (dbObject TEXT PRIMARY KEY COLLATE NOCASE, Class TEXT, FieldsList TEXT, Uids TEXT, "
                           "  CopyOrder SMALLINT, TBDeleted SMALLINT NOT NULL DEFAULT 0, IsSystem SMALLINT NOT NULL DEFAULT 0);"
                           "CREATE TABLE ZuRez_DBObjects_Fields (dbObject TEXT COLLATE NOCASE, Field TEXT COLLATE NOCASE, Seq_No INTEGER, "
                           "  TBDeleted SMALLINT NOT NULL DEFAULT 0, PRIMARY KEY (dbObject, Field));"
                           "INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width) VALUES ('Name', 'Name', 10, 30);"
                           "INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids) VALUES ('Customer', 'Table', 'Old, Name', '(Name) ');"
                           "INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No) VALUES ('Customer', 'Old', 10), ('Customer', 'Name', 20);");
        // V2 uses Customer both directly and through V1, so a collector can reach it by two paths.
        // The UNIQUE constraint is inserted before the PRIMARY KEY, so keys that come back with
        // the primary key first did not simply follow the insertion order. Notes has the length
        // 2147483647, far beyond a 16-bit width.
        schemaOdbcMakeFile(catalogue,
                           "CREATE TABLE Tables (TABLE_CATALOG TEXT, TABLE_SCHEMA TEXT, TABLE_NAME TEXT, TABLE_TYPE TEXT);"
                           "CREATE TABLE Columns (TABLE_SCHEMA TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, ORDINAL_POSITION INTEGER, "
                           "  IS_NULLABLE TEXT, DATA_TYPE TEXT, CHARACTER_MAXIMUM_LENGTH INTEGER);"
                           "CREATE TABLE TABLE_CONSTRAINTS (CONSTRAINT_NAME TEXT, TABLE_SCHEMA TEXT, TABLE_NAME TEXT, CONSTRAINT_TYPE TEXT);"
                           "CREATE TABLE KEY_COLUMN_USAGE (CONSTRAINT_NAME TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, ORDINAL_POSITION INTEGER);"
                           "CREATE TABLE VIEW_TABLE_USAGE (VIEW_SCHEMA TEXT, VIEW_NAME TEXT, TABLE_SCHEMA TEXT, TABLE_NAME TEXT);"
                           "CREATE TABLE VIEWS (TABLE_SCHEMA TEXT, TABLE_NAME TEXT, VIEW_DEFINITION TEXT);"
                           "INSERT INTO Tables VALUES ('App', 'dbo', 'Customer', 'BASE TABLE'), ('App', 'dbo', 'Invoice', 'BASE TABLE'), "
                           "  ('App', 'dbo', 'V1', 'VIEW'), ('App', 'dbo', 'V2', 'VIEW');"
                           "INSERT INTO Columns VALUES ('dbo', 'Customer', 'Id', 1, 'NO', 'int', NULL), "
                           "  ('dbo', 'Customer', 'Name', 2, 'YES', 'varchar', 40), ('dbo', 'Customer', 'Notes', 3, 'YES', 'text', 2147483647), "
                           "  ('dbo', 'Invoice', 'No', 1, 'NO', 'int', NULL);"
                           "INSERT INTO TABLE_CONSTRAINTS VALUES ('UQ_Customer_Name', 'dbo', 'Customer', 'UNIQUE'), "
                           "  ('PK_Customer', 'dbo', 'Customer', 'PRIMARY KEY');"
                           "INSERT INTO KEY_COLUMN_USAGE VALUES ('UQ_Customer_Name', 'Customer', 'Name', 1), ('PK_Customer', 'Customer', 'Id', 1);"
                           "INSERT INTO VIEW_TABLE_USAGE VALUES ('dbo', 'V1', 'dbo', 'Customer'), ('dbo', 'V2', 'dbo', 'V1'), "
                           "  ('dbo', 'V2', 'dbo', 'Customer');"
                           "INSERT INTO VIEWS VALUES ('dbo', 'V1', 'CREATE VIEW V1 AS SELECT Id FROM Customer'), "
                           "  ('dbo', 'V2', 'CREATE VIEW V2 AS SELECT Id FROM V1');");
        // The objects table exists but stays empty: a statement that names it can be prepared and
        // finds no rows there.
        schemaOdbcMakeFile(sys,
                           "CREATE TABLE schemas (schema_id INTEGER, name TEXT); CREATE TABLE objects (name TEXT, schema_id INTEGER, "
                           "is_ms_shipped INTEGER); INSERT INTO schemas VALUES (1, 'dbo');");

        ws = dao::DBEngine::instance().CreateWorkspace(QStringLiteral("ODBC"), QString(), QString(), dao::dbUseODBC);
        // The inner call adds the driver, the outer one the main file, giving an ODBC string
        // without a data source name. That is why the empty odbc.ini suffices.
        const QString connect = dao::ConnectString::appendAttribute(
            dao::ConnectString::appendAttribute(QStringLiteral("ODBC"), QStringLiteral("DRIVER"), kSchemaOdbcDriver), QStringLiteral("DATABASE"), main);
        auto server = ws->OpenConnection(QStringLiteral("New"), dao::dbDriverNoPrompt, false, connect)->Database();
        // SQLite addresses an attached file as name.table, so INFORMATION_SCHEMA.Columns resolves
        // without changing the statement. Attachments belong to one connection; they must be made
        // on the one the tests read through, and before it is installed.
        server->Execute(QStringLiteral("ATTACH DATABASE '") + catalogue + QStringLiteral("' AS INFORMATION_SCHEMA"));
        server->Execute(QStringLiteral("ATTACH DATABASE '") + sys + QStringLiteral("' AS sys"));
        // The kind, not the engine behind the connection, is what selects the server's type names
        // and reads, so SQLite is announced as SQLSRV.
        install(server, QStringLiteral("SQLSRV"));
    }
    void TearDown() override
    {
        if (library.isEmpty())
            return;
        // The fixture's tear-down comes before the workspace is closed, because the installed
        // database belongs to a connection opened in that workspace.
        SchemaTest::TearDown();
        // ws is still null if set-up ended before the workspace was created.
        if (ws)
            ws->Close();
        ws.reset();
    }

    // The rows of a statement through the connection, each row's values joined by "|".
    QStringList read(const QString& sql)
    {
        QStringList out;
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->Fields()->Count(); ++i) {
                const rt::Variant v = rs->value(i);
                // Null is spelt out so that it differs from an empty string: Invoice's empty Uids
                // gives "Invoice|Table|No||0", while a null width gives "Id|int|10|NULL|NO".
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        rs->Close();
        return out;
    }

    // Shared by the tests of the suite: created in SetUpTestSuite and deleted in
    // TearDownTestSuite, hence static.
    static inline QTemporaryDir* config = nullptr;
    // Empty stands for "no driver found" and is the condition SetUp and TearDown both test.
    static inline QString library;
    dao::WorkspacePtr ws;
};

// The statement is run twice: once for the column names, since code reading by alias depends on
// them, and once through read() for the values.
TEST_F(SchemaServerOdbcTest, TheColumnCatalogueOfTheSchemaRunReadsBackWithItsAliases)
{
    auto rs = db->OpenRecordset(ImplementServer::ColumnsSql(QStringLiteral("Customer")), dao::dbOpenSnapshot);
    QStringList names;
    for (int i = 0; i < rs->Fields()->Count(); ++i)
        names << rs->Fields()->Item(i)->Name().toLower();  // unaliased columns keep the catalogue's spelling
    rs->Close();
    EXPECT_EQ(names, QStringList({QStringLiteral("field"), QStringLiteral("data_type"), QStringLiteral("seq_no"), QStringLiteral("width"),
                                  QStringLiteral("is_nullable")}));
    // The sequence number is ten times the ordinal position: 1, 2, 3 come back as 10, 20, 30.
    // Invoice's column is filtered out, and int columns keep a null width.
    EXPECT_EQ(read(ImplementServer::ColumnsSql(QStringLiteral("Customer"))),
              QStringList({QStringLiteral("Id|int|10|NULL|NO"), QStringLiteral("Name|varchar|20|40|YES"),
                           QStringLiteral("Notes|text|30|2147483647|YES")}));
}

TEST_F(SchemaServerOdbcTest, TheViewsOfATableAreCollectedThroughTheConnection)
{
    DependentViews views;
    views.Collect(QStringLiteral("Customer"));
    // V2 appears once although it is found by two paths, and it follows V1, the view it selects
    // from.
    EXPECT_EQ(views.Names(), QStringList({QStringLiteral("V1"), QStringLiteral("V2")}));
}

TEST_F(SchemaServerOdbcTest, OneTableIsReverseEngineeredThroughTheConnection)
{
    // The type tables have to be filled first: analysing an object turns catalogue names such as
    // varchar into dictionary codes such as 10.
    modAlterDB3::InitTypeTables();
    modAlterDB3::AnalyseServerObject(QStringLiteral("Customer"));
    modAlterDB3::AnalyseServerObject(QStringLiteral("Invoice"));
    // Customer's row existed, so its field list is rebuilt in catalogue order but its Uids stays
    // "(Name) ", though the catalogue's primary key is Id. Invoice had no row and gets one; with
    // no constraints its Uids is empty.
    EXPECT_EQ(read(QStringLiteral("SELECT dbObject, Class, FieldsList, Uids, TBDeleted FROM ZuRez_DBObjects ORDER BY dbObject")),
              QStringList({QStringLiteral("Customer|Table|Id, Name, Notes|(Name) |0"), QStringLiteral("Invoice|Table|No||0")}));
    // The link to Old is gone rather than marked in TBDeleted, since this query has no filter that
    // could hide it. The remaining links are renumbered in steps of 100, so Name moves from 20 to
    // 200.
    EXPECT_EQ(read(QStringLiteral("SELECT dbObject, Field, Seq_No, TBDeleted FROM ZuRez_DBObjects_Fields ORDER BY dbObject, Seq_No")),
              QStringList({QStringLiteral("Customer|Id|100|0"), QStringLiteral("Customer|Name|200|0"), QStringLiteral("Customer|Notes|300|0"),
                           QStringLiteral("Invoice|No|100|0")}));
    // The existing Name row takes the catalogue's width 40 and keeps its Visible of -1, while new
    // rows get 1. The cast fetches the stored number, which keeps the two apart. Notes shows the
    // cap on long text: 2147483647 becomes 32000, within a 16-bit width.
    EXPECT_EQ(read(QStringLiteral("SELECT Field, Type, Width, CAST(Visible AS INTEGER) FROM ZuRez_Fields ORDER BY Field")),
              QStringList({QStringLiteral("Id|4|NULL|1"), QStringLiteral("Name|10|40|-1"), QStringLiteral("No|4|NULL|1"),
                           QStringLiteral("Notes|10|32000|1")}));
}

TEST_F(SchemaServerOdbcTest, ANewObjectRowGetsItsKeysReadThroughTheConnection)
{
    modAlterDB3::InitTypeTables();
    // Removing the object rows makes Customer a new object, the case in which Uids is filled from
    // the catalogue. With the row in place, the stored "(Name) " would have been kept, as the test
    // above shows.
    db->Execute(QStringLiteral("DELETE FROM ZuRez_DBObjects"));
    modAlterDB3::AnalyseServerObject(QStringLiteral("Customer"));
    // The primary key comes before the unique key, and each key is followed by a blank, including
    // the last.
    EXPECT_EQ(read(QStringLiteral("SELECT Uids FROM ZuRez_DBObjects WHERE dbObject = 'Customer'")), QStringList{QStringLiteral("(Id) (Name) ")});
}
