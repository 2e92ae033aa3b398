// Reverse engineering of a SQL Server database: the objects the server lists, read into the object,
// field and dictionary rows; the marks and confirmations; keys of new rows.
#include "SchemaServerFixture.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "schema/modAlterDB3.h"

using namespace schematest;

// Runs the engine's reading of a canned server and checks what it leaves in the application's
// tables. The catalogue and the application's own rows sit in one store, so each test seeds them
// first, then starts the run through reverse() or calls modAlterDB3 for a single object, and reads
// the outcome back through rows(). The run itself is watched through app: its status texts, its
// event checks and the stop a test can set.
class SchemaReverseServerTest : public SchemaServerTest {
protected:
    void reverse() { callEngine("ReverseEngineer"); }
    QStringList rows(const QString& sql) { return server->storeRows(sql); }
};

TEST_F(SchemaReverseServerTest, TheServersObjectsAreReadAndOnlyItsOwnAndTemporaryOnesLeftOut)
{
    const QVector<ServerColumn> one{{"Id", "int", 0, false}};
    // Names must be left out by an exact match or by the prefix TEMP_ in either case: temp_x goes,
    // while TEMPLATE and Template_Letters stay. An underscore read as a LIKE wildcard would drop
    // those two as well. Likewise sysdiagrams goes but SysFields stays.
    for (const char* name : {"Customer", "Template_Letters", "SysFields", "system_notes", "TEMPLATE", "TEMP_Work", "temp_x", "sysdiagrams",
                             "dtproperties", "Shipped"})
        serverTable(QLatin1String(name), one);
    serverView(QStringLiteral("V_Cust"), {QStringLiteral("Customer")}, QStringLiteral("CREATE VIEW V_Cust AS SELECT Id FROM Customer"));
    // serverView() writes no column rows, so the view's column is added here. Elsewhere belongs to
    // another schema and must not be read. Customer stays with is_ms_shipped 0, and so do tables
    // without a row in sys.objects, such as SysFields.
    server->store(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.Columns (TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE) "
                                 "VALUES ('V_Cust', 'Id', 1, 'int');"
                                 "INSERT INTO INFORMATION_SCHEMA.Tables (TABLE_SCHEMA, TABLE_NAME) VALUES ('sales', 'Elsewhere');"
                                 "INSERT INTO sys.objects (name, is_ms_shipped) VALUES ('Shipped', 1), ('Customer', 0)"));
    reverse();
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject || ' ' || Class FROM ZuRez_DBObjects ORDER BY dbObject")),
              QStringList({QStringLiteral("Customer Table"), QStringLiteral("SysFields Table"), QStringLiteral("system_notes Table"),
                           QStringLiteral("TEMPLATE Table"), QStringLiteral("Template_Letters Table"), QStringLiteral("V_Cust View")}));
    // Base tables first, then views.
    EXPECT_EQ(app->statuses.mid(0, 1), QStringList{QStringLiteral("Analysing object Customer")});
    EXPECT_TRUE(app->statuses.contains(QStringLiteral("Analysing object V_Cust")));
    EXPECT_LT(app->statuses.indexOf(QStringLiteral("Analysing object TEMPLATE")), app->statuses.indexOf(QStringLiteral("Analysing object V_Cust")));
    EXPECT_EQ(app->statuses.back(), QString());
}

