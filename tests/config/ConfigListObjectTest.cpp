// The list-object pass, through whole configuration runs on copies of the demonstration database: the
// view or table of a list field, its index and its registration, and what a changed design leaves.
#include "ConfigFixture.h"

namespace configtest {
namespace {

// Runs whole configurations on a changed design and reads back what the list-object pass left.
// Apart from the test of the bare query text, a test hands run its design changes and then
// compares the stored view or table, the index, the registration rows and the conversions the
// service recorded. A list object is named Q_ListOf_ plus its field, and that name ties all these
// checks together.
class ConfigListObjectTest : public ConfigTest {
protected:
    void run(const QStringList& statements)
    {
        openDemo(statements);
        configure();
    }
    // Joins the object's rows from three tables with " / ": the object itself, its fields and its
    // query rule. TBDeleted is shown rather than filtered, so a row merely marked as deleted would
    // still appear. An object with no rows at all gives three empty parts, " /  / ". The name goes
    // into the SQL unescaped and must hold no apostrophe.
    QString registration(const QString& listObject)
    {
        const QString lit = QLatin1Char('\'') + listObject + QLatin1Char('\'');
        return rows(QStringLiteral("SELECT dbObject, Class, FieldsList, Uids, TBDeleted FROM ZuRez_DBObjects WHERE dbObject=") + lit) +
               QStringLiteral(" / ") + rows(QStringLiteral("SELECT dbObject, Field, Seq_No, TBDeleted FROM ZuRez_DBObjects_Fields WHERE dbObject=") + lit) +
               QStringLiteral(" / ") + rows(QStringLiteral("SELECT QueryRule, Class, DBObject, Entity FROM ZuRez_QueryRules WHERE QueryRule=") + lit);
    }
    // Matches the name anywhere in a statement and in either letter case, so creating, dropping,
    // indexing and registering an object all count.
    QStringList statementsNaming(const QString& name) const
    {
        QStringList out;
        for (const QString& s : service->statements)
            if (s.contains(name, Qt::CaseInsensitive))
                out << s;
        return out;
    }
    // Passes false to DaoRowsFormat so that the order the query itself gives can be checked; rows
    // uses the default format.
    QString inOrder(const QString& sql) { return DaoRows(reopen(), sql, DaoRowsFormat{false}); }
};

TEST_F(ConfigListObjectTest, ListQueryIsOrderedOnDatabaseFilesOnly)
{
    // The database type is a global that ListQuerySql reads, so it has to be set before each call.
    QX_LibGlobals::setDB_DatabaseType(QStringLiteral("ACCESS"));
    EXPECT_EQ(ListObjectPass::ListQuerySql(QStringLiteral("Customer"), QStringLiteral("Company")),
              QStringLiteral("SELECT DISTINCT Company FROM Customer WHERE Company IS NOT NULL ORDER BY Company"));
    // SQL Server refuses a plain ORDER BY inside a view, so the same query must end after its
    // WHERE clause there.
    QX_LibGlobals::setDB_DatabaseType(QStringLiteral("SQLSRV"));
    EXPECT_EQ(ListObjectPass::ListQuerySql(QStringLiteral("Customer"), QStringLiteral("Company")),
              QStringLiteral("SELECT DISTINCT Company FROM Customer WHERE Company IS NOT NULL"));
}

TEST_F(ConfigListObjectTest, AFieldOfModeOneGetsAViewAnIndexOnItsColumnAndItsRegistration)
{
    run({QStringLiteral("UPDATE SetFields SET LovType=1 WHERE Field='Company'")});
    // Comparing the whole list also proves that no other field of the demonstration design was
    // converted.
    EXPECT_EQ(configService->conversions, QStringList{QStringLiteral("DB_View Q_ListOf_Company")});
    EXPECT_EQ(fileQuerySql(QStringLiteral("Q_ListOf_Company")),
              QStringLiteral("SELECT DISTINCT Company FROM Customer WHERE Company IS NOT NULL ORDER BY Company"));
    const QString values = inOrder(QStringLiteral("SELECT * FROM Q_ListOf_Company"));
    EXPECT_FALSE(values.isEmpty());
    // The left side was read in the view's own order, so equality covers the order as well as the
    // values.
    EXPECT_EQ(values, rows(QStringLiteral("SELECT DISTINCT Company FROM Customer WHERE Company IS NOT NULL")));
    // The index sits on the table the view reads and is named IX_, table, column.
    EXPECT_TRUE(indexesOf(QStringLiteral("Customer")).contains(QLatin1String("IX_Customer_Company (Company)")));
    // The first part reads dbObject, Class, FieldsList, Uids and TBDeleted; the second gives the
    // field's Seq_No, 100; the third names the rule after the object and gives the field as its
    // Entity.
    EXPECT_EQ(registration(QStringLiteral("Q_ListOf_Company")),
              QStringLiteral("Q_ListOf_Company|View|Company|(Company)|0 / Q_ListOf_Company|Company|100|0 / "
                             "Q_ListOf_Company|QX_QR_Table2|Q_ListOf_Company|Company"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Selectable FROM ZuRez_Fields WHERE Field='Company'")), QStringLiteral("True"));
    // Values that come from a view of the customers' own column have no table to maintain, so the
    // field is marked for removal from the maintenance menus.
    EXPECT_TRUE(menuRemoval.contains(QStringLiteral("Company")));
    EXPECT_EQ(ignoredFailures(), QStringList());
    // The run's new system object is recorded under the engine's module.
    EXPECT_EQ(rows(QStringLiteral("SELECT Module, Object FROM ZuRez_Modules_Objects WHERE Module = 0 AND Left(Object, 9) = 'Q_ListOf_'")),
              QStringLiteral("0|Q_ListOf_Company"));
}

TEST_F(ConfigListObjectTest, AViewTurnedIntoATableIsDroppedAndTheTableMadeIndexedAndRegistered)
{
    run({QStringLiteral("UPDATE SetFields SET LovType=2 WHERE Field='City'")});
    // The demonstration file starts with a view of this name. It has to go first, because a table
    // and a query cannot share a name in an Access file.
    EXPECT_FALSE(fileViews().contains(QStringLiteral("Q_ListOf_City")));
    ASSERT_TRUE(fileHasTable(QStringLiteral("Q_ListOf_City")));
    EXPECT_EQ(configService->conversions, QStringList{QStringLiteral("DB_Table Q_ListOf_City")});
    EXPECT_EQ(rows(QStringLiteral("SELECT City FROM Q_ListOf_City")),
              rows(QStringLiteral("SELECT DISTINCT City FROM Customer WHERE City IS NOT NULL")));
    // Here the index is on the list table itself, not on Customer, so the same naming scheme gives
    // IX_Q_ListOf_City_City.
    EXPECT_EQ(indexesOf(QStringLiteral("Q_ListOf_City")), QStringLiteral("IX_Q_ListOf_City_City (City)"));
    EXPECT_EQ(registration(QStringLiteral("Q_ListOf_City")),
              QStringLiteral("Q_ListOf_City|Table|City|(City)|0 / Q_ListOf_City|City|100|0 / Q_ListOf_City|QX_QR_Table2|Q_ListOf_City|City"));
    // CNSalutation is in the list although this run did not convert it, so the list covers fields
    // whose table already existed too.
    EXPECT_EQ(tableList, (QStringList{QStringLiteral("CNSalutation"), QStringLiteral("City")}));
    EXPECT_EQ(ignoredFailures(), QStringList());
}

TEST_F(ConfigListObjectTest, AListObjectOfTheRightKindExecutesNothing)
{
    run({});
    // An unchanged design must not even rewrite the registration, since any statement naming the
    // object would show here.
    EXPECT_EQ(statementsNaming(QStringLiteral("Q_ListOf_City")), QStringList());
    EXPECT_EQ(configService->conversions, QStringList());
    // The view is still there, so the empty statement list does not come from a missing object.
    EXPECT_TRUE(fileViews().contains(QStringLiteral("Q_ListOf_City")));
}

TEST_F(ConfigListObjectTest, FieldsThatAreNoEntityFieldsOrHaveNoListObjectGetNone)
{
    // Price1 has a list mode but belongs to no entity, while CAddress is an entity field whose
    // mode, 3, makes no list object. Each fails a different condition.
    run({QStringLiteral("UPDATE SetFields SET LovType=1 WHERE Field='Price1'"),
         QStringLiteral("UPDATE SetFields SET LovType=3 WHERE Field='CAddress'")});
    for (const QString& name : {QStringLiteral("Q_ListOf_Price1"), QStringLiteral("Q_ListOf_CAddress")}) {
        EXPECT_FALSE(fileViews().contains(name)) << name.toStdString();
        EXPECT_FALSE(fileHasTable(name)) << name.toStdString();
        EXPECT_EQ(registration(name), QStringLiteral(" /  / ")) << name.toStdString();
    }
    EXPECT_EQ(configService->conversions, QStringList());
}

TEST_F(ConfigListObjectTest, AColumnLeavingOneEntityButKeptByAnotherIsRemovedFromThatEntityOnly)
{
    // Customer still has the field, so only Contact's column and Contact's registration row may
    // go.
    run({QStringLiteral("DELETE FROM SetFields WHERE Entity='Contact' AND Field='CNSalutation'")});
    EXPECT_FALSE(columnsOf(QStringLiteral("Contact")).contains(QLatin1String("CNSalutation")));
    EXPECT_TRUE(columnsOf(QStringLiteral("Customer")).contains(QLatin1String("CNSalutation")));
    // The list object keeps its own field row, because the remaining Customer column still feeds
    // it.
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject FROM ZuRez_DBObjects_Fields WHERE Field='CNSalutation' AND TBDeleted=0")),
              QStringLiteral("Customer;Q_ListOf_CNSalutation"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Field, TBDeleted FROM ZuRez_Fields WHERE Field='CNSalutation'")), QStringLiteral("CNSalutation|0"));
    // The field is still in use, so it must not be handed over as a column that left the design.
    EXPECT_FALSE(menuRemoval.contains(QStringLiteral("=CNSalutation")));
}

TEST_F(ConfigListObjectTest, ARemovedListColumnLeavesNoOrphanViewAndItsNameIsFreeAgain)
{
    run({QStringLiteral("DELETE FROM SetFields WHERE Entity='Contact' AND Field='Position'")});
    EXPECT_FALSE(columnsOf(QStringLiteral("Contact")).contains(QLatin1String("Position")));
    // The complete set of views is compared, so a leftover Q_ListOf_Position would fail the test,
    // and so would the loss of an unrelated view.
    QStringList expectedViews = {QStringLiteral("ExtFieldList"),      QStringLiteral("Q_ListOf_City"),     QStringLiteral("Q_ListOf_Com_Status"), QStringLiteral("Q_ListOf_Com_Type"),
                                 QStringLiteral("Q_ListOf_Country"),  QStringLiteral("Q_ListOf_Pref_Com_Type"), QStringLiteral("Q_ListOf_Prod_Group"), QStringLiteral("Q_ListOf_Region"),
                                 QStringLiteral("Q_ListOf_Sale_Status"), QStringLiteral("Q_SaleLeadTime"), QStringLiteral("Q_SalePriceLevel"),
                                 QStringLiteral("Q_Users"), QStringLiteral("Q_DuplField"), QStringLiteral("Q_UserReports")};
    expectedViews.sort(Qt::CaseInsensitive);
    EXPECT_EQ(fileViews(), expectedViews);
    // Registration rows must be gone, not just marked, or they would show here with TBDeleted set.
    // The dictionary check that follows is looser: it accepts a marked row.
    EXPECT_EQ(registration(QStringLiteral("Q_ListOf_Position")), QStringLiteral(" /  / "));
    EXPECT_EQ(rows(QStringLiteral("SELECT Field FROM ZuRez_Fields WHERE Field='Position' AND TBDeleted=0")), QString());
    EXPECT_TRUE(menuRemoval.contains(QStringLiteral("=Position")));

    // A later design that lists Position again, on customers, gets its view.
    closeBack();
    reopen()->Execute(QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No, LovType) "
                                     "VALUES ('Customer', 'Position', 'Position', 10, 50, 200, 1)"));
    // The names collected by the first run would otherwise mix with those of the second.
    menuRemoval.clear();
    openSession();
    // The service is built on the db of the session just opened, and the engine's global must then
    // point to it before configure runs.
    configService = std::make_shared<ConfigDatabaseService>(db, backPath);
    service = configService;
    QX_LibGlobals::setDB_Database(configService);
    auto objects = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects"), dao::dbOpenSnapshot);
    // Reloads the engine's objects from the registrations the first run left, so the second run
    // does not work from the list loaded before the removal.
    QX_Lib::QX_LoadDBobjects(objects);
    configure();
    // The view now reads Customer, the entity that has the field in the new design, and not
    // Contact as before.
    EXPECT_EQ(fileQuerySql(QStringLiteral("Q_ListOf_Position")),
              QStringLiteral("SELECT DISTINCT Position FROM Customer WHERE Position IS NOT NULL ORDER BY Position"));
    EXPECT_EQ(registration(QStringLiteral("Q_ListOf_Position")),
              QStringLiteral("Q_ListOf_Position|View|Position|(Position)|0 / Q_ListOf_Position|Position|100|0 / "
                             "Q_ListOf_Position|QX_QR_Table2|Q_ListOf_Position|Position"));
}

TEST_F(ConfigListObjectTest, AFailingStepIsLoggedAndTheNextOneRuns)
{
    // The index already exists under the very name the pass uses, so creating the index fails
    // after the view has been made.
    run({QStringLiteral("UPDATE SetFields SET LovType=1 WHERE Field='Company'"),
         QStringLiteral("CREATE INDEX IX_Customer_Company ON Customer (Company)")});
    const QStringList failures = ignoredFailures();
    // Asserts the size because the next line reads the first element; one entry also means that no
    // later step failed.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.at(0).contains(QLatin1String("list object Q_ListOf_Company"))) << failures.at(0).toStdString();
    EXPECT_TRUE(fileViews().contains(QStringLiteral("Q_ListOf_Company")));
    // Registration comes after the failed index step, so this row proves that the pass went on.
    EXPECT_EQ(rows(QStringLiteral("SELECT Class FROM ZuRez_DBObjects WHERE dbObject='Q_ListOf_Company'")), QStringLiteral("View"));
}

}  // namespace
}  // namespace configtest
