// The schema implementation run on a database file: a copy of the demonstration database as the back
// end of a session's linked tables, ImplementDB called by name, and the file checked afterwards.
#include "SchemaBackEndFixture.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"

namespace schematest {
namespace {

// Metadata of a designed table: its object row, its field rows and the dictionary rows it needs.
QStringList designTable(const QString& table, const QString& uids, const QStringList& fields)
{
    // The keys come as bracketed groups, such as "(Gadget) (GadgetCode) "; the first group becomes
    // the primary key when the table is made and the further ones become unique keys.
    QStringList sql{QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) "
                                   "VALUES ('%1', 'Table', '%2', '%3', 0)")
                        .arg(table, fields.join(QStringLiteral(", ")), uids)};
    // The sequence numbers go up in hundreds in the order of the list: the first field gets 100,
    // the third 300.
    for (int i = 0; i < fields.size(); ++i)
        sql << QStringLiteral("INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted) VALUES ('%1', '%2', %3, 0)")
                   .arg(table, fields[i])
                   .arg((i + 1) * 100);
    // The statements cover the object row and the field rows. The caller adds a dictionaryRow for
    // the fields that the dictionary does not hold yet.
    return sql;
}

// The field's name fills both places marked %1, so it also serves as Field_Name. The type is a DAO
// field type number, such as 4 for a long integer or 10 for text.
QString dictionaryRow(const QString& field, int type, int width)
{
    return QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width) VALUES ('%1', '%1', %2, %3)").arg(field).arg(type).arg(width);
}

// Adds nothing to the base; it gives these tests a suite name of their own, apart from the
// parameterised suite that shares the same base.
class SchemaImplementAccess : public SchemaBackEndTest {};

TEST_F(SchemaImplementAccess, RightAfterShippingNothingChanges)
{
    // An empty list leaves the copy of the demonstration database as it is.
    makeBackEnd({});
    openSession();
    callEngine("ImplementDB");
    // The engine logs this line when it starts to change a table, so its absence means that no
    // table was found to differ.
    EXPECT_TRUE(logLinesStarting(QStringLiteral("BEGINNING ALTERING")).isEmpty()) << logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logLinesStarting(QStringLiteral("EXEC: ")).isEmpty());
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(app->statuses.last(), QString()) << "the status display is closed";
    // Shows that the tables were really looked at; the empty log above would also come from a run
    // that never reached them.
    EXPECT_TRUE(app->statuses.contains(QStringLiteral("Reviewing table Customer")));
}

TEST_F(SchemaImplementAccess, ADesignedTableIsCreatedWithItsKeysAndLinkedIntoTheSession)
{
    // Three key groups over four fields: GadgetNote is in none of them and so may stay empty.
    QStringList sql = designTable(QStringLiteral("Gadget"), QStringLiteral("(Gadget) (GadgetCode) (GadgetLabel) "),
                                  {QStringLiteral("Gadget"), QStringLiteral("GadgetCode"), QStringLiteral("GadgetLabel"),
                                   QStringLiteral("GadgetNote")});
    // GadgetNote is designed as text of 300 characters, more than the 255 a text column can hold.
    sql << dictionaryRow(QStringLiteral("Gadget"), 4, 8) << dictionaryRow(QStringLiteral("GadgetCode"), 10, 12)
        << dictionaryRow(QStringLiteral("GadgetLabel"), 10, 40) << dictionaryRow(QStringLiteral("GadgetNote"), 10, 300);
    makeBackEnd(sql);
    openSession();
    callEngine("ImplementDB");

    // An entry reads name, type, size and required. The three key columns are required, and the
    // text of 300 characters has become a memo: type 12, size 0.
    EXPECT_EQ(columnsOf(QStringLiteral("Gadget")),
              QStringLiteral("Gadget 4 4 1, GadgetCode 10 12 1, GadgetLabel 10 40 1, GadgetNote 12 0 0"));
    // Every further unique key gets a name of its own.
    EXPECT_EQ(indexesOf(QStringLiteral("Gadget")),
              QStringLiteral("PK_Gadget primary (Gadget); UID_Gadget unique (GadgetCode); UID_Gadget01 unique (GadgetLabel)"));
    // The column list of a constraint is logged on a line of its own, without the prefix, and so
    // does not show up here.
    EXPECT_EQ(logLinesStarting(QStringLiteral("EXEC: ")),
              (QStringList{QStringLiteral("EXEC: ALTER TABLE Gadget ADD Constraint PK_Gadget PRIMARY KEY"),
                           QStringLiteral("EXEC: ALTER TABLE Gadget ADD Constraint UID_Gadget UNIQUE"),
                           QStringLiteral("EXEC: ALTER TABLE Gadget ADD Constraint UID_Gadget01 UNIQUE")}));
    // The session sees the table before it re-opens: its link is there, and case is ignored.
    ASSERT_TRUE(db->TableDefs()->Exists(QStringLiteral("Gadget")));
    // Goes through the session's database and not the back end, so it works only if the new link
    // can be written through.
    db->Execute(QStringLiteral("INSERT INTO Gadget (Gadget, GadgetCode, GadgetLabel) VALUES (1, 'AB', 'One')"));
    // The code was stored as 'AB' and is looked up as 'ab'.
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT Gadget FROM Gadget WHERE GadgetCode = 'ab'")), QStringLiteral("1"));
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT fieldsList FROM ZuRez_dbObjects WHERE dbObject = 'Gadget'")),
              QStringLiteral("Gadget, GadgetCode, GadgetLabel, GadgetNote"));
    EXPECT_TRUE(logLinesStarting(QStringLiteral("Database changes:")).size() == 1);
}