TEST_F(SchemaReverseServerTest, ColumnsAreMarkedConfirmedNumberedAndTheDictionaryWidenedNeverNarrowed)
{
    serverTable(QStringLiteral("Customer"), {{"Id", "int", 0, false},
                                             {"Code", "varchar", 40, true},
                                             {"Notes", "text", 2147483647, true},
                                             {"Amount", "decimal", 0, true},
                                             {"Since", "datetime", 0, true},
                                             {"Name", "varchar", 20, true},
                                             {"Memo", "varchar", -1, true},
                                             {"Doc", "xml", -1, true}});
    // The seeded widths go different ways: Code rises from 30 to the server's 40, Name stays at 50
    // although the server has 20, and Notes rises from 100 to the 32000 used for text.
    field(QStringLiteral("Code"), 10, 30);
    field(QStringLiteral("Name"), 10, 50);
    field(QStringLiteral("Notes"), 10, 100);
    field(QStringLiteral("Old"), 10, 10);
    // Old is designed but missing on the server. After the run it has lost its field row under
    // Customer, yet its row in the dictionary remains.
    design(QStringLiteral("Customer"), {QStringLiteral("Old"), QStringLiteral("Code")}, QStringLiteral("(Code) "));
    // Neither Gone nor ZuRez_Menus is listed by the server; IsSystem differs between them, and
    // that decides which one survives the run.
    server->store(QStringLiteral("UPDATE ZuRez_DBObjects SET IsSystem = 0;"
                                 "INSERT INTO ZuRez_DBObjects (dbObject, Class, IsSystem) VALUES ('Gone', 'Table', 0), ('ZuRez_Menus', 'Table', 1);"
                                 "INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No) VALUES ('Gone', 'Id', 10)"));
    reverse();

    // Kept columns keep their order (renumbered by hundreds), new ones take their server position.
    EXPECT_EQ(rows(QStringLiteral("SELECT Field || ' ' || Seq_No || ' ' || TBDeleted FROM ZuRez_DBObjects_Fields WHERE dbObject = 'Customer' ORDER BY Seq_No, Field")),
              QStringList({QStringLiteral("Id 100 0"), QStringLiteral("Code 200 0"), QStringLiteral("Notes 300 0"), QStringLiteral("Amount 400 0"),
                           QStringLiteral("Since 500 0"), QStringLiteral("Name 600 0"), QStringLiteral("Memo 700 0"), QStringLiteral("Doc 800 0")}));
    // Uids survives as designed, with its trailing space, which is why two spaces stand before the
    // slash. FieldsList is rebuilt in the order of Seq_No, and TBDeleted 0 shows that the object
    // was confirmed.
    EXPECT_EQ(rows(QStringLiteral("SELECT FieldsList || ' / ' || Uids || ' / ' || TBDeleted FROM ZuRez_DBObjects WHERE dbObject = 'Customer'")),
              QStringList{QStringLiteral("Id, Code, Notes, Amount, Since, Name, Memo, Doc / (Code)  / 0")});
    // Widths widened, never narrowed; text read as 32000, and so a column of unlimited length.
    const QStringList dictionary =
        rows(QStringLiteral("SELECT Field || ' ' || IFNULL(Type, '-') || ' ' || IFNULL(Width, '-') || ' ' || Visible FROM ZuRez_Fields ORDER BY Field"));
    // New rows of a known type get Visible 1, as Amount and Since show, while seeded rows keep the
    // column's default of -1. Doc is new too, but xml yields neither type nor width, and its row
    // stays at the default.
    EXPECT_EQ(dictionary, QStringList({QStringLiteral("Amount 7 - 1"), QStringLiteral("Code 10 40 -1"), QStringLiteral("Doc - - -1"),
                                       QStringLiteral("Id 4 - 1"), QStringLiteral("Memo 10 32000 1"), QStringLiteral("Name 10 50 -1"),
                                       QStringLiteral("Notes 10 32000 -1"), QStringLiteral("Old 10 10 -1"), QStringLiteral("Since 8 - 1")}));
    // The vanished object is deleted (its field rows stay); the system object is kept.
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject FROM ZuRez_DBObjects ORDER BY dbObject")),
              QStringList({QStringLiteral("Customer"), QStringLiteral("ZuRez_Menus")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT Field FROM ZuRez_DBObjects_Fields WHERE dbObject = 'Gone'")), QStringList{QStringLiteral("Id")});
    // The data engine's definitions follow the rows.
    ASSERT_TRUE(QX_LibGlobals::QX_Fields());
    ASSERT_TRUE(QX_LibGlobals::QX_Fields()->item(QStringLiteral("Amount")));
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->item(QStringLiteral("Amount"))->dataType(), 7);
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->item(QStringLiteral("Code"))->width(), 40);
    EXPECT_GE(app->eventChecks, 10);
}

