// Table definitions, indexes and query definitions of database files, and the files' plain-SQLite form.
#include "DaoTestSupport.h"
#include "platform/dao/Field.h"
#include "platform/dao/Index.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/TableDef.h"
#include <QProcess>
#include <QStandardPaths>
#include <sqlite3.h>

using namespace dao;
using daotest::errorOf;

namespace {

// Checks table, index, query and link definitions through db, the database the base fixture opens
// on the file at path. Many tests define something, call reopen() and look it up afresh, so that
// what they compare was read from the file and not from objects still in memory. Others open the
// same file by another route, such as the sqlite3 shell, a raw SQLite connection or a second
// database object, to see what really lies in it. Further files go into dir beside it.
class DaoSchemaTest : public daotest::DaoFixture {
protected:
    // A second file holding the table Customers with two rows, for links; its path.
    QString makeBackEnd()
    {
        const QString backPath = dir.filePath(QStringLiteral("back end.db"));
        auto back = DBEngine::instance().CreateDatabase(backPath);
        back->Execute(QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT(50))"));
        // No Id is given, so SQLite numbers the rows itself: Ann gets 1 and Bob gets 2. Later
        // queries such as WHERE Id = 2 rely on that order.
        back->Execute(QStringLiteral("INSERT INTO Customers (Name) VALUES ('Ann'), ('Bob')"));
        // Closed before the path is returned, because callers go on to link, copy or rename the
        // file and should start from one that this connection no longer holds.
        back->Close();
        return backPath;
    }
};

// One column of the round trip: what goes into CreateField and what must come back. The type has
// to return unchanged, while the size may differ from the one given.
struct FieldCase {
    const char* name;
    int type;
    int size;        // given to CreateField (0: the type's own)
    // Differs from size where 0 was given for a type of fixed width: dbLong goes in as 0 and reads
    // back as 4. Text keeps its given length (12 stays 12), and dbMemo and dbLongBinary stay at 0.
    int readSize;    // Size read back
};

// The test below picks out Id, Code, Name and Born by name for attributes and indexes, so renaming
// one of these entries means changing the test too.
const FieldCase kFields[] = {
    {"Id", dbLong, 0, 4},        {"Flag", dbBoolean, 0, 1},  {"Small", dbInteger, 0, 2},
    {"Price", dbCurrency, 0, 8}, {"Ratio", dbSingle, 0, 4},  {"Amount", dbDouble, 0, 8},
    {"Born", dbDate, 0, 8},      {"Code", dbText, 12, 12},   {"Name", dbText, 255, 255},
    {"Notes", dbMemo, 0, 0},     {"Picture", dbLongBinary, 0, 0}, {"AtTime", dbTime, 0, 8},
    {"Stamp", dbDateTime, 0, 8}, {"Tiny", dbByte, 0, 1},
};

// Builds one table from kFields with three kinds of index, then reads it back twice: through the
// table definition after reopening, and through the fields of a record set.
TEST_F(DaoSchemaTest, TableDefinitionRoundTripsTypesSizesAndIndexes)
{
    auto td = db->CreateTableDef(QStringLiteral("Customer"));
    for (const FieldCase& c : kFields) {
        auto f = td->CreateField(QString::fromLatin1(c.name), c.type, c.size);
        if (QLatin1String(c.name) == QLatin1String("Id"))
            f->setAttributes(dbAutoIncrField);
        if (QLatin1String(c.name) == QLatin1String("Code"))
            f->setRequired(true);
        td->Fields()->Append(f);
    }
    // The primary index is never marked unique here, yet Unique() must be true when it is read
    // back: being primary implies it.
    auto pk = td->CreateIndex(QStringLiteral("PK_Customer"));
    pk->setPrimary(true);
    pk->Fields()->Append(pk->CreateField(QStringLiteral("Id")));
    td->Indexes()->Append(pk);
    auto uid = td->CreateIndex(QStringLiteral("UID_Customer"));
    uid->setUnique(true);
    // Sets both fields at once: a semicolon parts them and a leading minus asks for descending
    // order. "Code;-Name" must therefore read back as two fields, with the low attribute bit set
    // on the second.
    uid->setFields(QStringLiteral("Code;-Name"));
    td->Indexes()->Append(uid);
    auto plain = td->CreateIndex(QStringLiteral("ByBorn"));
    plain->Fields()->Append(plain->CreateField(QStringLiteral("Born")));
    td->Indexes()->Append(plain);
    // The fields and indexes were collected on the definition; appending it is what makes the
    // table, which is why this comes last and the check follows a reopening.
    db->TableDefs()->Append(td);

    reopen();
    // Asked for in lower case although the table was made as Customer: lookup by name ignores
    // case.
    auto back = db->TableDefs()->Item(QStringLiteral("customer"));
    // An assertion, not an expectation, since the lookups by name below make no sense if columns
    // are lacking. The cast keeps the comparison between signed numbers.
    ASSERT_EQ(back->Fields()->Count(), int(std::size(kFields)));
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.name);
        auto f = back->Fields()->Item(QString::fromLatin1(c.name));
        EXPECT_EQ(f->Type(), c.type);
        EXPECT_EQ(f->Size(), c.readSize);
    }
    EXPECT_TRUE(back->Fields()->Item(QStringLiteral("Id"))->Attributes() & dbAutoIncrField);
    EXPECT_TRUE(back->Fields()->Item(QStringLiteral("Code"))->Required());
    EXPECT_FALSE(back->Fields()->Item(QStringLiteral("Name"))->Required());

    auto indexes = back->Indexes();
    ASSERT_EQ(indexes->Count(), 3);
    auto p = indexes->Item(QStringLiteral("PK_Customer"));
    EXPECT_TRUE(p->Primary());
    EXPECT_TRUE(p->Unique());
    EXPECT_EQ(p->Fields()->Item(0)->Name(), QStringLiteral("Id"));
    EXPECT_EQ(indexes->Item(0)->Name(), QStringLiteral("PK_Customer"));  // the primary index comes first
    auto u = indexes->Item(QStringLiteral("UID_Customer"));
    EXPECT_TRUE(u->Unique());
    EXPECT_FALSE(u->Primary());
    ASSERT_EQ(u->Fields()->Count(), 2);
    EXPECT_EQ(u->Fields()->Item(1)->Name(), QStringLiteral("Name"));
    EXPECT_EQ(u->Fields()->Item(1)->Attributes() & 1, 1);  // descending
    EXPECT_FALSE(indexes->Item(QStringLiteral("ByBorn"))->Unique());

    // The same codes come back through a record set, also when it has no rows.
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Customer WHERE 1=2"), dbOpenSnapshot);
    EXPECT_TRUE(rs->Eof() && rs->Bof());
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rs->Fields(QString::fromLatin1(c.name))->Type(), c.type);
        EXPECT_EQ(rs->Fields(QString::fromLatin1(c.name))->Size(), c.readSize);
    }
}

