// The schema run on a SQL Server database: the statements it sends, in order, for new and existing
// tables, the drop phase, failed statements and the closing log lines.
#include "SchemaServerFixture.h"
#include "schema/ImplementServer.h"
#include <iterator>
#include <vector>

using namespace schematest;

namespace {

const QString implCrlf = QStringLiteral("\r\n");

}  // namespace

// The first bracketed group of the key text becomes the primary key and the next one a unique key.
// Columns named in a group are created NOT NULL, so CustId and Email are, while Notes, which is in
// no key, is NULL.
TEST_F(SchemaServerTest, ANewTableIsCreatedWithItsColumnsOnLinesOfTheirOwnAndThenItsKeys)
{
    field(QStringLiteral("CustId"), 4);
    field(QStringLiteral("Email"), 10, 60);
    // Type 10 becomes varchar or text depending on its width: the 60 of Email gives varchar (60),
    // the 800 here gives text without a length.
    field(QStringLiteral("Notes"), 10, 800);
    design(QStringLiteral("Customer"), {QStringLiteral("CustId"), QStringLiteral("Email"), QStringLiteral("Notes")},
           QStringLiteral("(CustId) (Email)"));
    // The name the unique key would take first is already in use on the server, so the run has to
    // move on to UID_Customer01.
    server->sysobjects.insert(QStringLiteral("UID_Customer"));
    implement();

    // The keys come after the CREATE TABLE because they are separate ALTER TABLE statements that
    // need the table to exist. The line breaks belong to the statement text and are compared too.
    EXPECT_EQ(sent(), QStringList({QStringLiteral("CREATE TABLE Customer (") + implCrlf + QStringLiteral("CustId int NOT NULL , ") + implCrlf +
                                       QStringLiteral("Email varchar (60) NOT NULL , ") + implCrlf + QStringLiteral("Notes text NULL)"),
                                   QStringLiteral("ALTER TABLE Customer ADD Constraint PK_Customer PRIMARY KEY NONCLUSTERED ") + implCrlf +
                                       QStringLiteral("(CustId)"),
                                   QStringLiteral("ALTER TABLE Customer ADD Constraint UID_Customer01 UNIQUE NONCLUSTERED ") + implCrlf +
                                       QStringLiteral("(Email)")}));
    // Besides altering the server, the run writes the table's field list back to its dictionary
    // row, joined with a comma and a blank.
    EXPECT_EQ(server->storeRows(QStringLiteral("SELECT FieldsList FROM ZuRez_DBObjects WHERE dbObject='Customer'")),
              QStringList{QStringLiteral("CustId, Email, Notes")});
    EXPECT_EQ(logLinesStarting(QStringLiteral("BEGINNING ALTERING ")), QStringList{QStringLiteral("BEGINNING ALTERING Customer")});
    EXPECT_EQ(logFrom(QStringLiteral("The following changes have been made:"), 2),
              QStringList({QStringLiteral("The following changes have been made:"), QStringLiteral("Altered table Customer")}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// Here no name is marked as taken beforehand. The second unique key must still avoid the name the
// first one received earlier in the same run, or the server would refuse a duplicate constraint
// name.
TEST_F(SchemaServerTest, TwoNewKeysOfOneTableGetNamesOfTheirOwn)
{
    field(QStringLiteral("Id"), 4);
    field(QStringLiteral("Code"), 10, 10);
    field(QStringLiteral("Ref"), 10, 10);
    design(QStringLiteral("Item"), {QStringLiteral("Id"), QStringLiteral("Code"), QStringLiteral("Ref")},
           QStringLiteral("(Id) (Code) (Ref)"));
    implement();
    const QStringList s = sent();
    // Stops the test on a wrong count, since the lines below index into the list. The first two
    // entries are the CREATE TABLE and the primary key.
    ASSERT_EQ(s.size(), 4);
    EXPECT_TRUE(s[2].startsWith(QStringLiteral("ALTER TABLE Item ADD Constraint UID_Item UNIQUE"))) << s[2].toStdString();
    EXPECT_TRUE(s[3].startsWith(QStringLiteral("ALTER TABLE Item ADD Constraint UID_Item01 UNIQUE"))) << s[3].toStdString();
}

// One existing column against its design: whether the run alters it, and how.
struct ServerColumnCase {
    // The type name as the server reports it, which need not be one the run itself would write:
    // nvarchar, bigint or date can be read but are not what a design produces.
    const char* serverType;
    int length;  // 0: Null
    // The dictionary's type number. In the expected statements 4 is written as int, 7 as float,
    // and 10 as varchar or text according to the width.
    int designedType;
    int designedWidth;
    // Always ends in NULL where it is given, because the case columns are in no key and are
    // nullable on the server already.
    const char* expected;  // the ALTER COLUMN's definition, or nothing
};

// All cases become columns of one table and are checked by a single run. The fifth case, for
// example, is column C5, a datetime designed as type 4, and must yield "ALTER TABLE T ALTER COLUMN
// C5 int NULL".
TEST_F(SchemaServerTest, AnExistingColumnIsAlteredOnlyWhenItsTypeWidthOrNullabilityDiffers)
{
    // Long text is compared by kind and not by exact length. A varchar of 600 already serves a
    // design of 800 and stays, while one of 200 becomes text. In the other direction, text
    // designed with a width of 300 shrinks to varchar (300). A length of -1 counts as long text,
    // so it fits a design of 1000 but not one of 100.
    const ServerColumnCase cases[] = {
        {"smalldatetime", 0, 10, 20, nullptr},  // never altered for its type
        {"datetime", 0, 8, 0, nullptr},
        {"datetime", 0, 22, 0, nullptr},
        {"datetime", 0, 25, 0, nullptr},
        {"datetime", 0, 4, 0, "int NULL"},
        {"nvarchar", 50, 10, 50, nullptr},
        {"nvarchar", 50, 10, 60, "varchar (60) NULL"},
        {"text", 2147483647, 10, 1000, nullptr},
        {"ntext", 1073741823, 10, 1000, nullptr},
        {"text", 2147483647, 10, 300, "varchar (300) NULL"},
        {"varchar", 600, 10, 800, nullptr},
        {"varchar", 200, 10, 800, "text NULL"},
        {"varchar", 20, 10, 500, nullptr},  // a width of 500 never alters a column
        {"varchar", 900, 10, 500, nullptr},
        {"int", 0, 4, 0, nullptr},
        {"int", 0, 7, 0, "float NULL"},
        // Types of later servers are read as the dictionary type that holds their values.
        {"decimal", 0, 7, 0, nullptr},
        {"bigint", 0, 7, 0, nullptr},
        {"decimal", 0, 4, 0, "int NULL"},
        {"nchar", 10, 10, 10, nullptr},
        {"uniqueidentifier", 0, 10, 38, nullptr},  // no length to compare
        {"varchar", -1, 10, 1000, nullptr},         // varchar(max)
        {"varchar", -1, 10, 100, "varchar (100) NULL"},
        {"date", 0, 8, 0, nullptr},
        {"time", 0, 22, 0, nullptr},
        {"smallmoney", 0, 6, 0, nullptr},
        {"varbinary", 0, 11, 0, nullptr},
    };
    // Id is the key column and already NOT NULL, so it matches its design and adds no statement to
    // the expected list.
    QVector<ServerColumn> columns{{"Id", "int", 0, false}};
    QStringList fields{QStringLiteral("Id")};
    QStringList expected;
    field(QStringLiteral("Id"), 4);
    // Keeps the bytes of the generated names alive beyond the loop, because the column entries are
    // built from raw pointers into them and serverTable reads those entries later.
    std::vector<QByteArray> names;
    // With room for all cases reserved, adding a name never reallocates the vector while earlier
    // entries are being pointed into.
    names.reserve(std::size(cases));
    int i = 0;
    for (const auto& c : cases) {
        // The counter is raised before use, so the first case is C1. The names follow the order of
        // the cases, which is also the order in which the ALTER statements are expected.
        const QString name = QStringLiteral("C%1").arg(++i);
        names.push_back(name.toLatin1());
        columns.push_back({names.back().constData(), c.serverType, c.length, true});
        fields << name;
        field(name, c.designedType, c.designedWidth);
        // A case without a definition adds nothing here, so an alteration the run should not have
        // made shows up as a surplus statement in the comparison.
        if (c.expected)
            expected << QStringLiteral("ALTER TABLE T ALTER COLUMN ") + name + QLatin1Char(' ') + QLatin1String(c.expected);
    }
    design(QStringLiteral("T"), fields, QStringLiteral("(Id)"));
    serverTable(QStringLiteral("T"), columns);
    // The existing primary key already covers the designed one, so no key statement is expected.
    // That it is clustered, while the run makes its own keys nonclustered, does not count as a
    // difference.
    server->constraints(QStringLiteral("T"), {{rt::Variant(QStringLiteral("PRIMARY KEY (clustered)")), rt::Variant(QStringLiteral("PK_T")),
                                               rt::Variant(QStringLiteral("Id"))}});
    implement();
    EXPECT_EQ(sent(), expected);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// Nullability follows from key membership: Id is in the key and must become NOT NULL, Code is in
// none and must become NULL. The types match on both columns, so nullability alone causes the two
// statements. The key comes last because it needs Id to be NOT NULL.
TEST_F(SchemaServerTest, NullabilityIsAlteredBothWays)
{
    field(QStringLiteral("Id"), 4);
    field(QStringLiteral("Code"), 4);
    design(QStringLiteral("T"), {QStringLiteral("Id"), QStringLiteral("Code")}, QStringLiteral("(Id)"));
    serverTable(QStringLiteral("T"), {{"Id", "int", 0, true}, {"Code", "int", 0, false}});
    implement();
    EXPECT_EQ(sent(), QStringList({QStringLiteral("ALTER TABLE T ALTER COLUMN Id int NOT NULL "), QStringLiteral("ALTER TABLE T ALTER COLUMN Code int NULL"),
                                   QStringLiteral("ALTER TABLE T ADD Constraint PK_T PRIMARY KEY NONCLUSTERED ") + implCrlf + QStringLiteral("(Id)")}));
}

// A missing column is added as NULL even when it belongs to the key, since SQL Server cannot add a
// NOT NULL column without a default to a table that holds rows. The primary key therefore fails in
// the first run, and a second run is needed to finish the table.
TEST_F(SchemaServerTest, AKeyColumnIsAddedNullableAndTightenedByTheNextRun)
{
    field(QStringLiteral("Id"), 4);
    field(QStringLiteral("Name"), 10, 40);
    design(QStringLiteral("T"), {QStringLiteral("Id"), QStringLiteral("Name")}, QStringLiteral("(Id)"));
    serverTable(QStringLiteral("T"), {{"Name", "varchar", 40, true}});
    // The server refuses a primary key on a nullable column.
    server->failWhen(QStringLiteral("PRIMARY KEY"), QStringLiteral("Cannot define PRIMARY KEY constraint on nullable column in table 'T'."));
    implement();
    const QString key = QStringLiteral("ALTER TABLE T ADD Constraint PK_T PRIMARY KEY NONCLUSTERED ") + implCrlf + QStringLiteral("(Id)");
    EXPECT_EQ(sent(), QStringList({QStringLiteral("ALTER TABLE T ADD Id int NULL"), key}));
    // The message joins the failed statement, the server's own text and a hint, separated by line
    // breaks, so that the statement can be copied from the log and run by hand.
    EXPECT_EQ(errors(), QStringList{QStringLiteral("An error occurred when executing SQL: ") + implCrlf + key + implCrlf +
                                    QStringLiteral("Database returns: [Microsoft][ODBC SQL Server Driver][SQL Server]Cannot define PRIMARY "
                                                   "KEY constraint on nullable column in table 'T'.") +
                                    implCrlf + QStringLiteral("You can correct the problem and then re-run the SQL from the log file")});

    // The next run finds the column nullable and makes it NOT NULL before the key.
    server->store(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.Columns (TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, IS_NULLABLE, DATA_TYPE) "
                                 "VALUES ('T', 'Id', 2, 'YES', 'int')"));
    // Forgets the statements of the first run, so that the comparison below sees the second run
    // alone.
    server->serverStatements.clear();
    implement();
    EXPECT_EQ(sent(), QStringList({QStringLiteral("ALTER TABLE T ALTER COLUMN Id int NOT NULL "), key}));
}

// SQL Server refuses to drop a column that an index still uses, so the index has to go first. It
// also covers Id, which stays, but it cannot be made again without Old.
TEST_F(SchemaServerTest, AnIndexOnADroppedColumnIsDroppedFirstAndNotMadeAgain)
{
    field(QStringLiteral("Id"), 4);
    // With no key text, Id is in no key. It may stay nullable and no key statement is sent.
    design(QStringLiteral("T"), {QStringLiteral("Id")});
    serverTable(QStringLiteral("T"), {{"Id", "int", 0, true}, {"Old", "varchar", 20, true}});
    server->indexes(QStringLiteral("T"), {{rt::Variant(QStringLiteral("IX_T_Old")), rt::Variant(QStringLiteral("nonclustered located on PRIMARY")),
                                           rt::Variant(QStringLiteral("Old, Id"))}});
    implement();
    EXPECT_EQ(sent(), QStringList({QStringLiteral(" DROP INDEX T.[IX_T_Old]"), QStringLiteral("ALTER TABLE T DROP COLUMN Old")}));
}

// Altering Name from 30 to 40 touches what is built on that column and nothing else, so IX_Id on
// the unchanged Id stays. IX_Name is dropped before the alteration and created again after it.
TEST_F(SchemaServerTest, AnIndexOnAnAlteredColumnIsMadeAgainAndItsStatisticsAreNot)
{
    field(QStringLiteral("Id"), 4);
    field(QStringLiteral("Name"), 10, 40);
    design(QStringLiteral("T"), {QStringLiteral("Id"), QStringLiteral("Name")});
    serverTable(QStringLiteral("T"), {{"Id", "int", 0, true}, {"Name", "varchar", 30, true}});
    // The description decides the statement: an entry that says "statistics" is removed with DROP
    // STATISTICS, the others with DROP INDEX. The drops run from the end of this list to its
    // start, which is why _WA_Sys_Name goes before IX_Name.
    server->indexes(QStringLiteral("T"),
                    {{rt::Variant(QStringLiteral("IX_Name")), rt::Variant(QStringLiteral("nonclustered located on PRIMARY")), rt::Variant(QStringLiteral("Name"))},
                     {rt::Variant(QStringLiteral("_WA_Sys_Name")), rt::Variant(QStringLiteral("nonclustered, statistics, auto create located on PRIMARY")),
                      rt::Variant(QStringLiteral("Name"))},
                     {rt::Variant(QStringLiteral("IX_Id")), rt::Variant(QStringLiteral("nonclustered located on PRIMARY")), rt::Variant(QStringLiteral("Id"))}});
    implement();
    EXPECT_EQ(sent(), QStringList({QStringLiteral(" DROP STATISTICS T.[_WA_Sys_Name]"), QStringLiteral(" DROP INDEX T.[IX_Name]"),
                                   QStringLiteral("ALTER TABLE T ALTER COLUMN Name varchar (40) NULL"),
                                   QStringLiteral("CREATE  NONCLUSTERED  INDEX IX_Name ON T(Name)")}));
}

// Widening Name from 50 to 60 would normally drop its indexes and create them again. A name in
// braces is written in square brackets for the drop, and no CREATE INDEX follows the alteration.
TEST_F(SchemaServerTest, AnIndexNamedWithABraceOnAnAlteredColumnIsDroppedInBracketsAndNeverMadeAgain)
{
    field(QStringLiteral("Id"), 4);
    field(QStringLiteral("Name"), 10, 60);
    design(QStringLiteral("T"), {QStringLiteral("Id"), QStringLiteral("Name")});
    serverTable(QStringLiteral("T"), {{"Id", "int", 0, true}, {"Name", "varchar", 50, true}});
    // The second name contains a closing square bracket, which would end the bracketed form too
    // early. No statement is sent for it.
    server->indexes(QStringLiteral("T"),
                    {{rt::Variant(QStringLiteral("{hypothetical}")), rt::Variant(QStringLiteral("nonclustered, hypothetical located on PRIMARY")),
                      rt::Variant(QStringLiteral("Name"))},
                     {rt::Variant(QStringLiteral("{x]; DROP TABLE T --}")), rt::Variant(QStringLiteral("nonclustered located on PRIMARY")),
                      rt::Variant(QStringLiteral("Name"))}});
    implement();
    EXPECT_EQ(sent(), QStringList({QStringLiteral(" DROP INDEX T.[{hypothetical}]"),
                                   QStringLiteral("ALTER TABLE T ALTER COLUMN Name varchar (60) NULL")}))
        << sent().join(QLatin1Char('\n')).toStdString();
    // A name that brackets cannot hold is reported and left alone.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("{x]; DROP TABLE T --}"))) << errors()[0].toStdString();
}

// SQL Server does not alter a column while a default is bound to it. The default is therefore
// dropped before the alteration and added again afterwards from the expression the server
// reported.
TEST_F(SchemaServerTest, ADefaultOnAnAlteredColumnIsMadeAgainFromItsExpression)
{
    field(QStringLiteral("Country"), 10, 40);
    field(QStringLiteral("Since"), 8);
    design(QStringLiteral("T"), {QStringLiteral("Country"), QStringLiteral("Since")});
    // Both columns differ from their design, Country in width (30 against 40) and Since in type
    // (int against datetime), so both defaults have to be dropped.
    serverTable(QStringLiteral("T"), {{"Country", "varchar", 30, true}, {"Since", "int", 0, true}});
    // The column a default belongs to is named inside the description, after "DEFAULT on column".
    // The last value holds the expression.
    server->constraints(QStringLiteral("T"),
                        {{rt::Variant(QStringLiteral("DEFAULT on column Country")), rt::Variant(QStringLiteral("DF_T_Country")), rt::Variant(QStringLiteral("('UK')"))},
                         {rt::Variant(QStringLiteral("DEFAULT on column Since")), rt::Variant(QStringLiteral("DF_T_Since")),
                          rt::Variant(QStringLiteral("(getdate()); DROP TABLE T --"))}});
    implement();
    // The second default's text is not one bracketed expression: it is not sent, and no EXEC line
    // stands for it.
    EXPECT_EQ(sent(), QStringList({QStringLiteral("ALTER TABLE T DROP CONSTRAINT DF_T_Since"), QStringLiteral("ALTER TABLE T DROP CONSTRAINT DF_T_Country"),
                                   QStringLiteral("ALTER TABLE T ALTER COLUMN Country varchar (40) NULL"),
                                   QStringLiteral("ALTER TABLE T ALTER COLUMN Since datetime NULL"),
                                   QStringLiteral("ALTER TABLE T ADD CONSTRAINT DF_T_Country DEFAULT ('UK') FOR Country")}));
    // One EXEC line for each of the five statements above.
    EXPECT_EQ(logLinesStarting(QStringLiteral("EXEC: ")).size(), 5);
    // The old default is already gone by now, so the message names constraint, column and table
    // for whoever has to create it by hand.
    EXPECT_EQ(errors(), QStringList{QStringLiteral("The default DF_T_Since of column Since in table T could not be made again; please re-create it by hand")});
}

// DefaultDDL returns the statement, or an empty string when the text is not exactly one expression
// in brackets. An empty expected value below means such a refusal.
TEST_F(SchemaServerTest, ADefaultIsMadeAgainOnlyFromOneBracketedExpression)
{
    // The outer bracket must close at the very end. "(1); DROP TABLE T" closes after the 1 and
    // goes on, "((1)" never closes, and in "('open)" the last bracket still lies inside the
    // string. A comment mark is refused outside quotes but is plain text inside them, and a
    // doubled quote does not end the string. Blanks and line breaks around the expression are
    // trimmed; a line break within it is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"('UK')", "ALTER TABLE T ADD CONSTRAINT DF_T_C DEFAULT ('UK') FOR C"},
        {"((0))", "ALTER TABLE T ADD CONSTRAINT DF_T_C DEFAULT ((0)) FOR C"},
        {"(getdate())", "ALTER TABLE T ADD CONSTRAINT DF_T_C DEFAULT (getdate()) FOR C"},
        {" ('It''s; -- fine') ", "ALTER TABLE T ADD CONSTRAINT DF_T_C DEFAULT ('It''s; -- fine') FOR C"},
        {"('a')) (('b')", ""},
        {"(1); DROP TABLE T", ""},
        {"(1) -- x", ""},
        {"((1)", ""},
        {"('open)", ""},
        {"(1 /* x */)", ""},
        {"(1)\n", "ALTER TABLE T ADD CONSTRAINT DF_T_C DEFAULT (1) FOR C"},
        {"(1\n)", ""},
        {"", ""},
        {"'UK'", ""},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(ImplementServer::DefaultDDL(QStringLiteral("T"), QStringLiteral("DF_T_C"), QStringLiteral("C"), QLatin1String(expression)),
                  QLatin1String(expected))
            << expression;
    // The constraint name is checked as well: a semicolon in it gives no statement, even though
    // the expression is valid.
    EXPECT_EQ(ImplementServer::DefaultDDL(QStringLiteral("T"), QStringLiteral("DF;T"), QStringLiteral("C"), QStringLiteral("(1)")), QString());
    // A name with a blank can still be written, in square brackets.
    EXPECT_EQ(ImplementServer::DefaultDDL(QStringLiteral("T"), QStringLiteral("DF T"), QStringLiteral("C"), QStringLiteral("(1)")),
              QStringLiteral("ALTER TABLE T ADD CONSTRAINT [DF T] DEFAULT (1) FOR C"));
    // Key is a reserved word in SQL, so the column name is bracketed, while DF_T_Key merely
    // contains the word and is not.
    EXPECT_EQ(ImplementServer::DefaultDDL(QStringLiteral("T"), QStringLiteral("DF_T_Key"), QStringLiteral("Key"), QStringLiteral("(1)")),
              QStringLiteral("ALTER TABLE T ADD CONSTRAINT DF_T_Key DEFAULT (1) FOR [Key]"));
}

// The design makes Code the primary key and Ref a unique key, whereas the server has its primary
// key on Id. Id is then in no designed key, so it must also become nullable, which is possible
// only once the constraints on it are gone.
TEST_F(SchemaServerTest, KeysAndConstraintsFollowTheDesignedKeys)
{
    field(QStringLiteral("Id"), 4);
    field(QStringLiteral("Code"), 10, 10);
    field(QStringLiteral("Ref"), 10, 10);
    design(QStringLiteral("T"), {QStringLiteral("Id"), QStringLiteral("Code"), QStringLiteral("Ref")}, QStringLiteral("(Code) (Ref)"));
    serverTable(QStringLiteral("T"), {{"Id", "int", 0, false}, {"Code", "varchar", 10, false}, {"Ref", "varchar", 10, false}});
    // The constraints that go are dropped from the end of this list to its start, so UQ_T_Id
    // precedes PK_T. The new primary key is called PK_T01, although PK_T was dropped just before.
    server->constraints(QStringLiteral("T"),
                        {{rt::Variant(QStringLiteral("PRIMARY KEY (clustered)")), rt::Variant(QStringLiteral("PK_T")), rt::Variant(QStringLiteral("Id"))},
                         {rt::Variant(QStringLiteral("UNIQUE (non-clustered)")), rt::Variant(QStringLiteral("UQ_T_Ref")), rt::Variant(QStringLiteral("Ref"))},
                         {rt::Variant(QStringLiteral("UNIQUE (non-clustered)")), rt::Variant(QStringLiteral("UQ_T_Id")), rt::Variant(QStringLiteral("Id"))}});
    implement();
    // The primary key on Id is not the first key, the constraint on Id none of the others; the key
    // on Code is made, the one on Ref kept.
    EXPECT_EQ(sent(), QStringList({QStringLiteral("ALTER TABLE T DROP CONSTRAINT UQ_T_Id"), QStringLiteral("ALTER TABLE T DROP CONSTRAINT PK_T"),
                                   QStringLiteral("ALTER TABLE T ALTER COLUMN Id int NULL"),
                                   QStringLiteral("ALTER TABLE T ADD Constraint PK_T01 PRIMARY KEY NONCLUSTERED ") + implCrlf + QStringLiteral("(Code)")}))
        << sent().join(QLatin1Char('\n')).toStdString();
}

// The unique constraint on Id matches no designed key and would normally be dropped. Unlike an
// index name in braces, a constraint name in braces is not put into square brackets, so nothing is
// sent and one error names it.
TEST_F(SchemaServerTest, AnAccessoryWithANameTheEngineCannotWriteIsReportedAndLeftAlone)
{
    field(QStringLiteral("Id"), 4);
    design(QStringLiteral("T"), {QStringLiteral("Id")});
    serverTable(QStringLiteral("T"), {{"Id", "int", 0, true}});
    server->constraints(QStringLiteral("T"),
                        {{rt::Variant(QStringLiteral("UNIQUE (non-clustered)")), rt::Variant(QStringLiteral("{Sys1}")), rt::Variant(QStringLiteral("Id"))}});
    implement();
    EXPECT_TRUE(sent().isEmpty()) << sent().join(QLatin1Char('\n')).toStdString();
    // Stops here on a wrong count, because the next line reads the first entry.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("{Sys1}")));
}

// Old exists and is dropped. Missing is not on the server, so its dictionary rows go without any
// statement or log line. OldView gets its DROP without a check that it exists, and the failure is
// not reported: the view is listed as dropped all the same.
TEST_F(SchemaServerTest, TheDropPhaseDropsWhatIsThereAndListsEveryDroppedView)
{
    field(QStringLiteral("Id"), 4);
    // The last argument marks the field itself as deleted, which accounts for the "Deleted 1
    // field(s)" line at the end of the log.
    field(QStringLiteral("Gone"), 4, 0, true);
    design(QStringLiteral("Old"), {QStringLiteral("Id")});
    design(QStringLiteral("Missing"), {QStringLiteral("Id")});
    design(QStringLiteral("OldView"), {QStringLiteral("Id")}, QString(), QStringLiteral("View"));
    design(QStringLiteral("Kept"), {QStringLiteral("Id")});
    // The first update marks every object for deletion, the second makes Kept a system object.
    // Kept is thereby spared and keeps its rows, though the run does not create it on the server
    // either.
    server->store(QStringLiteral("UPDATE ZuRez_DBObjects SET TBDeleted = -1; UPDATE ZuRez_DBObjects SET IsSystem = 1 WHERE dbObject = 'Kept'"));
    serverTable(QStringLiteral("Old"), {{"Id", "int", 0, true}});
    // The view no longer exists: its drop fails.
    server->failWhen(QStringLiteral("DROP VIEW OldView"), QStringLiteral("Cannot drop the view 'OldView', because it does not exist."));
    implement();
    EXPECT_EQ(sent(), QStringList({QStringLiteral("DROP TABLE Old"), QStringLiteral("DROP VIEW OldView")}));
    EXPECT_EQ(server->storeRows(QStringLiteral("SELECT dbObject FROM ZuRez_DBObjects ORDER BY dbObject")), QStringList{QStringLiteral("Kept")});
    // The field rows of the removed objects go together with their object rows, so no orphans stay
    // behind.
    EXPECT_EQ(server->storeRows(QStringLiteral("SELECT DISTINCT dbObject FROM ZuRez_DBObjects_Fields")), QStringList{QStringLiteral("Kept")});
    EXPECT_EQ(logFrom(QStringLiteral("The following changes have been made:"), 4),
              QStringList({QStringLiteral("The following changes have been made:"), QStringLiteral("Dropped table Old"),
                           QStringLiteral("Dropped view OldView"), QStringLiteral("Deleted 1 field(s)")}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// Columns, nullability and key all agree with the design, so a repeated run sends nothing and the
// log says so instead of listing changes.
TEST_F(SchemaServerTest, ATableThatMatchesItsDesignChangesNothing)
{
    field(QStringLiteral("Id"), 4);
    field(QStringLiteral("Name"), 10, 40);
    design(QStringLiteral("T"), {QStringLiteral("Id"), QStringLiteral("Name")}, QStringLiteral("(Id)"));
    serverTable(QStringLiteral("T"), {{"Id", "int", 0, false}, {"Name", "varchar", 40, true}});
    server->constraints(QStringLiteral("T"), {{rt::Variant(QStringLiteral("PRIMARY KEY (clustered)")), rt::Variant(QStringLiteral("PK_T")),
                                               rt::Variant(QStringLiteral("Id"))}});
    // A view that reads T must also be left alone as long as T itself is not altered.
    serverView(QStringLiteral("V1"), {QStringLiteral("T")}, QStringLiteral("CREATE VIEW V1 AS SELECT Id FROM T"));
    implement();
    EXPECT_TRUE(sent().isEmpty()) << sent().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logLinesStarting(QStringLiteral("BEGINNING ALTERING ")).isEmpty());
    EXPECT_EQ(logLinesStarting(QStringLiteral("No changes have been made")).size(), 1);
    EXPECT_TRUE(logLinesStarting(QStringLiteral("The following")).isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

// A failure does not end the run: A fails, B is still altered, and the table is closed with its
// FINISHED line.
TEST_F(SchemaServerTest, AFailedStatementIsReportedAndTheNextOneRuns)
{
    field(QStringLiteral("A"), 10, 20);
    field(QStringLiteral("B"), 10, 20);
    design(QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")});
    serverTable(QStringLiteral("T"), {{"A", "varchar", 10, true}, {"B", "varchar", 10, true}});
    // The text matches the statement for column A and not the one for B.
    server->failWhen(QStringLiteral("ALTER COLUMN A"), QStringLiteral("String or binary data would be truncated."));
    implement();
    EXPECT_EQ(sent(), QStringList({QStringLiteral("ALTER TABLE T ALTER COLUMN A varchar (20) NULL"), QStringLiteral("ALTER TABLE T ALTER COLUMN B varchar (20) NULL")}));
    // The failed statement has its EXEC line too, so the log shows what was attempted and not just
    // what succeeded.
    EXPECT_EQ(logLinesStarting(QStringLiteral("EXEC: ")),
              QStringList({QStringLiteral("EXEC: ALTER TABLE T ALTER COLUMN A varchar (20) NULL"), QStringLiteral("EXEC: ALTER TABLE T ALTER COLUMN B varchar (20) NULL")}));
    EXPECT_EQ(logLinesStarting(QStringLiteral("FINISHED ALTERING ")), QStringList{QStringLiteral("FINISHED ALTERING T")});
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0], QStringLiteral("An error occurred when executing SQL: ") + implCrlf + QStringLiteral("ALTER TABLE T ALTER COLUMN A varchar (20) NULL") +
                               implCrlf + QStringLiteral("Database returns: [Microsoft][ODBC SQL Server Driver][SQL Server]String or binary data would be truncated.") +
                               implCrlf + QStringLiteral("You can correct the problem and then re-run the SQL from the log file"));
}

// A server type the run cannot map is not overwritten, even though the design asks for something
// else. The other column of the table is still widened from 10 to 20.
TEST_F(SchemaServerTest, AColumnOfAnUnknownTypeIsReportedAndLeftAlone)
{
    field(QStringLiteral("Doc"), 10, 20);
    field(QStringLiteral("Name"), 10, 20);
    design(QStringLiteral("T"), {QStringLiteral("Doc"), QStringLiteral("Name")});
    serverTable(QStringLiteral("T"), {{"Doc", "xml", -1, true}, {"Name", "varchar", 10, true}});
    implement();
    EXPECT_EQ(sent(), QStringList{QStringLiteral("ALTER TABLE T ALTER COLUMN Name varchar (20) NULL")});
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Field type xml not recognized: column Doc of table T was left as it is")});
}

// Faults in the design itself are raised to the caller instead of being collected like a failed
// statement, and they come up before anything is sent.
TEST_F(SchemaServerTest, ATableWithoutFieldsOrAFieldWithoutDefinitionStopsTheRun)
{
    field(QStringLiteral("Id"), 4);
    design(QStringLiteral("T"), {QStringLiteral("Id")});
    // Marks every field row of the table as deleted. T is still designed, but has no field left to
    // be created with.
    server->store(QStringLiteral("UPDATE ZuRez_DBObjects_Fields SET TBDeleted = -1"));
    EXPECT_EQ(errorTextOf([&] { implement(); }), QStringLiteral("Table T does not have any fields"));
    EXPECT_TRUE(sent().isEmpty());

    // A field the dictionary lacks: the object cannot even be read.
    server->store(QStringLiteral("DELETE FROM ZuRez_DBObjects; DELETE FROM ZuRez_DBObjects_Fields"));
    // Ghost is listed as a column, but field() was never called for it.
    design(QStringLiteral("T"), {QStringLiteral("Ghost")});
    EXPECT_TRUE(errorTextOf([&] { implement(); }).contains(QStringLiteral("Ghost")));
    EXPECT_TRUE(sent().isEmpty());
}