TEST_F(SchemaReverseServerTest, ANewRowGetsTheObjectsKeysAndAnExistingRowKeepsItsOwn)
{
    serverTable(QStringLiteral("Item"), {{"Id", "int", 0, false}, {"Code", "varchar", 10, false}});
    serverTable(QStringLiteral("Order1"), {{"Id", "int", 0, false}});
    // The unique key is inserted before the primary key, yet Item must list (Id) ahead of (Code),
    // each followed by a space. The foreign key adds nothing. Order1 already has a row with (Ref),
    // so its primary key on Id must not replace that.
    server->store(QStringLiteral(
        "INSERT INTO INFORMATION_SCHEMA.TABLE_CONSTRAINTS (CONSTRAINT_NAME, TABLE_NAME, CONSTRAINT_TYPE) VALUES "
        "('UQ_Item_Code', 'Item', 'UNIQUE'), ('PK_Item', 'Item', 'PRIMARY KEY'), ('FK_Item', 'Item', 'FOREIGN KEY'), ('PK_Order1', 'Order1', 'PRIMARY KEY');"
        "INSERT INTO INFORMATION_SCHEMA.KEY_COLUMN_USAGE (CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION) VALUES "
        "('UQ_Item_Code', 'Item', 'Code', 1), ('PK_Item', 'Item', 'Id', 1), ('FK_Item', 'Item', 'Code', 1), ('PK_Order1', 'Order1', 'Id', 1);"
        "INSERT INTO ZuRez_DBObjects (dbObject, Class, Uids) VALUES ('Order1', 'Table', '(Ref) ')"));
    reverse();
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject || ' ' || Uids FROM ZuRez_DBObjects ORDER BY dbObject")),
              QStringList({QStringLiteral("Item (Id) (Code) "), QStringLiteral("Order1 (Ref) ")}));
}

TEST_F(SchemaReverseServerTest, OneObjectIsReadOnItsOwnAndAnObjectTheServerDoesNotListFails)
{
    serverTable(QStringLiteral("TEMP_Work"), {{"Id", "int", 0, true}});
    // The full run passes over names that begin with TEMP_, but a direct call for such a table
    // reads it.
    modAlterDB3::AnalyseServerObject(QStringLiteral("TEMP_Work"));
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject || ' ' || Class || ' ' || FieldsList FROM ZuRez_DBObjects")),
              QStringList{QStringLiteral("TEMP_Work Table Id")});
    EXPECT_NE(errorNumberOf([] { modAlterDB3::AnalyseServerObject(QStringLiteral("Nowhere")); }), 0);
    EXPECT_TRUE(rows(QStringLiteral("SELECT dbObject FROM ZuRez_DBObjects WHERE dbObject = 'Nowhere'")).isEmpty());
}

TEST_F(SchemaReverseServerTest, AStoppedRunLeavesTheUnconfirmedObjectsMarked)
{
    serverTable(QStringLiteral("A"), {{"Id", "int", 0, false}});
    serverTable(QStringLiteral("B"), {{"Id", "int", 0, false}});
    server->store(QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('A', 'Table', 'Id'), ('B', 'Table', 'Id');"
                                 "INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No) VALUES ('A', 'Id', 10), ('B', 'Id', 10)"));
    // The user stops the run while B is read.
    app->stopAfter = 4;
    // The cancel must reach the caller as an error. The removal of marked objects is then not
    // carried out, so B keeps its row.
    EXPECT_EQ(errorNumberOf([&] { reverse(); }), rt::errCancelled);
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject || ' ' || TBDeleted FROM ZuRez_DBObjects ORDER BY dbObject")),
              QStringList({QStringLiteral("A 0"), QStringLiteral("B 1")}));
    // The mark is 1 in the object table and -1 in the field table. A was confirmed before the
    // stop, so both its rows stand at 0, while B keeps both marks.
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject || ' ' || TBDeleted FROM ZuRez_DBObjects_Fields ORDER BY dbObject")),
              QStringList({QStringLiteral("A 0"), QStringLiteral("B -1")}));
}