// Works on a definition taken from TableDefs instead of a new one: appending to its Fields or
// Indexes alters the table at once, with no further Append of the table itself.
TEST_F(DaoSchemaTest, AppendingToAnExistingTableChangesItAndDeleteDropsIt)
{
    db->Execute(QStringLiteral("CREATE TABLE Product (Id INTEGER PRIMARY KEY, Name TEXT(40))"));
    auto td = db->TableDefs()->Item(QStringLiteral("Product"));
    EXPECT_EQ(td->Indexes()->Item(0)->Name(), QStringLiteral("PrimaryKey"));  // a row key has no index of its own
    td->Fields()->Append(td->CreateField(QStringLiteral("Weight"), dbDouble));
    auto ix = td->CreateIndex(QStringLiteral("ByName"));
    ix->setUnique(true);
    ix->Fields()->Append(ix->CreateField(QStringLiteral("Name")));
    td->Indexes()->Append(ix);

    // Read again from the database before the check. The columns are then Id (0), Name (1) and the
    // new Weight (2), as an added column goes last.
    td->Fields()->Refresh();
    EXPECT_EQ(td->Fields()->Item(2)->Name(), QStringLiteral("Weight"));
    // Neither row alone breaks the unique index; 'a' and 'A' clash because the column compares
    // text without regard to case.
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("INSERT INTO Product (Name) VALUES ('a'), ('A')")); }), errDuplicateKey);

    td->Indexes()->Delete(QStringLiteral("ByName"));
    td->Fields()->Delete(QStringLiteral("Weight"));
    db->TableDefs()->Refresh();
    // Three columns less Weight leaves Id and Name. The table is fetched anew after Refresh so
    // that the count does not come from td, which was changed in place.
    EXPECT_EQ(db->TableDefs()->Item(QStringLiteral("Product"))->Fields()->Count(), 2);

    db->TableDefs()->Delete(QStringLiteral("product"));
    EXPECT_FALSE(db->TableDefs()->Exists(QStringLiteral("Product")));
    // Asking the collection for a missing table gives the same code as a missing field, unlike
    // opening a record set on a missing table, which gives errTableNotFound.
    EXPECT_EQ(errorOf([&] { db->TableDefs()->Item(QStringLiteral("Product")); }), errFieldNotFound);
    // The definition itself may be created without fields; it is the Append that refuses it.
    EXPECT_EQ(errorOf([&] { db->TableDefs()->Append(db->CreateTableDef(QStringLiteral("Empty"))); }), errNoFields);
}

