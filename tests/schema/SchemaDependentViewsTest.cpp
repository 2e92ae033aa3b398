// The views that use a changed table on SQL Server: their collection, the reading of a stored
// definition's head, and their re-compilation (refreshed in place, or dropped and created again in
// one transaction) with the closing outputs of the run.
#include "SchemaServerFixture.h"
#include "schema/DependentViews.h"

using namespace schematest;

// Runs the engine against the canned SQL Server and compares the statements that reach it, in
// order, with the expected ones. A test first lays down the designed tables, the server's tables
// and the views with the objects they read, may script failures with failWhen, and then calls
// implement(). Afterwards it reads sent(), errors() and the log, so the whole set-up has to stand
// before that call. The first two tests work on DependentViews directly and need no run.
class SchemaViewsTest : public SchemaServerTest {
protected:
    // Table T of one column Id, designed with a width the server does not have, so that the run
    // changes it; table U likewise when asked.
    void changedTable(const QString& table)
    {
        // The dictionary row for Name is shared by the tables of a test, so a second call, as for
        // U after T, must not make it again.
        if (!fieldsMade) {
            // The design asks for 40 characters where the server's column below has 30; this
            // difference is what makes the run alter the table.
            field(QStringLiteral("Name"), 10, 40);
            fieldsMade = true;
        }
        design(table, {QStringLiteral("Name")});
        serverTable(table, {{"Name", "varchar", 30, true}});
    }
    // Leaves out the table alterations, so that what remains is the sequence of view and
    // transaction statements. The prefix is matched with case and from the first character.
    QStringList schemaChanges() const
    {
        QStringList out;
        for (const QString& s : sent())
            if (!s.startsWith(QLatin1String("ALTER TABLE")))
                out << s;
        return out;
    }
    // Starts false for every test, as the framework makes a new fixture object for each.
    bool fieldsMade = false;
};

TEST_F(SchemaViewsTest, ViewsAreCollectedBreadthFirstAndEachOnce)
{
    serverView(QStringLiteral("V1"), {QStringLiteral("T")}, QStringLiteral("x"));
    serverView(QStringLiteral("V3"), {QStringLiteral("T"), QStringLiteral("U")}, QStringLiteral("x"));
    serverView(QStringLiteral("V2"), {QStringLiteral("V1")}, QStringLiteral("x"));
    // V4 can be reached by two ways, through V2 and through V3, and must still be listed once.
    serverView(QStringLiteral("V4"), {QStringLiteral("V2"), QStringLiteral("V3")}, QStringLiteral("x"));
    // Reads neither T nor a view over T, so it must stay out of the list.
    serverView(QStringLiteral("Other"), {QStringLiteral("W")}, QStringLiteral("x"));
    DependentViews views;
    views.Collect(QStringLiteral("T"));
    // T yields V1 and V3 first, and then the views over those, V2 and V4. A depth-first walk would
    // give V1, V2, V4, V3 instead.
    EXPECT_EQ(views.Names(), QStringList({QStringLiteral("V1"), QStringLiteral("V3"), QStringLiteral("V2"), QStringLiteral("V4")}));
    // A second call adds to the same list. U leads to V3 and from there to V4, both already
    // present, so the size stays 4.
    views.Collect(QStringLiteral("U"));
    EXPECT_EQ(views.Names().size(), 4);
    // A lower bound over both calls: the collection has to let the application check for events
    // while it walks.
    EXPECT_GE(app->eventChecks, 5);
}

TEST_F(SchemaViewsTest, TheHeadOfADefinitionIsPassedOver)
{
    // The body begins directly after the view's name and keeps the blank, tab, line break or
    // bracket found there. A column list belongs to the body, since the view could not be made
    // again with the same column names without it.
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE VIEW V1 AS SELECT Id FROM T", " AS SELECT Id FROM T"},
        {"create view dbo.V1 as select Id from T", " as select Id from T"},
        {"  Create   View  dbo . V1 AS SELECT 1", " AS SELECT 1"},
        {"CREATE VIEW V1 (A, B) AS SELECT Id, Name FROM T", " (A, B) AS SELECT Id, Name FROM T"},
        {"CREATE VIEW dbo.V1(A) AS SELECT Id FROM T", "(A) AS SELECT Id FROM T"},
        {"CREATE VIEW [dbo].[V1] AS SELECT 1", " AS SELECT 1"},
        {"CREATE VIEW dbo.V1\r\nAS\r\nSELECT Id\r\nFROM T", "\r\nAS\r\nSELECT Id\r\nFROM T"},
        {"CREATE\tVIEW\tV1\tAS SELECT 1", "\tAS SELECT 1"},
        {"", ""},
    };
    // All cases share one test, so the definition is printed to tell which one failed.
    for (const auto& [definition, body] : cases)
        EXPECT_EQ(DependentViews::ViewBody(QLatin1String(definition)), QLatin1String(body)) << definition;
}

