// Statements, record sets and field-list compilation of the database class over a real database file
// and its work copy, and the generic record editor writing through it end to end.
#include "framework/DatabaseTestSupport.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/engine/RecordSetRegistration.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/FrameworkState.h"
#include "framework/db/clsDatabase.h"
#include "platform/runtime/Components.h"
#include <sqlite3.h>

using dbtest::raisedBy;

namespace {

// Runs SQL through clsDatabase on a SQLite file and checks both what the caller gets back and what
// is in the tables afterwards. SetUp writes the file with its dictionary tables, sample customers
// and failing triggers, then opens it and publishes the database and the field definitions as
// globals, which lookups and record sets rely on. Tests go through the class for their statements
// and read the outcome with a separate query on the same connection. TearDown releases the globals
// before the database is closed, so that no state reaches the next test.
class StatementTest : public dbtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // A failed ASSERT in the base class leaves only its own SetUp, so this one has to look for
        // it and stop as well.
        if (HasFatalFailure())
            return;
        RegisterRecordSetClasses(rt::ComponentRegistry::instance());
        path = dir.filePath(QStringLiteral("shared.mdb"));
        // The sample rows carry the keys 1 to 3 and limits of 100, 200 and 300, on which the
        // expected values of the tests are built. The dictionary already knows the field Name with
        // width 99 and gives Customers an outdated list, so that the field list test can tell what
        // is kept and what is replaced.
        dbtest::makeFile(path, {
            "CREATE TABLE ZuRez_Fields (Field TEXT(64), Field_Name TEXT(100), Type SMALLINT, Width SMALLINT, "
            "IsEntity SMALLINT, WithLike SMALLINT)",
            "CREATE TABLE ZuRez_DBObjects (dbObject TEXT(64), Class TEXT(10), FieldsList LONGTEXT)",
            "INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width) VALUES ('Name', 'Customer name', 10, 99)",
            "INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('Customers', 'Table', 'old list')",
            "CREATE TABLE Customers (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(40), Notes LONGTEXT, "
            "Joined DATETIME, CreditLimit DOUBLE)",
            "INSERT INTO Customers (Id, Name, CreditLimit) VALUES (1, 'Ann', 100)",
            "INSERT INTO Customers (Id, Name, CreditLimit) VALUES (2, 'Bob', 200)",
            "INSERT INTO Customers (Id, Name, CreditLimit) VALUES (3, 'Cy', 300)",
            "CREATE TABLE Products (Code TEXT(40), Label TEXT(80), Price DOUBLE, Blurb LONGTEXT, Added DATETIME, "
            "Stock SMALLINT)",
        });
        // Triggers that fail with the server's texts, written with SQLite itself.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        // The conditions keep the triggers out of the way of the other tests: raising a limit to
        // 201 passes while 5000 is refused, and a deletion fails just for the row with Id 99.
        const char* triggers =
            "CREATE TRIGGER NoBigLimit BEFORE UPDATE ON Customers WHEN NEW.CreditLimit > 1000 "
            "BEGIN SELECT RAISE(ABORT, 'USER_MSG:Credit limit exceeded'); END;"
            "CREATE TRIGGER NoNet BEFORE DELETE ON Customers WHEN OLD.Id = 99 "
            "BEGIN SELECT RAISE(ABORT, 'General network error: the server went away'); END;";
        const int rc = sqlite3_exec(raw, triggers, nullptr, nullptr, nullptr);
        // Closed before the result is checked, so the handle is released even if the triggers
        // could not be created, and the file is free when the database class opens it.
        sqlite3_close(raw);
        ASSERT_EQ(rc, SQLITE_OK);
        db = clsDatabase::create();
        db->OpenDatabase(path);
        modGlobals::InitGlobals();
        QX_LibGlobals::setDB_Database(db);
        QX_LibGlobals::setQX_GetSQLObj(db);
        QX_LibGlobals::setDB_DatabaseType(db->DatabaseType);
        QX_LibGlobals::setQX_DB(db->QX_DB());
        // The numbers are the dictionary's data types: 4 for the key, 10 for text, 12 for a memo,
        // 8 for a date and 7 for a double. BuildFieldsList is expected to derive the same numbers
        // for the columns of Products.
        for (const auto& [name, type] : std::initializer_list<std::pair<const char*, int>>{
                 {"Id", 4}, {"Name", 10}, {"Notes", 12}, {"Joined", 8}, {"CreditLimit", 7}}) {
            auto f = QX_Field::create();
            f->setName(name);
            f->setCaption(QStringLiteral("The ") + QLatin1String(name));
            f->setDataType(std::int16_t(type));
            QX_LibGlobals::QX_Fields()->Add(f, name);
        }
        // Marks the key as one the database assigns; the editor test depends on it to get its
        // autoField.
        field("Id")->setSubType("Auto");
    }
    void TearDown() override
    {
        QX_LibGlobals::setDB_Database(nullptr);
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        QX_LibGlobals::setQX_DB(nullptr);
        modGlobals::InitGlobals();
        QX_LibGlobals2::QX_SetGlobal("userId", nullptr);
        FrameworkState::instance().DebugQuery = false;
        // The pointer is still empty when SetUp stopped early.
        if (db)
            db->Close();
        db.reset();
        DatabaseFixture::TearDown();
    }

    // Hands out the dictionary's own object, so tests can compare pointers to see whether a member
    // is bound to it.
    static QX_FieldPtr field(const char* name) { return QX_LibGlobals::QX_Fields()->item(QString::fromLatin1(name)); }
    QStringList column(const QString& sql) { return dbtest::column(db->QX_DB(), sql); }
    // The dictionary's table Customers with its columns as variables.
    static std::shared_ptr<DB_Table> customers(const QStringList& columns)
    {
        // Builds a table whose variables each join a dictionary field, a qualified expression such
        // as "Customers.Id" and the plain column name. The columns passed in must be among the
        // fields that SetUp registers.
        auto t = DB_Table::create();
        t->setName("Customers");
        for (const QString& c : columns) {
            auto v = OP_Variable::create(c);
            v->setField(QX_LibGlobals::QX_Fields()->item(c));
            v->setComputeExpr("Customers." + c);
            v->setDBName(rt::Variant(c));
            t->Fields()->Add(v, c);
        }
        return t;
    }

    QString path;
    std::shared_ptr<clsDatabase> db;
};