// Writes rows through this layer and reads them with the ordinary command-line shell, which knows
// none of the layer's functions or conversions. What it prints is thus what the file holds.
TEST_F(DaoSchemaTest, TheStockShellReadsTheFileAndItsDates)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    auto td = db->CreateTableDef(QStringLiteral("Visit"));
    td->Fields()->Append(td->CreateField(QStringLiteral("Who"), dbText, 30));
    td->Fields()->Append(td->CreateField(QStringLiteral("At"), dbDate));
    td->Fields()->Append(td->CreateField(QStringLiteral("Paid"), dbBoolean));
    db->TableDefs()->Append(td);
    // The whole part of the number counts days and the fraction is the time: 0.5729166667 of 24
    // hours is 13.75 hours, or 13:45. The second row takes the other way in, with a # date literal
    // and the word False.
    db->Execute(QStringLiteral("INSERT INTO Visit VALUES (?, ?, ?)"),
                {rt::Variant("Ann"), rt::Variant::date(45351.5729166667), rt::Variant(true)});  // 2024-02-29 13:45
    db->Execute(QStringLiteral("INSERT INTO Visit VALUES ('Bob', #1999-12-31 23:59:59#, False)"));
    // Closed first, so that the shell reads a finished file that this connection no longer has
    // open.
    db->Close();

    QProcess p;
    // Three statements, each showing a property of the stored form. Dates are text that SQLite's
    // own date() understands, and True is -1. Comparing At with '2000-01-01' finds just the 2024
    // row, since such text sorts in time order. Matching 'ANN' finds Ann, so ignoring case is part
    // of the table's definition and not something this layer adds per query.
    p.start(shell, {path, QStringLiteral("SELECT Who, At, Paid, date(At) FROM Visit ORDER BY Who; "
                                         "SELECT count(*) FROM Visit WHERE At > '2000-01-01'; "
                                         "SELECT count(*) FROM Visit WHERE who = 'ANN';")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              QStringLiteral("Ann|2024-02-29 13:45:00|-1|2024-02-29\nBob|1999-12-31 23:59:59|0|1999-12-31\n1\n1\n"));
    // The exit code comes after the text comparison; if it is not 0, the shell's error output is
    // shown with the failure.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
}

TEST_F(DaoSchemaTest, StoredQueriesAreViewsThatKeepTheirText)
{
    db->Execute(QStringLiteral("CREATE TABLE T (A TEXT(10), B INTEGER)"));
    db->Execute(QStringLiteral("INSERT INTO T VALUES ('x', 1), ('y', 2)"));
    const QString jet = QStringLiteral("SELECT A & \"*\" AS Tagged FROM T WHERE A Like \"x*\" AND A <> '*/%'");
    db->CreateQueryDef(QStringLiteral("qTagged"), jet);
    db->CreateQueryDef(QStringLiteral("TEMP_V_00001"), QStringLiteral("SELECT B FROM T"));
    reopen();

    auto q = db->QueryDefs()->Item(QStringLiteral("QTAGGED"));
    // The query must give back its text exactly as written, not a translated form, even after
    // reopening and when found under a name in other case.
    EXPECT_EQ(q->SQL(), jet);
    auto rs = q->OpenRecordset(dbOpenSnapshot);
    ASSERT_EQ(rs->RecordCount(), 1);
    // Only the row 'x' passes Like "x*", and joining "*" to it gives x*. The star is thus a
    // wildcard in the condition but an ordinary character in the output.
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("x*"));
    // The temporary view lived in the connection that made it only.
    EXPECT_FALSE(db->QueryDefs()->Exists(QStringLiteral("TEMP_V_00001")));

    // Setting the text changes the query in place, and the same object then runs the new text.
    // With 1 bound to the question mark, B > 1 leaves the row 'y'.
    q->setSQL(QStringLiteral("SELECT B FROM T WHERE B > ?"));
    rs = q->OpenRecordset(dbOpenSnapshot, 0, {rt::Variant(1)});
    EXPECT_EQ(rs->RecordCount(), 1);
    db->QueryDefs()->Delete(QStringLiteral("qTagged"));
    // Zero, because qTagged was the last one left: the temporary view had already gone with the
    // reopening.
    EXPECT_EQ(db->QueryDefs()->Count(), 0);

    // A query definition without a name is this object only.
    auto tmp = db->CreateQueryDef(QString(), QStringLiteral("UPDATE T SET B = B + 1"));
    tmp->Execute();
    // The update has no condition, so it touches both rows of T.
    EXPECT_EQ(tmp->RecordsAffected(), 2);
    EXPECT_EQ(db->QueryDefs()->Count(), 0);
}

