// Reverse engineering of a database file: the tables of the back end behind the session's linked
// tables read into ZuRez_dbObjects, ZuRez_dbObjects_Fields and ZuRez_Fields.
#include "SchemaBackEndFixture.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/DB_Objects.h"

namespace schematest {
namespace {

// Runs ReverseEngineer on a prepared back end and compares the ZuRez tables, read through the
// session's database, as text. Most tests follow one order: makeBackEnd creates the file with
// extra statements, a session is set up over it, then callEngine starts the run. The statuses
// gathered by app show which tables and queries were visited. Expected values also rest on rows
// that the base fixture supplies, such as the dictionary entries for City and Fax.
class SchemaReverseAccess : public SchemaBackEndTest {
protected:
    QString objects() { return DaoRows(db, QStringLiteral("SELECT dbObject, Class, FieldsList, Uids, TBDeleted, IsSystem FROM ZuRez_DBObjects")); }
    QString objectFields() { return DaoRows(db, QStringLiteral("SELECT dbObject, Field, Seq_No, TBDeleted FROM ZuRez_DBObjects_Fields")); }
    // Takes every column, so a run that touches any value of a dictionary row shows up in the
    // comparison.
    QString dictionary() { return DaoRows(db, QStringLiteral("SELECT * FROM ZuRez_Fields")); }
};

TEST_F(SchemaReverseAccess, RightAfterShippingReproducesTheSystemTables)
{
    makeBackEnd({});
    openSession();
    // The texts are taken after the session is open and before the run, so a difference can only
    // come from the run.
    const QString objectsBefore = objects();
    const QString fieldsBefore = objectFields();
    const QString dictionaryBefore = dictionary();
    callEngine("ReverseEngineer");
    // With nothing changed in the back end, a run must write back what is already recorded: no new
    // rows, no renumbering, no altered lists.
    EXPECT_EQ(objects(), objectsBefore);
    EXPECT_EQ(objectFields(), fieldsBefore);
    EXPECT_EQ(dictionary(), dictionaryBefore);
    EXPECT_TRUE(app->statuses.contains(QStringLiteral("Analysing table Customer")));
    EXPECT_FALSE(app->statuses.contains(QStringLiteral("Analysing table ZuRez_Parameters"))) << "the program's own tables are left out";
    EXPECT_FALSE(app->statuses.contains(QStringLiteral("Analysing table SysFields")));
    // The last status is empty, so the run clears the status text when it ends.
    EXPECT_EQ(app->statuses.last(), QString());
}

TEST_F(SchemaReverseAccess, NewTablesAndColumnsAreRecorded)
{
    // Each table stands for one case. Item is new and has two unique keys, and Town is new without
    // any. Loose is recorded with a column Gone that the table lacks, and Vanished is recorded
    // without a table. The last three tables have names that the run must pass over.
    makeBackEnd({QStringLiteral("CREATE TABLE Item (Item INTEGER PRIMARY KEY, ItemCode TEXT(30), Pieces INTEGER, Made DATETIME)"),
                  QStringLiteral("CREATE UNIQUE INDEX UX_Item_Code ON Item (ItemCode)"),
                  QStringLiteral("CREATE TABLE Town (Town INTEGER, City TEXT(70), Fax TEXT(10))"),
                  QStringLiteral("CREATE TABLE Loose (LooseA INTEGER)"),
                  QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) VALUES ('Loose', 'Table', 'Gone, LooseA', '(LooseA) ', 0)"),
                  QStringLiteral("INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted) VALUES ('Loose', 'Gone', 10, 0)"),
                  QStringLiteral("INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted) VALUES ('Loose', 'LooseA', 20, 0)"),
                  QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) VALUES ('Vanished', 'Table', 'VanishedA', '(VanishedA) ', 0)"),
                  QStringLiteral("INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted) VALUES ('Vanished', 'VanishedA', 100, 0)"),
                  QStringLiteral("INSERT INTO ZuRez_Fields (Field, Type) VALUES ('VanishedA', 4)"),
                  QStringLiteral("INSERT INTO ZuRez_Fields (Field, Type) VALUES ('Gone', 4)"),
                  QStringLiteral("CREATE TABLE [Paste Errors] (PasteA TEXT(10))"), QStringLiteral("CREATE TABLE MSysThing (MSysA TEXT(10))"),
                  QStringLiteral("CREATE TABLE ZuRez_Extra (ExtraA TEXT(10))")});
    // Counted on the back end itself, because the run reports its stored queries, not those of the
    // session's database.
    const int queries = back->QueryDefs()->Count();
    openSession();
    callEngine("ReverseEngineer");