TEST_F(SchemaImplementAccess, DeletedFieldsWidenedTextAndTheViewsOverTheTable)
{
    // Three kinds of change meet in one table: a column to drop, a text to widen and a number to
    // convert.
    makeBackEnd({QStringLiteral("UPDATE ZuRez_DBObjects_Fields SET TBDeleted = -1 WHERE dbObject = 'Customer' AND Field = 'Fax'"),
                  QStringLiteral("UPDATE ZuRez_Fields SET Width = 60 WHERE Field = 'City'"),
                  // a number of another kind: the table is rebuilt under its views
                  QStringLiteral("UPDATE ZuRez_Fields SET Type = 7 WHERE Field = 'PriceLevel'")});
    // The contents are taken before the run, as the comparisons below need the state that the
    // changes must preserve.
    const QString citiesBefore = DaoRows(back, QStringLiteral("SELECT Customer, City FROM Customer"));
    const long customers = DaoRows(back, QStringLiteral("SELECT count(*) FROM Customer")).toLong();
    const QString listBefore = DaoRows(back, QStringLiteral("SELECT * FROM Q_ListOf_City"));
    const QString someCity = DaoRows(back, QStringLiteral("SELECT max(City) FROM Customer"));
    // Without a city the comparison of lower and stored case further down would prove nothing.
    ASSERT_FALSE(someCity.isEmpty());
    openSession();
    callEngine("ImplementDB");

    const QString columns = columnsOf(QStringLiteral("Customer"));
    // The blank after the name ends it, as an entry continues with the column's type.
    EXPECT_FALSE(columns.contains(QStringLiteral("Fax "))) << columns.toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("City 10 60 0"))) << columns.toStdString();
    // Widening City must not cost the table the index on that column.
    EXPECT_TRUE(indexesOf(QStringLiteral("Customer")).contains(QStringLiteral("IX_Customer_City (City)")));
    // The key keeps the name it already had in the file; PK_ names are for keys the engine adds.
    EXPECT_TRUE(indexesOf(QStringLiteral("Customer")).startsWith(QStringLiteral("PrimaryKey primary (Customer)")));
    EXPECT_EQ(DaoRows(back, QStringLiteral("SELECT Customer, City FROM Customer")), citiesBefore);
    EXPECT_EQ(DaoRows(back, QStringLiteral("SELECT count(*) FROM Customer")).toLong(), customers);
    EXPECT_EQ(DaoRows(back, QStringLiteral("SELECT * FROM Q_ListOf_City")), listBefore) << "the view reading the table works";
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT * FROM Q_ListOf_City")), listBefore) << "and the session's copy of it";
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT count(*) FROM Customer")).toLong(), customers);
    // Text still compares without case, also through the index.
    EXPECT_EQ(DaoRows(back, QStringLiteral("SELECT count(*) FROM Customer WHERE City = '") + someCity.toLower() + QLatin1Char('\'')),
              DaoRows(back, QStringLiteral("SELECT count(*) FROM Customer WHERE City = '") + someCity + QLatin1Char('\'')));
    const QStringList exec = logLinesStarting(QStringLiteral("EXEC: "));
    // The statements are logged in the server's dialect, with varchar and float, although the
    // target is a database file.
    EXPECT_TRUE(exec.contains(QStringLiteral("EXEC: ALTER TABLE Customer DROP COLUMN Fax"))) << exec.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(exec.contains(QStringLiteral("EXEC: ALTER TABLE Customer ALTER COLUMN City varchar (60) NULL")));
    EXPECT_TRUE(exec.contains(QStringLiteral("EXEC: ALTER TABLE Customer ALTER COLUMN PriceLevel float NULL")));
    // Type 7 is a double of 8 bytes, which the log above calls float.
    EXPECT_TRUE(columns.contains(QStringLiteral("PriceLevel 7 8 0"))) << columns.toStdString();
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT count(*) FROM ZuRez_dbObjects_Fields WHERE dbObject='Customer' AND Field='Fax'")),
              QStringLiteral("1")) << "the field row stays; its column is gone";
    // The check may give no result at all, and the comparison is then skipped instead of failing.
    const QString integrity = shellIntegrity();
    if (!integrity.isEmpty()) {
        EXPECT_EQ(integrity, QStringLiteral("ok\n1"));
    }
}