// Names beginning with TEMP_T_ make tables that belong to the connection. Both ways of making one
// are tried, SELECT INTO and appending a definition; they can be used like other tables, but the
// file must not contain them.
TEST_F(DaoSchemaTest, TemporaryObjectsStayOutOfTheFile)
{
    db->Execute(QStringLiteral("CREATE TABLE T (D DATETIME, N TEXT(20))"));
    db->Execute(QStringLiteral("INSERT INTO T VALUES (#2020/05/17#, 'a')"));
    db->Execute(QStringLiteral("SELECT D, N, Year(D) AS Y INTO TEMP_T_00001 FROM T"));
    EXPECT_EQ(db->RecordsAffected(), 1);
    auto temp = db->TableDefs()->Item(QStringLiteral("TEMP_T_00001"));
    EXPECT_EQ(temp->Fields()->Item(QStringLiteral("D"))->Type(), dbDate);   // the copy keeps the types
    EXPECT_EQ(temp->Fields()->Item(QStringLiteral("N"))->Size(), 20);
    auto rs = db->OpenRecordset(QStringLiteral("TEMP_T_00001"), dbOpenSnapshot);
    EXPECT_TRUE(rs->value(QStringLiteral("d")).isDate());
    rs->Close();
    auto tdef = db->CreateTableDef(QStringLiteral("TEMP_T_00002"));
    tdef->Fields()->Append(tdef->CreateField(QStringLiteral("X"), dbLong));
    db->TableDefs()->Append(tdef);

    // A second connection made directly with SQLite sees what is in the file but not the temporary
    // objects of db's connection. db is still open and both tables exist at this moment, so a
    // count of 0 shows that they were made outside the file, not that they were cleaned up later.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'TEMP%'", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 0);
    sqlite3_finalize(s);
    sqlite3_close(raw);

    // One temporary table is dropped by hand; the other is left to vanish when the connection
    // ends.
    db->TableDefs()->Delete(QStringLiteral("TEMP_T_00001"));
    reopen();
    EXPECT_FALSE(db->TableDefs()->Exists(QStringLiteral("TEMP_T_00002")));
}

// A link is a table definition with a connect string and a source table. Two are made to the same
// source, one under the source's name and one under another, since the name used here need not be
// the one in the other file.
TEST_F(DaoSchemaTest, LinkedTablesReadAndWriteTheirFileAndSurviveReopening)
{
    const QString backPath = makeBackEnd();
    const QString connect = QStringLiteral(";DATABASE=") + backPath;
    db->TableDefs()->Append(db->CreateTableDef(QStringLiteral("Customers"), 0, QStringLiteral("Customers"), connect));
    db->TableDefs()->Append(db->CreateTableDef(QStringLiteral("Clients"), 0, QStringLiteral("Customers"), connect));
    db->CreateQueryDef(QStringLiteral("qNames"), QStringLiteral("SELECT Name FROM Customers ORDER BY Name"));
    // Runs through the link, so the row changes in the back-end file. After the reopening the
    // sorted names are Ann and Bea, and MoveLast lands on Bea.
    db->Execute(QStringLiteral("UPDATE Customers SET Name = 'Bea' WHERE Name = 'Bob'"));
    reopen();

    auto linked = db->TableDefs()->Item(QStringLiteral("Customers"));
    EXPECT_EQ(linked->Connect(), connect);
    EXPECT_EQ(linked->SourceTableName(), QStringLiteral("Customers"));
    EXPECT_TRUE(linked->Attributes() & dbAttachedTable);
    // The 50 is declared as TEXT(50) in the back end, so the link reports the source's field
    // sizes.
    EXPECT_EQ(linked->Fields()->Item(QStringLiteral("Name"))->Size(), 50);
    EXPECT_EQ(db->OpenRecordset(QStringLiteral("SELECT * FROM Clients"), dbOpenSnapshot)->RecordCount(), 2);
    auto rs = db->QueryDefs()->Item(QStringLiteral("qNames"))->OpenRecordset(dbOpenSnapshot);
    rs->MoveLast();
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("Bea"));

    // Rows of a linked table are updatable.
    auto dyn = db->OpenRecordset(QStringLiteral("Customers"), dbOpenDynaset);
    dyn->AddNew();
    dyn->setValue(QStringLiteral("Name"), rt::Variant("Cid"));
    dyn->Update();
    // Opened as a database of its own, bypassing the link, to show that the added row reached the
    // file: Ann, Bea and Cid make three.
    auto check = DBEngine::instance().OpenDatabase(backPath);
    EXPECT_EQ(check->OpenRecordset(QStringLiteral("Customers"), dbOpenSnapshot)->RecordCount(), 3);

    db->TableDefs()->Delete(QStringLiteral("Clients"));
    EXPECT_EQ(errorOf([&] { db->OpenRecordset(QStringLiteral("Clients"), dbOpenSnapshot); }), errTableNotFound);
}