TEST_F(StatementTest, ExecuteRunsOnTheWorkDatabaseAndCountsTheRows)
{
    db->Execute("UPDATE Customers SET CreditLimit = CreditLimit + 1 WHERE Id >= 2");
    // Bob and Cy match the condition and Ann does not, hence two rows.
    EXPECT_EQ(db->RecordsAffected(), 2);
    EXPECT_EQ(column("SELECT CreditLimit FROM Customers ORDER BY Id"), QStringList({"100", "201", "301"}));

    // This object was created without opening a file, so both calls must stop with the same error
    // before they reach a database.
    auto closed = clsDatabase::create();
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [&] { closed->Execute("DELETE FROM Customers"); },
             [&] { closed->OpenRecordSet(customers({"Id"}), "QX_RecordSet"); }}) {
        const auto r = raisedBy(call);
        EXPECT_EQ(r.number, 18100);
        EXPECT_EQ(r.description, "No database open");
    }
}

TEST_F(StatementTest, FailuresBecomeTheSystemsErrors)
{
    // The trigger's text starts with "USER_MSG:". The prefix is removed and the rest becomes the
    // description of error 12500, so a message written in the database reaches the user unchanged.
    auto r = raisedBy([&] { db->Execute("UPDATE Customers SET CreditLimit = 5000 WHERE Id = 1"); });
    EXPECT_EQ(r.number, 12500);
    EXPECT_EQ(r.description, "Credit limit exceeded");

    // The network trigger looks for this key, so the row has to exist before it can be deleted.
    db->Execute("INSERT INTO Customers (Id, Name) VALUES (99, 'Net')");
    r = raisedBy([&] { db->Execute("DELETE FROM Customers WHERE Id = 99"); });
    EXPECT_EQ(r.number, 19000);
    EXPECT_EQ(r.description, "Network connection to the database is broken; please re-connect and try again");

    // With this flag on, a failing statement also brings a prompt, and the log gets a line with
    // the name of the table.
    FrameworkState::instance().DebugQuery = true;
    r = raisedBy([&] { db->Execute("UPDATE NoSuchTable SET x = 1"); });
    EXPECT_EQ(r.number, 9500);
    EXPECT_EQ(r.description, "A database error has occured");
    ASSERT_FALSE(host.messageBox->prompts.isEmpty());
    EXPECT_EQ(host.messageBox->prompts.last(), "A database error has occcured");
    bool logged = false;
    for (const QString& line : logLines())
        logged = logged || (line.startsWith("Database Error ") && line.contains("NoSuchTable"));
    EXPECT_TRUE(logged);

    // A statement the user stops comes back as "Cancelled", and the database goes on working.
    db->QX_DB()->setProgressCallback([] { rt::raise(rt::errCancelled, "CheckEvents", "Processing terminated at your request"); });
    // The recursive query would count to two billion, which leaves time for the callback to run
    // and stop it. The error raised in the callback carries another text; the caller gets 18000
    // and "Cancelled" instead.
    r = raisedBy([&] {
        db->Execute("CREATE TABLE T AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                    "WHERE i < 2000000000) SELECT Count(*) FROM c");
    });
    // The callback must go before the next statement, which it would otherwise stop too.
    db->QX_DB()->setProgressCallback({});
    EXPECT_EQ(r.number, 18000);
    EXPECT_EQ(r.description, "Cancelled");
    db->Execute("UPDATE Customers SET Name = 'Anne' WHERE Id = 1");
    EXPECT_EQ(db->RecordsAffected(), 1);
}