TEST_F(SchemaViewsTest, DependentViewsAreRefreshedInOrderWithoutBeingDropped)
{
    changedTable(QStringLiteral("T"));
    changedTable(QStringLiteral("U"));
    serverView(QStringLiteral("V1"), {QStringLiteral("T")}, QStringLiteral("CREATE VIEW V1 AS SELECT Name FROM T"));
    serverView(QStringLiteral("V2"), {QStringLiteral("V1")}, QStringLiteral("CREATE VIEW V2 AS SELECT Name FROM V1"));
    // V3 reads both changed tables, yet one refresh is expected for it below.
    serverView(QStringLiteral("V3"), {QStringLiteral("T"), QStringLiteral("U")}, QStringLiteral("CREATE VIEW V3 AS SELECT T.Name FROM T, U"));
    // The columns the server reports for the views after the refresh; the read-back takes the
    // field lists checked below from them.
    server->store(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.Columns (TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH) "
                                 "VALUES ('V1', 'Name', 1, 'varchar', 40), ('V2', 'Name', 1, 'varchar', 40), ('V3', 'Name', 1, 'varchar', 40)"));
    implement();
    // V2 reads V1 and therefore has to follow it. V3 comes between them because it reads T
    // directly and is found in the first round.
    EXPECT_EQ(schemaChanges(), QStringList({QStringLiteral("EXEC sp_refreshview 'V1'"), QStringLiteral("EXEC sp_refreshview 'V3'"),
                                            QStringLiteral("EXEC sp_refreshview 'V2'")}));
    // Each view refreshed is read back into the system tables.
    EXPECT_EQ(server->storeRows(QStringLiteral("SELECT dbObject, Class, FieldsList FROM ZuRez_DBObjects WHERE Class = 'View' ORDER BY dbObject")),
              QStringList({QStringLiteral("V1|View|Name"), QStringLiteral("V2|View|Name"), QStringLiteral("V3|View|Name")}));
    // Four lines are the heading and three names, in the order of the refreshes.
    EXPECT_EQ(logFrom(QStringLiteral("The following dependant views were automatically re-compiled:"), 4),
              QStringList({QStringLiteral("The following dependant views were automatically re-compiled:"), QStringLiteral("V1"),
                           QStringLiteral("V3"), QStringLiteral("V2")}));
    // The closing outputs follow the summary.
    const QStringList lines = logLines();
    EXPECT_LT(lines.indexOf(QStringLiteral("The following changes have been made:")),
              lines.indexOf(QStringLiteral("The following dependant views were automatically re-compiled:")));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(app->statuses.contains(QStringLiteral("Updating dependant view V2")));
}