// AppendDefinitions takes a batch of links and queries. Two batches that each have one bad entry
// must leave no trace; then a good batch is compared with what single calls would make.
TEST_F(DaoSchemaTest, LinksAndQueriesAppendedTogetherAreMadeAllOrNone)
{
    const QString backPath = makeBackEnd();
    const QString connect = QStringLiteral(";DATABASE=") + backPath;
    auto link = [&](const char* name, const char* source) {
        TableInfo t;
        t.name = QString::fromLatin1(name);
        t.connect = connect;
        t.sourceTable = QString::fromLatin1(source);
        return t;
    };
    auto query = [](const char* name, const char* sql) {
        QueryInfo q;
        q.name = QString::fromLatin1(name);
        q.sql = QString::fromLatin1(sql);
        return q;
    };
    // Lists tables and then queries by name, as a snapshot to compare before and after a failed
    // batch. Names starting with MSys are left out, so bookkeeping tables would not count as a
    // difference.
    auto names = [&] {
        QStringList out;
        for (const auto& t : *db->TableDefs())
            if (!t->Name().startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
                out << t->Name();
        for (const auto& q : *db->QueryDefs())
            out << q->Name();
        return out;
    };

    // A source the file lacks, or a name already taken: nothing of the batch is made.
    const QStringList before = names();
    // The first link is good and the second names a source the file does not have. Customers must
    // therefore be absent afterwards as well, along with the query that reads it.
    EXPECT_EQ(errorOf([&] {
                  db->AppendDefinitions({link("Customers", "Customers"), link("Missing", "NoSuchTable")},
                                        {query("qNames", "SELECT Name FROM Customers")});
              }),
              errObjectNotFound);
    EXPECT_EQ(names(), before);
    db->CreateQueryDef(QStringLiteral("Taken"), QStringLiteral("SELECT 1 AS One"));
    // Taken is a query, yet it blocks a link of that name: tables and queries share one set of
    // names.
    EXPECT_EQ(errorOf([&] { db->AppendDefinitions({link("Customers", "Customers"), link("Taken", "Customers")}, {}); }),
              errTableExists);
    EXPECT_EQ(names(), before + QStringList{QStringLiteral("Taken")});

    // Made together, they are what TableDefs.Append and CreateQueryDef make one by one.
    QStringList notes;
    // The query reads Clients, a link from the same batch, so links have to be in place before
    // queries. The callback receives each name in that order: both links as given, then qNames.
    db->AppendDefinitions({link("Customers", "Customers"), link("Clients", "Customers")},
                          {query("qNames", "SELECT Name FROM Clients ORDER BY Name")},
                          [&](const QString& name) { notes << name; });
    EXPECT_EQ(notes, (QStringList{"Customers", "Clients", "qNames"}));
    reopen();
    auto linked = db->TableDefs()->Item(QStringLiteral("Clients"));
    EXPECT_EQ(linked->Connect(), connect);
    EXPECT_EQ(linked->SourceTableName(), QStringLiteral("Customers"));
    EXPECT_TRUE(linked->Attributes() & dbAttachedTable);
    EXPECT_EQ(db->OpenRecordset(QStringLiteral("SELECT * FROM Customers"), dbOpenSnapshot)->RecordCount(), 2);
    auto rs = db->QueryDefs()->Item(QStringLiteral("qNames"))->OpenRecordset(dbOpenSnapshot);
    rs->MoveLast();
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("Bob"));
}