TEST_F(StatementTest, RecordSetsOfEveryClass)
{
    const auto table = customers({"Id", "Name"});

    auto plain = std::dynamic_pointer_cast<QX_RecordSet>(db->OpenRecordSet(table, "QX_RecordSet"));
    ASSERT_TRUE(plain);
    const auto members = plain->Fields();
    ASSERT_EQ(members->Count(), 2);
    // Positions start at 1, so item 2 is Name. The member refers to the very field and expression
    // objects of the table and not to lookalikes.
    EXPECT_EQ(members->item(2)->Field(), field("Name"));
    EXPECT_EQ(members->item(2)->expr(), table->Fields()->item(2));
    EXPECT_EQ(members->item(2)->Value().toString(), "Ann");
    EXPECT_EQ(plain->uses()->item(1), table);

    auto unbound = std::dynamic_pointer_cast<QX_RecordSet>(db->OpenRecordSet(table, "QX_RecordSet2"));
    ASSERT_TRUE(unbound);
    // QX_RecordSet2 is a name for the request only: the result is a QX_RecordSet whose members
    // keep their expressions but have no dictionary field.
    EXPECT_EQ(unbound->className(), "QX_RecordSet");
    for (int i = 1; i <= unbound->Fields()->Count(); ++i)
        EXPECT_FALSE(unbound->Fields()->item(i)->Field());
    EXPECT_TRUE(unbound->Fields()->item(1)->expr());

    // The rows of an in-memory set stay readable once the database's rows are gone.
    auto edit = std::dynamic_pointer_cast<QX_RSEdit>(db->OpenRecordSet(table, "QX_RSEdit"));
    ASSERT_TRUE(edit);
    // Both the rows and the connection are taken away, so the values read below can come only from
    // memory.
    db->Execute("DELETE FROM Customers");
    db->QX_DB()->Close();
    EXPECT_EQ(edit->RecordCount(), 3);
    edit->MoveLast();
    EXPECT_EQ(edit->Fields()->item("Name")->Value().toString(), "Cy");
    EXPECT_EQ(edit->Fields()->item("Name")->Field(), field("Name"));
}