TEST_F(SchemaImplementAccess, KeyColumnsTightenAndAColumnNoLongerDesignedGoesAfterItsIndex)
{
    // The table starts with nullable columns and no keys, and with an index on the column that the
    // design leaves out.
    QStringList sql{QStringLiteral("CREATE TABLE Widget (Widget INTEGER, WidgetCode TEXT(10), WidgetOld TEXT(10))"),
                    QStringLiteral("CREATE INDEX IX_Widget_Old ON Widget (WidgetOld)"),
                    QStringLiteral("INSERT INTO Widget VALUES (1, 'a', 'x')"), QStringLiteral("INSERT INTO Widget VALUES (2, 'B', 'y')")};
    sql << designTable(QStringLiteral("Widget"), QStringLiteral("(Widget) (WidgetCode) "),
                       {QStringLiteral("Widget"), QStringLiteral("WidgetCode")});
    // WidgetOld has a dictionary row but no field row, so it is the missing place in the design
    // that makes the column go.
    sql << dictionaryRow(QStringLiteral("Widget"), 4, 8) << dictionaryRow(QStringLiteral("WidgetCode"), 10, 10)
        << dictionaryRow(QStringLiteral("WidgetOld"), 10, 10);
    makeBackEnd(sql);
    openSession();
    callEngine("ImplementDB");

    // Gathers the log lines of this one table. The BEGINNING line only switches the gathering on;
    // the FINISHED line is added before the loop ends and is therefore the ninth.
    QStringList widget;
    bool in = false;
    for (const QString& line : logLines()) {
        if (line == QStringLiteral("BEGINNING ALTERING Widget"))
            in = true;
        else if (in)
            widget << line;
        if (line == QStringLiteral("FINISHED ALTERING Widget"))
            break;
    }
    EXPECT_EQ(widget.size(), 9) << logLines().join(QLatin1Char('|')).toStdString();
    // The order matters: the index goes before the column it covers, and the key columns become
    // NOT NULL before the primary key is put on them.
    EXPECT_EQ(widget, (QStringList{QStringLiteral("EXEC:  DROP INDEX [IX_Widget_Old] ON [Widget]"),
                                   QStringLiteral("EXEC: ALTER TABLE Widget ALTER COLUMN Widget int NOT NULL "),
                                   QStringLiteral("EXEC: ALTER TABLE Widget ALTER COLUMN WidgetCode varchar (10) NOT NULL "),
                                   QStringLiteral("EXEC: ALTER TABLE Widget DROP COLUMN WidgetOld"),
                                   QStringLiteral("EXEC: ALTER TABLE Widget ADD Constraint PK_Widget PRIMARY KEY"),
                                   QStringLiteral("(Widget)"),
                                   QStringLiteral("EXEC: ALTER TABLE Widget ADD Constraint UID_Widget UNIQUE"),
                                   QStringLiteral("(WidgetCode)"), QStringLiteral("FINISHED ALTERING Widget")}));
    // Both remaining columns are now required, and WidgetOld is gone.
    EXPECT_EQ(columnsOf(QStringLiteral("Widget")), QStringLiteral("Widget 4 4 1, WidgetCode 10 10 1"));
    EXPECT_EQ(indexesOf(QStringLiteral("Widget")), QStringLiteral("PK_Widget primary (Widget); UID_Widget unique (WidgetCode)"));
    // Read through a newly opened file, so the rows are those stored on disk; 'a' and 'B' keep
    // their case.
    EXPECT_EQ(DaoRows(reopen(), QStringLiteral("SELECT Widget, WidgetCode FROM Widget")), QStringLiteral("1|a;2|B"));

    // The next run finds nothing to do.
    QFile(logPath()).resize(0);
    // The test gives up its own hold on the file before the engine works on it again.
    back->Close();
    back.reset();
    callEngine("ImplementDB");
    EXPECT_TRUE(logLinesStarting(QStringLiteral("BEGINNING ALTERING")).isEmpty()) << logLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(SchemaImplementAccess, AFailingStatementRollsItsTableBackWhole)
{
    // The second row has no BrokenRef, while the design makes that column a key. Setting it to NOT
    // NULL must therefore fail.
    QStringList sql{QStringLiteral("CREATE TABLE Broken (BrokenLabel TEXT(20), BrokenRef INTEGER)"),
                    QStringLiteral("CREATE INDEX IX_Broken_Label ON Broken (BrokenLabel)"),
                    QStringLiteral("INSERT INTO Broken VALUES ('a', 1)"), QStringLiteral("INSERT INTO Broken VALUES ('b', NULL)")};
    sql << designTable(QStringLiteral("Broken"), QStringLiteral("(BrokenRef) "), {QStringLiteral("BrokenLabel"), QStringLiteral("BrokenRef")});
    // The label is widened from 20 to 30 first and succeeds, so there is finished work to take
    // back when the next column fails.
    sql << dictionaryRow(QStringLiteral("BrokenLabel"), 10, 30) << dictionaryRow(QStringLiteral("BrokenRef"), 4, 8);
    makeBackEnd(sql);
    // Columns, indexes and rows are noted before the run, to compare the whole table after the
    // rollback.
    const QString columns = columnsOf(QStringLiteral("Broken"));
    const QString indexes = indexesOf(QStringLiteral("Broken"));
    const QString rows = DaoRows(back, QStringLiteral("SELECT * FROM Broken"));
    openSession();

    const QString text = errorTextOf([&] { callEngine("ImplementDB"); });
    // A second full run, needed because each helper returns one part of the error. It meets the
    // same failure, as the first run left the table unchanged.
    EXPECT_EQ(errorNumberOf([&] { callEngine("ImplementDB"); }), 18907);
    // The text is compared up to the point where the database's own message begins.
    EXPECT_TRUE(text.startsWith(QStringLiteral("An error occurred when executing SQL: \r\nALTER TABLE Broken ALTER COLUMN BrokenRef int NOT NULL \r\nDatabase returns: ")))
        << text.toStdString();
    EXPECT_EQ(columnsOf(QStringLiteral("Broken")), columns);
    EXPECT_EQ(indexesOf(QStringLiteral("Broken")), indexes);
    EXPECT_EQ(DaoRows(back, QStringLiteral("SELECT * FROM Broken")), rows);
    const QStringList lines = logLines();
    // The log holds both runs by now; indexOf finds the block of the first.
    const int begin = int(lines.indexOf(QStringLiteral("BEGINNING ALTERING Broken")));
    ASSERT_GE(begin, 0);
    // The dropped index and the widened label come before the failure, and the rollback has to
    // undo both. That they are back is what the comparisons above show.
    EXPECT_EQ(lines.mid(begin + 1, 4), (QStringList{QStringLiteral("EXEC:  DROP INDEX [IX_Broken_Label] ON [Broken]"),
                                                    QStringLiteral("EXEC: ALTER TABLE Broken ALTER COLUMN BrokenLabel varchar (30) NULL"),
                                                    QStringLiteral("EXEC: ALTER TABLE Broken ALTER COLUMN BrokenRef int NOT NULL "),
                                                    QStringLiteral("ROLLBACK Broken")}));
    EXPECT_FALSE(lines.contains(QStringLiteral("FINISHED ALTERING Broken")));
    const QString integrity = shellIntegrity();
    if (!integrity.isEmpty()) {
        EXPECT_EQ(integrity, QStringLiteral("ok\n1"));
    }
}

// One pair of a stored column and a differing designed type that the engine accepts as equal. The
// name becomes part of the test's name, and the field is the dictionary entry that is given the
// other type.
struct ToleratedCase {
    const char* name;
    const char* field;
    int designedType;
};

// Joins the back-end fixture with the parameter, so that each pair runs on its own copy of the
// file.
class SchemaToleratedPairs : public SchemaBackEndTest, public ::testing::WithParamInterface<ToleratedCase> {};

TEST_P(SchemaToleratedPairs, ChangeNothing)
{
    const ToleratedCase& c = GetParam();
    // Only the dictionary's type is changed. The column in the file and the designed width stay,
    // so a logged alteration could come from nothing but the type.
    makeBackEnd({QStringLiteral("UPDATE ZuRez_Fields SET Type = %1 WHERE Field = '%2'").arg(c.designedType).arg(QLatin1String(c.field))});
    openSession();
    callEngine("ImplementDB");
    EXPECT_TRUE(logLinesStarting(QStringLiteral("BEGINNING ALTERING")).isEmpty()) << logLines().join(QLatin1Char('\n')).toStdString();
}

// The last argument names each test after its case, as in
// Pairs/SchemaToleratedPairs.ChangeNothing/dateAsTimestamp, instead of by its number.
INSTANTIATE_TEST_SUITE_P(Pairs, SchemaToleratedPairs,
                         ::testing::Values(ToleratedCase{"dateAsTimestamp", "CRDate", 25}, ToleratedCase{"dateAsTime", "CRDate", 22},
                                           ToleratedCase{"textAsTime", "CPostCode", 22}, ToleratedCase{"textAsMemo", "Phone", 12},
                                           ToleratedCase{"memoAsText", "Notes", 10}),
                         [](const ::testing::TestParamInfo<ToleratedCase>& info) { return std::string(info.param.name); });

TEST_F(SchemaImplementAccess, ADroppedTableLeavesTheFileAndTheSession)
{
    // StockItem has a table in the file, while Ghost is a mere object row. The run must get past
    // the missing table and still clear the row.
    makeBackEnd({QStringLiteral("UPDATE ZuRez_DBObjects SET TBDeleted = 1 WHERE dbObject = 'StockItem'"),
                  QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, IsSystem, TBDeleted) VALUES ('Ghost', 'Table', 0, 1)")});
    openSession();
    callEngine("ImplementDB");
    // The table has to go from the back end, and its link from the session as well.
    EXPECT_FALSE(reopen()->TableDefs()->Exists(QStringLiteral("StockItem")));
    EXPECT_FALSE(db->TableDefs()->Exists(QStringLiteral("StockItem")));
    // The object rows are removed too, not just left marked as deleted.
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT count(*) FROM ZuRez_dbObjects WHERE dbObject IN ('StockItem', 'Ghost')")), QStringLiteral("0"));
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT count(*) FROM ZuRez_dbObjects_Fields WHERE dbObject = 'StockItem'")), QStringLiteral("0"));
    EXPECT_TRUE(app->statuses.contains(QStringLiteral("Dropping Ghost")));
}

TEST_F(SchemaImplementAccess, WithoutLinkedTablesNothingIsChanged)
{
    makeBackEnd({});
    back->Close();
    back.reset();
    // The back end itself is opened as the session's database. Its tables are local there, so no
    // link leads the engine to a file to alter.
    install(dao::DBEngine::instance().OpenDatabase(backPath), QStringLiteral("ACCESS"));
    const QString text = errorTextOf([&] { callEngine("ImplementDB"); });
    EXPECT_EQ(text, QStringLiteral("Cannot connect to database"));
    // The service records every statement passed to it, so an empty list shows that the run
    // stopped before executing one through it.
    EXPECT_TRUE(service->statements.isEmpty());
}

TEST_F(SchemaImplementAccess, AnotherKindOnlyReloadsTheDictionaryAndTheObjects)
{
    // A pending drop that would be carried out for a database file, as the test of dropped tables
    // shows.
    makeBackEnd({QStringLiteral("UPDATE ZuRez_DBObjects SET TBDeleted = 1 WHERE dbObject = 'StockItem'")});
    openSession();
    QX_LibGlobals::setDB_DatabaseType(QStringLiteral("ORACLE"));
    // Emptied first, so that a dictionary found afterwards must have been loaded by this run.
    QX_LibGlobals::setQX_Fields(nullptr);
    callEngine("ImplementDB");
    // The table marked as deleted is still there: for this kind the structure is left alone.
    EXPECT_TRUE(reopen()->TableDefs()->Exists(QStringLiteral("StockItem")));
    EXPECT_TRUE(service->statements.isEmpty());
    ASSERT_TRUE(QX_LibGlobals::QX_Fields());
    EXPECT_TRUE(QX_LibGlobals::QX_Fields()->item("City"));
    EXPECT_TRUE(QX_LibGlobals::DB_Objects()->item("StockItem"));
}

TEST_F(SchemaImplementAccess, ATableWithoutFieldsStopsTheRunBeforeItIsChanged)
{
    // Marking all its field rows as deleted leaves the design of Com_Plan without a column.
    makeBackEnd({QStringLiteral("UPDATE ZuRez_DBObjects_Fields SET TBDeleted = -1 WHERE dbObject = 'Com_Plan'"),
                  // a system row marked deleted is neither dropped nor reviewed
                  QStringLiteral("UPDATE ZuRez_DBObjects SET TBDeleted = 1 WHERE dbObject = 'Year'")});
    const QString columns = columnsOf(QStringLiteral("Com_Plan"));
    openSession();
    // The run is refused as a whole; dropping every column of the table would be the other reading
    // of such a design.
    EXPECT_EQ(errorTextOf([&] { callEngine("ImplementDB"); }), QStringLiteral("Table Com_Plan does not have any fields"));
    EXPECT_EQ(columnsOf(QStringLiteral("Com_Plan")), columns);
    EXPECT_TRUE(reopen()->TableDefs()->Exists(QStringLiteral("Year")));
    EXPECT_FALSE(app->statuses.contains(QStringLiteral("Dropping Year")));
}

TEST_F(SchemaImplementAccess, AColumnWithoutDictionaryRowIsRefused)
{
    // The field row of Staff_Name stays in the design, but nothing gives its type and width any
    // more.
    makeBackEnd({QStringLiteral("DELETE FROM ZuRez_Fields WHERE Field = 'Staff_Name'")});
    const QString columns = columnsOf(QStringLiteral("Staff"));
    openSession();
    // The object registry refuses the design before the run looks at the table.
    EXPECT_EQ(errorTextOf([&] { callEngine("ImplementDB"); }), QStringLiteral("Field Staff_Name is not in data dictionary"));
    EXPECT_EQ(columnsOf(QStringLiteral("Staff")), columns);
    // An unknown field gives a null definition and no error, so a caller has to test the result.
    EXPECT_FALSE(modDBAlter::LoadFieldDefinition(QStringLiteral("Staff_Name")));
    // Asked for in lower case; a row must be found all the same.
    ASSERT_TRUE(modDBAlter::LoadFieldDefinition(QStringLiteral("staff")));
    EXPECT_EQ(modDBAlter::LoadFieldDefinition(QStringLiteral("City"))->width(), 50);
}

TEST_F(SchemaImplementAccess, TheUsersStopEndsTheRun)
{
    // A real change is pending, so an unchanged column at the end shows that the stop came before
    // it.
    makeBackEnd({QStringLiteral("UPDATE ZuRez_Fields SET Width = 60 WHERE Field = 'City'")});
    openSession();
    // The application raises the cancel error at its first event check.
    app->stopAfter = 1;
    EXPECT_EQ(errorNumberOf([&] { callEngine("ImplementDB"); }), rt::errCancelled);
    // The width is still 50 and not the designed 60.
    EXPECT_TRUE(columnsOf(QStringLiteral("Customer")).contains(QStringLiteral("City 10 50 0")));
}

}  // namespace
}  // namespace schematest