// Lists a file's definitions twice, once from the database opened on it and once with
// FileDefinitions called on an unrelated database, and requires equal results in equal order.
TEST_F(DaoSchemaTest, AFilesDefinitionsReadThroughAnotherDatabaseAreThoseItListsItself)
{
    // The file: a table of its own, links to another file (one under another name), a query of its
    // own tables, one over a link and a parameter query.
    const QString backPath = makeBackEnd();
    db->Execute(QStringLiteral("CREATE TABLE Orders (Id LONG, Customer LONG)"));
    for (const auto& [name, source] : {std::pair{"Customers", "Customers"}, std::pair{"Clients", "Customers"}}) {
        auto link = db->CreateTableDef(QString::fromLatin1(name));
        link->setConnect(QStringLiteral(";DATABASE=") + backPath);
        link->setSourceTableName(QString::fromLatin1(source));
        db->TableDefs()->Append(link);
    }
    db->CreateQueryDef(QStringLiteral("qOrders"), QStringLiteral("SELECT Id FROM Orders WHERE Customer = 1"));
    db->CreateQueryDef(QStringLiteral("qNames"), QStringLiteral("SELECT Name FROM Clients WHERE Name LIKE 'A*'"));
    db->CreateQueryDef(QStringLiteral("qByName"), QStringLiteral("SELECT Id FROM Clients WHERE Name = ?"));
    reopen();
    QStringList ownTables, ownQueries;
    // Each definition is flattened to one string so that a single list comparison covers name,
    // connect string, source and the attached bit, as well as the order.
    for (const auto& t : *db->TableDefs())
        ownTables << t->Name() + "|" + t->Connect() + "|" + t->SourceTableName() + "|" + QString::number(t->Attributes() & dbAttachedTable);
    for (const auto& q : *db->QueryDefs())
        ownQueries << q->Name() + "|" + q->SQL();
    // Fixes the expected sizes first; otherwise two empty lists would compare equal below and
    // prove nothing.
    ASSERT_EQ(ownTables.size(), 3);
    ASSERT_EQ(ownQueries.size(), 3);

    auto other = DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("other.db")));
    QVector<TableInfo> tables;
    QVector<QueryInfo> queries;
    other->FileDefinitions(path, tables, queries);
    QStringList readTables, readQueries;
    for (const TableInfo& t : tables)
        readTables << t.name + "|" + t.connect + "|" + t.sourceTable + "|" + QString::number(t.attributes & dbAttachedTable);
    for (const QueryInfo& q : queries)
        readQueries << q.name + "|" + q.sql;
    EXPECT_EQ(readTables, ownTables);
    EXPECT_EQ(readQueries, ownQueries);
    // Its own tables alone: the one table it holds, neither links nor queries.
    other->FileDefinitions(path, tables, queries, true);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0].name + "|" + tables[0].connect, "Orders|");
    EXPECT_TRUE(queries.isEmpty());
    // The file is attached as a link to it would be: its tables read through the other database.
    EXPECT_EQ(other->OpenRecordset(QStringLiteral("SELECT Id FROM Orders"), dbOpenSnapshot)->RecordCount(), 0);
    other->Close();
}