TEST_F(StatementTest, SelectRecordsReadsAStatement)
{
    auto rs = db->SelectRecords("SELECT Name, CreditLimit FROM Customers WHERE Id = 2");
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields()->item("CreditLimit")->Value().toDouble(), 200.0);
    // The lookup is given no database; it uses the one SetUp published.
    EXPECT_EQ(QX_Lib::QXLookup("Name", "Customers", "Id=3").toString(), "Cy");
    const auto r = raisedBy([&] { db->SelectRecords("SELECT Nothing FROM Nowhere"); });
    EXPECT_NE(r.number, 0);
}

TEST_F(StatementTest, AnInsertGivesTheKeyOfItsOwnRow)
{
    // The keys 1 to 3 are taken, so the automatic key of the new row is 4, and it is returned by
    // the call itself without a separate query by name.
    const rt::Variant key = db->ExecuteInsert("INSERT INTO Customers (Name) VALUES ('Dee')", "Id");
    EXPECT_EQ(key.toLong(), 4);
    EXPECT_EQ(db->RecordsAffected(), 1);
    EXPECT_EQ(column("SELECT Name FROM Customers WHERE Id = 4"), QStringList{"Dee"});
}

TEST_F(StatementTest, FieldListsFillTheDictionary)
{
    db->BuildFieldsList("Products");
    // Nz makes a missing width visible as text. Text columns such as Code take their width from
    // the declaration, 40 here, and are the ones with WithLike set; the memo and the double are
    // not marked as entities. Name is left out because it was in the dictionary before. These rows
    // are sorted by name, whereas the field list below keeps the order of the columns.
    EXPECT_EQ(column("SELECT Field & '|' & Type & '|' & Nz(Width, 'NULL') & '|' & IsEntity & '|' & WithLike "
                     "FROM ZuRez_Fields WHERE Field <> 'Name' ORDER BY Field"),
              QStringList({"Added|8|NULL|1|0", "Blurb|12|NULL|0|0", "Code|10|40|1|1", "Label|10|80|1|1",
                           "Price|7|NULL|0|0", "Stock|3|NULL|1|0"}));
    EXPECT_EQ(column("SELECT FieldsList FROM ZuRez_DBObjects WHERE dbObject = 'Products'"),
              QStringList{"Code, Label, Price, Blurb, Added, Stock"});

    // An object with a row gets only its field list; a known field stays as it is.
    db->BuildFieldsList("Customers");
    EXPECT_EQ(column("SELECT Class & '|' & FieldsList FROM ZuRez_DBObjects WHERE dbObject = 'Customers'"),
              QStringList{"Table|Id, Name, Notes, Joined, CreditLimit"});
    EXPECT_EQ(column("SELECT Field_Name & '|' & Width FROM ZuRez_Fields WHERE Field = 'Name'"),
              QStringList{"Customer name|99"});
    // An object name that carries a second statement is refused as an invalid call.
    EXPECT_EQ(raisedBy([&] { db->BuildFieldsList("Customers; DROP TABLE Customers"); }).number, rt::errInvalidCall);

    // Objects without a field list: a failure is shown and the others go on.
    db->Execute("INSERT INTO ZuRez_DBObjects (dbObject, Class) VALUES ('Missing', 'Table')");
    // Clearing the list puts Products among the objects to be processed again, next to Missing,
    // for which there is no table.
    db->Execute("UPDATE ZuRez_DBObjects SET FieldsList = NULL WHERE dbObject = 'Products'");
    db->BuildFieldsLists1();
    EXPECT_TRUE(host.messageBox->prompts.contains("Cannot process db object Missing"));
    EXPECT_EQ(column("SELECT FieldsList FROM ZuRez_DBObjects WHERE dbObject = 'Products'"),
              QStringList{"Code, Label, Price, Blurb, Added, Stock"});
}