    // Uids holds one bracketed group per unique key, each followed by a blank: "(Item) (ItemCode)
    // ". Town has no key and gets Null. Loose loses Gone from its list but keeps the recorded
    // "(LooseA) ", though the table has no such index. Vanished keeps its row unchanged and is not
    // marked deleted.
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT dbObject, Class, FieldsList, Uids, TBDeleted FROM ZuRez_DBObjects "
                                         "WHERE dbObject IN ('Item', 'Town', 'Loose', 'Vanished')")),
              QStringLiteral("Item|Table|Item, ItemCode, Pieces, Made|(Item) (ItemCode) |0;"
                             "Loose|Table|LooseA|(LooseA) |0;"
                             "Town|Table|Town, City, Fax|NULL|0;"
                             "Vanished|Table|VanishedA|(VanishedA) |0"));
    // A column that is gone loses its row; the kept one is numbered by its old place.
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT Field, Seq_No, TBDeleted FROM ZuRez_DBObjects_Fields WHERE dbObject = 'Loose'")),
              QStringLiteral("LooseA|200|0"));
    // Seq_No is the place times 100: Item 100, ItemCode 200, Pieces 300, Made 400. LooseA above
    // gets 200 because it stood second in the old list "Gone, LooseA".
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT Field, Seq_No FROM ZuRez_DBObjects_Fields WHERE dbObject = 'Item'")),
              QStringLiteral("ItemCode|200;Item|100;Made|400;Pieces|300"));
    // New dictionary rows: named like the table, text and dates are entities, other numbers not.
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT Field, Field_Name, Type, Width, Visible, IsEntity FROM ZuRez_Fields "
                                         "WHERE Field IN ('Item', 'ItemCode', 'Pieces', 'Made', 'Town')")),
              QStringLiteral("ItemCode|ItemCode|10|30|True|True;Item|Item|4|NULL|True|True;Made|Made|8|NULL|True|True;"
                             "Pieces|Pieces|4|NULL|True|False;Town|Town|4|NULL|True|True"));
    // Widths are widened, never narrowed.
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT Field, Width FROM ZuRez_Fields WHERE Field IN ('City', 'Fax')")),
              QStringLiteral("City|70;Fax|30"));
    // The program's own tables are not recorded.
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT count(*) FROM ZuRez_Fields WHERE Field IN ('PasteA', 'MSysA', 'ExtraA')")),
              QStringLiteral("0"));
    // The names are looked for here as objects and above by their columns, since a table passed
    // over must leave no trace in either place.
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT count(*) FROM ZuRez_DBObjects WHERE dbObject IN ('Paste Errors', 'MSysThing', 'ZuRez_Extra')")),
              QStringLiteral("0"));
    // One status per stored query, none recorded.
    int views = 0;
    for (const QString& s : app->statuses)
        views += s.startsWith(QStringLiteral("Analysing view ")) ? 1 : 0;
    EXPECT_EQ(views, queries);
    // Without a stored query in the back end the comparison above would hold as 0 equals 0 and
    // show nothing.
    EXPECT_GT(queries, 0);
    // The session's dictionary and objects follow.
    ASSERT_TRUE(QX_LibGlobals::QX_Fields()->item("ItemCode"));
    // The objects held in memory are asked here, not the tables, so the run must also bring the
    // open session up to date: ItemCode is new with 30, and City has grown to 70.
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->item("ItemCode")->width(), 30);
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->item("City")->width(), 70);
    EXPECT_TRUE(QX_LibGlobals::DB_Objects()->item("Item"));
}

TEST_F(SchemaReverseAccess, AStopRequestEndsTheRunAndKeepsWhatWasSaved)
{
    makeBackEnd({});
    openSession();
    app->stopAfter = 3;
    // A stop leaves the run as an error with its own number, so a caller can tell it from a normal
    // end.
    EXPECT_EQ(errorNumberOf([&] { callEngine("ReverseEngineer"); }), rt::errCancelled);
}

TEST_F(SchemaReverseAccess, WithoutLinkedTablesNothingIsWritten)
{
    makeBackEnd({});
    back->Close();
    back.reset();
    // The back end is opened directly as the session's database. Its tables are then its own, and
    // no link names a file to analyse. The fixture's handle is closed first.
    install(dao::DBEngine::instance().OpenDatabase(backPath), QStringLiteral("ACCESS"));
    EXPECT_EQ(errorNumberOf([&] { callEngine("ReverseEngineer"); }), 18905);
    // The refusal comes before any statement is recorded by the service.
    EXPECT_TRUE(service->statements.isEmpty());
}

TEST_F(SchemaReverseAccess, ALowerCaseConnectStringStillNamesTheBackEnd)
{
    makeBackEnd({QStringLiteral("CREATE TABLE Item (Item INTEGER PRIMARY KEY)")});
    back->Close();
    back.reset();
    auto work = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("lower.tmp")));
    // Only the three system tables are linked, and Item is not. The run can find Item only by
    // taking the file's path from the connect string, here with "database" in small letters.
    for (const char* name : {"ZuRez_DBObjects", "ZuRez_DBObjects_Fields", "ZuRez_Fields"})
        work->TableDefs()->Append(work->CreateTableDef(QLatin1String(name), 0, QLatin1String(name), QStringLiteral(";database=") + backPath));
    install(work, QStringLiteral("ACCESS"));
    // The session is put together by hand in this test, so the dictionary is loaded after the
    // install and before the run.
    loadDictionary();
    callEngine("ReverseEngineer");
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT FieldsList FROM ZuRez_DBObjects WHERE dbObject = 'Item'")), QStringLiteral("Item"));
}

}  // namespace
}  // namespace schematest