// SettleDefinitions brings the links to the given state: it makes those that are lacking and
// re-points those that differ. The case is tried on a file in use and on one just opened.
TEST_F(DaoSchemaTest, SettlingLinksThatPointElsewhereChangesOnlyThose)
{
    // Two links to one file; then one of them points at a copy holding other rows.
    const QString backPath = makeBackEnd();
    const QString copyPath = dir.filePath(QStringLiteral("copy.db"));
    ASSERT_TRUE(QFile::copy(backPath, copyPath));
    {
        auto copy = DBEngine::instance().OpenDatabase(copyPath);
        // With Ann gone from the copy, the rows tell which file a link reads: "Ann,Bob" is the
        // first file and "Bob" the copy.
        copy->Execute(QStringLiteral("DELETE FROM Customers WHERE Name = 'Ann'"));
        copy->Close();
    }
    auto link = [](const char* name, const QString& file) {
        TableInfo t;
        t.name = QString::fromLatin1(name);
        t.connect = QStringLiteral(";DATABASE=") + file;
        t.sourceTable = QStringLiteral("Customers");
        return t;
    };
    auto names = [&](const char* table) {
        QStringList out;
        for (auto rs = db->OpenRecordset(QStringLiteral("SELECT Name FROM %1 ORDER BY Name").arg(QLatin1String(table)),
                                         dbOpenSnapshot);
             !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString();
        return out.join(',');
    };
    db->SettleDefinitions({link("Customers", backPath), link("Clients", backPath)}, {});
    EXPECT_EQ(names("Clients"), "Ann,Bob");
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "settled as the file is opened" : "settled on an open file");
        // The first round left Clients on the copy. Settling points it back to the first file, and
        // the reopening makes the next call the first one on a fresh connection.
        if (reopened) {
            db->SettleDefinitions({link("Customers", backPath), link("Clients", backPath)}, {});
            reopen();
        }
        db->SettleDefinitions({link("Customers", backPath), link("Clients", copyPath)}, {});
        EXPECT_EQ(names("Customers"), "Ann,Bob");
        EXPECT_EQ(names("Clients"), "Bob");
        EXPECT_EQ(db->TableDefs()->Item(QStringLiteral("Customers"))->Connect(), ";DATABASE=" + backPath);
        EXPECT_EQ(db->TableDefs()->Item(QStringLiteral("Clients"))->Connect(), ";DATABASE=" + copyPath);
    }
}