TEST_F(StatementTest, TheGenericEditorWritesThroughTheDatabase)
{
    QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
    auto attributes = rt::Collection::create(rt::Collection::Policy::Lenient);
    attributes->Add(rt::Variant("Id, Name, Notes, Joined, CreditLimit"), "fieldsList");
    attributes->Add(rt::Variant("(Id)"), "Uids");
    auto table = DB_Table::create();
    table->setName("Customers");
    table->Initialise(attributes);
    QX_LibGlobals::DB_Objects()->Add(table, "Customers");

    auto rs = std::dynamic_pointer_cast<QX_RecordSet>(db->OpenRecordSet(customers({"Id", "Name", "Notes", "Joined", "CreditLimit"}), "QX_RecordSet"));
    ASSERT_TRUE(rs);
    auto ed = ObjGeneral::create();
    ed->tableName = "Customers";
    ed->entName = "Id";
    ed->Bind(nullptr, nullptr, rs);
    // Without this field the editor could not hand back the key the database assigns, and the
    // steps below would have nothing to read.
    ASSERT_TRUE(ed->autoField);

    // A new row: its key comes from the database, a 1 MB memo goes in whole.
    ed->AddNew(nullptr);
    // 1 << 20 is 1048576 characters, and the four at the end make 1048580. The apostrophe near the
    // end shows that quoting holds there, and the ending would be lost if the text were cut.
    const QString big = QString(1 << 20, QLatin1Char('n')) + QStringLiteral("'end");
    ed->Fields()->item("Name")->setValue(rt::Variant("O'Neil"));
    ed->Fields()->item("Notes")->setValue(rt::Variant(big));
    ed->Fields()->item("Joined")->setValue(rt::Variant::date(rt::DateSerial(2024, 2, 29).serial));
    // As a double the sum is not exactly 0.3, so the later edit finds its row only if the value is
    // written and compared with its full precision.
    ed->Fields()->item("CreditLimit")->setValue(rt::Variant(0.1 + 0.2));
    ed->Update();
    EXPECT_EQ(ed->autoField->Value().toLong(), 4);
    EXPECT_EQ(column("SELECT Name FROM Customers WHERE Id = 4"), QStringList{"O'Neil"});
    // The dictionary's memo reads its leading part; the set without dictionary fields reads it whole.
    EXPECT_EQ(QX_Lib::QXLookup("Notes", "Customers", "Id=4").toString().size(), 1000);
    auto query = DB_Query::create();
    query->setSql("SELECT Notes FROM Customers WHERE Id = 4");
    auto whole = std::dynamic_pointer_cast<QX_RecordSet>(db->OpenRecordSet(query, "QX_RecordSet2"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->Fields()->item(1)->Value().toString(), big);
    // Reads the rows again, so that the new one is there for MoveLast to reach.
    rs->Requery();

    // Editing it: the date and the double find the row again as values.
    rs->MoveLast();
    // The row is now identified by its limit instead of its key. Bind is called again after the
    // change so that the editor takes up the new name.
    ed->entName = "CreditLimit";
    ed->Bind(nullptr, nullptr, rs);
    ed->Edit();
    ed->Fields()->item("Name")->setValue(rt::Variant("Oona"));
    ed->Update();
    // One affected row shows that the comparison matched the new row and no other.
    EXPECT_EQ(db->RecordsAffected(), 1);
    EXPECT_EQ(column("SELECT Name FROM Customers WHERE Id = 4"), QStringList{"Oona"});

    // Deleting the first row.
    ed->entName = "Id";
    ed->Bind(nullptr, nullptr, rs);
    rs->MoveFirst();
    ed->Delete();
    EXPECT_EQ(column("SELECT Id FROM Customers ORDER BY Id"), QStringList({"2", "3", "4"}));
    // The record set has not been read again and still stands on the row just deleted, so the
    // second attempt removes nothing. That must be reported as an error, with entName filled into
    // the message.
    const auto r = raisedBy([&] { ed->Delete(); });
    EXPECT_EQ(r.number, 18500);
    EXPECT_EQ(r.description, "The Id not deleted, please check related records");
}

}  // namespace