TEST_F(SchemaViewsTest, AViewThatCannotBeRefreshedIsMadeAgainFromItsFullDefinitionInOneTransaction)
{
    changedTable(QStringLiteral("T"));
    // A definition longer than the catalogue view's 4,000 characters, with a column list.
    const QString select = QStringLiteral("SELECT Name FROM T WHERE Name <> '") + QString(5000, QLatin1Char('x')) + QLatin1Char('\'');
    // The stored head differs from the one the engine writes: lower case, an owner prefix and a
    // column list.
    serverView(QStringLiteral("V1"), {QStringLiteral("T")}, QStringLiteral("create view dbo.V1 (Label) AS ") + select);
    // The pattern names no view, so any refresh fails and the run has to take the second way.
    server->failWhen(QStringLiteral("sp_refreshview"), QStringLiteral("Invalid column name 'Old'."));
    implement();
    // The new head is "CREATE VIEW V1 " and the kept body starts with its own blank, hence the two
    // blanks before the bracket. Comparing the whole text also shows that none of the 5,000
    // characters was cut off.
    EXPECT_EQ(schemaChanges(), QStringList({QStringLiteral("EXEC sp_refreshview 'V1'"), QStringLiteral("BEGIN TRANSACTION"), QStringLiteral("DROP VIEW V1"),
                                            QStringLiteral("CREATE VIEW V1  (Label) AS ") + select, QStringLiteral("COMMIT TRANSACTION")}));
    EXPECT_EQ(logFrom(QStringLiteral("The following dependant views were automatically re-compiled:"), 2),
              QStringList({QStringLiteral("The following dependant views were automatically re-compiled:"), QStringLiteral("V1")}));
    EXPECT_EQ(logLinesStarting(QStringLiteral("DROP VIEW ")), QStringList{QStringLiteral("DROP VIEW V1")});
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(SchemaViewsTest, AFailingCreateLeavesTheViewAsItWasAndNamesItForManualWork)
{
    changedTable(QStringLiteral("T"));
    serverView(QStringLiteral("V1"), {QStringLiteral("T")}, QStringLiteral("CREATE VIEW V1 AS SELECT Old FROM T"));
    serverView(QStringLiteral("V2"), {QStringLiteral("T")}, QStringLiteral("CREATE VIEW V2 AS SELECT Name FROM T"));
    // The pattern includes the name, so that V1 fails while V2 can still be refreshed.
    server->failWhen(QStringLiteral("sp_refreshview 'V1'"), QStringLiteral("Invalid column name 'Old'."));
    server->failWhen(QStringLiteral("CREATE VIEW V1"), QStringLiteral("Invalid column name 'Old'."));
    implement();
    // The rollback takes back the DROP as well, which is why V1 survives the failed CREATE. The
    // run then goes on with V2.
    EXPECT_EQ(schemaChanges(), QStringList({QStringLiteral("EXEC sp_refreshview 'V1'"), QStringLiteral("BEGIN TRANSACTION"), QStringLiteral("DROP VIEW V1"),
                                            QStringLiteral("CREATE VIEW V1  AS SELECT Old FROM T"), QStringLiteral("ROLLBACK TRANSACTION"),
                                            QStringLiteral("EXEC sp_refreshview 'V2'")}));
    // A failed CREATE is gathered as a message and not raised, unlike a failed DROP.
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Please re-compile manually and reverse-engineer the following database views: V1")});
    EXPECT_EQ(logFrom(QStringLiteral("The following dependant views were automatically re-compiled:"), 2),
              QStringList({QStringLiteral("The following dependant views were automatically re-compiled:"), QStringLiteral("V2")}))
        << logLines().join(QLatin1Char('\n')).toStdString();
    // The view was not read back: its object row was never made.
    EXPECT_TRUE(server->storeRows(QStringLiteral("SELECT dbObject FROM ZuRez_DBObjects WHERE dbObject = 'V1'")).isEmpty());
}

TEST_F(SchemaViewsTest, AViewWithoutADefinitionIsNotDroppedAndGoesToTheManualList)
{
    changedTable(QStringLiteral("T"));
    // A null definition here and one of blanks for V2: both count as having no text to create the
    // view from.
    serverView(QStringLiteral("V1"), {QStringLiteral("T")}, QString());
    serverView(QStringLiteral("V2"), {QStringLiteral("T")}, QStringLiteral("   "));
    server->failWhen(QStringLiteral("sp_refreshview"), QStringLiteral("Cannot refresh the view."));
    implement();
    // No transaction is opened and nothing is dropped, because a view dropped without a definition
    // could not be made again.
    EXPECT_EQ(schemaChanges(), QStringList({QStringLiteral("EXEC sp_refreshview 'V1'"), QStringLiteral("EXEC sp_refreshview 'V2'")}));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Please re-compile manually and reverse-engineer the following database views: V1, V2")});
    // The heading is left out when no view was re-compiled.
    EXPECT_TRUE(logLinesStarting(QStringLiteral("The following dependant views")).isEmpty());
}

TEST_F(SchemaViewsTest, AFailingDropStopsTheRunAndUndoesNothingElse)
{
    changedTable(QStringLiteral("T"));
    serverView(QStringLiteral("V1"), {QStringLiteral("T")}, QStringLiteral("CREATE VIEW V1 AS SELECT Name FROM T"));
    server->failWhen(QStringLiteral("sp_refreshview"), QStringLiteral("Cannot refresh the view."));
    server->failWhen(QStringLiteral("DROP VIEW"), QStringLiteral("Permission denied."));
    // A failed DROP leaves the run as an error, where a failed CREATE lets it continue.
    EXPECT_EQ(errorNumberOf([&] { implement(); }), dao::errOdbcCallFailed);
    // The transaction is closed before the error gets out, and no CREATE is tried.
    EXPECT_EQ(schemaChanges(), QStringList({QStringLiteral("EXEC sp_refreshview 'V1'"), QStringLiteral("BEGIN TRANSACTION"), QStringLiteral("DROP VIEW V1"),
                                            QStringLiteral("ROLLBACK TRANSACTION")}));
}

TEST_F(SchemaViewsTest, WithoutAChangedTableNoViewIsTouched)
{
    // Width 30 equals the server's column, so the design and the server agree.
    field(QStringLiteral("Name"), 10, 30);
    design(QStringLiteral("T"), {QStringLiteral("Name")});
    serverTable(QStringLiteral("T"), {{"Name", "varchar", 30, true}});
    serverView(QStringLiteral("V1"), {QStringLiteral("T")}, QStringLiteral("CREATE VIEW V1 AS SELECT Name FROM T"));
    implement();
    // Not even a refresh is sent: the views are handled only after a change to a table they use.
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(logLinesStarting(QStringLiteral("The following dependant views")).isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}