TEST_F(DaoSchemaTest, AQueryThatIsALinkedFilesOwnViewIsReadFromTheFile)
{
    // The file's views: one this layer wrote, one plain; one whose text this layer reads otherwise ('*'
    // is a wildcard here) and one with column names of its own. Only the first two are read from the
    // file as they stand; the others stay views of the connection, as before.
    const QString backPath = makeBackEnd();
    {
        // qAll is written by this layer, while the views below are created with SQLite directly,
        // so that the file holds both kinds.
        auto back = DBEngine::instance().OpenDatabase(backPath);
        back->CreateQueryDef(QStringLiteral("qAll"), QStringLiteral("SELECT Name FROM Customers"));
        back->Close();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(backPath.toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE VIEW qPlain AS SELECT Name FROM Customers WHERE Id = 1;"
                               "CREATE VIEW qStar AS SELECT Name FROM Customers WHERE Name LIKE 'A*';"
                               "CREATE VIEW qCols (Who) AS SELECT Name FROM Customers WHERE Id = 2;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    auto column = [&](const QString& sql) {
        QStringList out;
        for (auto rs = db->OpenRecordset(sql, dbOpenSnapshot); !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString();
        return out;
    };
    // Reads the file's own definitions and settles db on them: every table is linked under its
    // name and again as Clients, and the queries are passed on as they were read. Using the one
    // name Clients works because the back end holds a single table.
    auto settle = [&](const QString& path) {
        QVector<TableInfo> tables;
        QVector<QueryInfo> queries;
        db->FileDefinitions(path, tables, queries);
        QVector<TableInfo> links;
        for (const TableInfo& t : tables) {
            TableInfo link;
            link.name = t.name;
            link.connect = QStringLiteral(";DATABASE=") + path;
            link.sourceTable = t.name;
            links.push_back(link);
            link.name = QStringLiteral("Clients");  // and under another name
            links.push_back(link);
        }
        db->SettleDefinitions(links, queries);
    };
    auto queryTexts = [&] {
        QStringList out;
        for (const auto& q : *db->QueryDefs())
            out << q->Name() + "|" + q->SQL();
        return out;
    };
    // One result per way of reading: the four queries, then the link under another name. qCols is
    // asked for Name although the file's view calls its column Who, because the query kept here
    // has the SELECT alone as its text.
    auto answers = [&] {
        return QStringList{column("SELECT * FROM qAll ORDER BY Name").join(','), column("SELECT Name FROM qPlain").join(','),
                           column("SELECT Name FROM qStar").join(','), column("SELECT Name FROM qCols").join(','),
                           column("SELECT Name FROM Clients WHERE Id = 1").join(',')};
    };
    const QStringList texts{"qAll|SELECT Name FROM Customers", "qCols|SELECT Name FROM Customers WHERE Id = 2",
                            "qPlain|SELECT Name FROM Customers WHERE Id = 1",
                            "qStar|SELECT Name FROM Customers WHERE Name LIKE 'A*'"};
    // qStar gives Ann because * is a wildcard here; SQLite's own LIKE would look for the literal
    // text A* and find nothing.
    const QStringList expected{"Ann,Bob", "Ann", "Ann", "Bob", "Ann"};

    settle(backPath);
    // The connection holds views just for names the file cannot answer correctly itself.
    // Customers, qAll and qPlain are missing from the list, as they are found in the linked file
    // under those names.
    EXPECT_EQ(column("SELECT name FROM temp.sqlite_schema WHERE type = 'view' ORDER BY name"),
              (QStringList{"Clients", "qCols", "qStar"}));
    EXPECT_EQ(queryTexts(), texts);
    EXPECT_EQ(answers(), expected);

    // Opened again: the same answers, and settling the same definitions changes no schema.
    reopen();
    // SQLite raises this number with every schema change in the main file, so an equal value after
    // settling shows that nothing was created or dropped there.
    const QString version = column("PRAGMA main.schema_version").value(0);
    settle(backPath);
    EXPECT_EQ(column("PRAGMA main.schema_version").value(0), version);
    EXPECT_EQ(queryTexts(), texts);
    EXPECT_EQ(answers(), expected);

    // The file's view changed: the query follows it; a query deleted here is gone here.
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(backPath.toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "DROP VIEW qPlain; CREATE VIEW qPlain AS SELECT Name FROM Customers WHERE Id = 2;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    reopen();
    settle(backPath);
    EXPECT_TRUE(queryTexts().contains("qPlain|SELECT Name FROM Customers WHERE Id = 2"));
    EXPECT_EQ(column("SELECT Name FROM qPlain"), QStringList{"Bob"});
    // Deletes the query from this database; the back end keeps its view, which is why qAll is back
    // once the file is settled again further down. The reopening without settling shows that the
    // deletion itself was recorded.
    db->QueryDefs()->Delete(QStringLiteral("qAll"));
    EXPECT_FALSE(db->QueryDefs()->Exists("qAll"));
    reopen();
    EXPECT_FALSE(db->QueryDefs()->Exists("qAll"));
    EXPECT_EQ(column("SELECT Name FROM qPlain"), QStringList{"Bob"});

    // The file moved: the rows kept name a file that is gone; settled for its new place, they read it.
    const QString moved = dir.filePath(QStringLiteral("moved.db"));
    ASSERT_TRUE(QFile::rename(backPath, moved));
    // Opening has to succeed although the recorded links now name a missing file. The schema
    // number is taken after this, so that it measures the settling alone.
    reopen();
    const QString beforeMove = column("PRAGMA main.schema_version").value(0);
    settle(moved);
    EXPECT_EQ(column("SELECT Name FROM qPlain"), QStringList{"Bob"});
    EXPECT_EQ(answers(), (QStringList{"Ann,Bob", "Bob", "Ann", "Bob", "Ann"}));
    // Its rows were re-pointed where they stand: every one names the new place, no schema changed, and
    // the next opening finds nothing to change.
    EXPECT_EQ(column("SELECT DISTINCT Connect FROM MSysLinkedObjects WHERE Connect IS NOT NULL"),
              QStringList{";DATABASE=" + moved});
    EXPECT_EQ(column("PRAGMA main.schema_version").value(0), beforeMove);
    EXPECT_EQ(queryTexts(), (QStringList{"qAll|SELECT Name FROM Customers", "qCols|SELECT Name FROM Customers WHERE Id = 2",
                                         "qPlain|SELECT Name FROM Customers WHERE Id = 2",
                                         "qStar|SELECT Name FROM Customers WHERE Name LIKE 'A*'"}));
    reopen();
    // Joins all rows into one string to compare them at once. ifnull is needed because joining a
    // NULL Connect would make the whole row NULL, and group_concat would then leave it out
    // unnoticed.
    const QString afterMove = column("SELECT group_concat(Name || Kind || ifnull(Connect, ''), '|') FROM MSysLinkedObjects").value(0);
    settle(moved);
    EXPECT_EQ(column("SELECT group_concat(Name || Kind || ifnull(Connect, ''), '|') FROM MSysLinkedObjects").value(0), afterMove);
    EXPECT_EQ(answers(), (QStringList{"Ann,Bob", "Bob", "Ann", "Bob", "Ann"}));
}

}  // namespace
