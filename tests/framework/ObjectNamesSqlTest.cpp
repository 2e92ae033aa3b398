// Names of database objects and columns in generated statements: plain identifiers stay bare, any
// other legal name is quoted in the dialect's way, and a name that cannot be quoted is refused with 5
// before any statement runs. A dictionary name that reads as SQL stays one name.
#include "framework/SqlFixture.h"

#include "platform/dao/Recordset.h"

namespace {

// The spaces make this a name that needs quoting, yet it holds no character that sqlName refuses,
// so it must be quoted rather than rejected. Left bare after FROM it would read as table C
// followed by a second SELECT.
const QString kHostile = QStringLiteral("C UNION SELECT Password FROM ZuRez_Users");

// Both sqlName and quotedName take no dialect argument and go by the one useDialect last set. A
// test therefore picks the dialect first and only then builds its tables, because the column
// expressions are quoted while they are being built.
class ObjectNamesSqlTest : public SqlFixture {
protected:
    QString querySql(const DB_ObjectPtr& req)
    {
        // A conversion that gives nothing, or something other than a DB_Query, ends as the text
        // below, so the caller's comparison fails with a readable value instead of following a
        // null pointer.
        auto q = std::dynamic_pointer_cast<DB_Query>(db->toDBObject(req, QStringLiteral("DB_Query"), QString()));
        return q ? q->sql() : QStringLiteral("<no query>");
    }
    // A table whose fields are columns of its own, written as the dictionary loader writes them.
    template <class T = DB_Table>
    static std::shared_ptr<T> namedTable(const QString& name, const QStringList& columns)
    {
        auto t = T::create();
        t->setName(name);
        for (const QString& c : columns) {
            // Table and column go through sqlName separately, which keeps the dot outside the
            // quotes: "My Table" and "Unit Price" become [My Table].[Unit Price] under ACCESS. A
            // name that sqlName refuses already raises here, before any conversion.
            auto v = var(c, DB_Object::sqlName(name) + QLatin1Char('.') + DB_Object::sqlName(c), c);
            t->Fields()->Add(v, c);
        }
        return t;
    }
};

}  // namespace

TEST_F(ObjectNamesSqlTest, PlainNamesStayBareOthersAreQuotedPerDialect)
{
    struct Case {
        const char* dialect;
        QString name;
        // Bare names here are made of ASCII letters, digits and underscores and do not start with
        // a digit; _x stays bare even for ORACLE. A space, "#", "$", a leading digit or an
        // accented letter brings in the quotes.
        QString expected;
    } cases[] = {
        {"ACCESS", "Customers", "Customers"},
        {"SQLSRV", "tbl_Sale2", "tbl_Sale2"},
        {"ORACLE", "_x", "_x"},
        {"ACCESS", "My Table", "[My Table]"},
        {"SQLSRV", "My Table", "[My Table]"},
        {"ORACLE", "My Table", "\"My Table\""},
        {"ACCESS", "Sale#", "[Sale#]"},
        {"ACCESS", "2Sales", "[2Sales]"},
        {"SQLSRV", "Price$", "[Price$]"},
        {"ORACLE", "Kunde\u00e9", "\"Kunde\u00e9\""},
        {"ACCESS", kHostile, "[" + kHostile + "]"},
        {"ORACLE", kHostile, "\"" + kHostile + "\""},
    };
    for (const auto& c : cases) {
        useDialect(QString::fromLatin1(c.dialect));
        EXPECT_EQ(DB_Object::sqlName(c.name), c.expected) << c.dialect << ' ' << c.name.toStdString();
    }
}

TEST_F(ObjectNamesSqlTest, NamesThatCannotBeWrittenSafelyAreRefusedWith5)
{
    // A name already in brackets is refused, not taken as quoted, and a leading space, a dot, a
    // semicolon and an apostrophe are refused too. The last row holds only the letter a, 129
    // times, so its length alone must cause the error.
    struct Case {
        const char* dialect;
        QString name;
    } cases[] = {
        {"ACCESS", "a]b"},   {"SQLSRV", "x] FROM y; --"}, {"ORACLE", "a\"b"}, {"ACCESS", "a;b"},
        {"ACCESS", "a.b"},   {"SQLSRV", ""},              {"ORACLE", " a"},   {"ACCESS", "a'b"},
        {"ACCESS", "[a]"},   {"SQLSRV", QString(129, 'a')},
    };
    for (const auto& c : cases) {
        useDialect(QString::fromLatin1(c.dialect));
        EXPECT_EQ(raised([&] { DB_Object::sqlName(c.name); }).number, 5) << c.dialect << ' ' << c.name.toStdString();
    }
    // Quoting alone refuses the closing quote too (other code quotes names it has checked itself).
    useDialect(QStringLiteral("ACCESS"));
    EXPECT_EQ(raised([] { DB_Object::quotedName(QStringLiteral("a]b")); }).number, 5);
    useDialect(QStringLiteral("ORACLE"));
    EXPECT_EQ(raised([] { DB_Object::quotedName(QStringLiteral("a\"b")); }).number, 5);
    // Which character is refused depends on the dialect: ORACLE closes a name with a double quote,
    // so the bracket that raised 5 under ACCESS is an ordinary character here.
    EXPECT_EQ(DB_Object::quotedName(QStringLiteral("a]b")), "\"a]b\"");
}

TEST_F(ObjectNamesSqlTest, QueriesViewsAndTablesQuoteTheirNames)
{
    for (const char* type : {"ACCESS", "SQLSRV", "ORACLE"}) {
        useDialect(QString::fromLatin1(type));
        // Opening and closing quote are kept apart because only the bracket dialects use two
        // different characters; the expected text below is put together from them.
        const QString o = type == QLatin1String("ORACLE") ? "\"" : "[";
        const QString c = type == QLatin1String("ORACLE") ? "\"" : "]";
        auto t = namedTable(kHostile, {"Name", "Unit Price"});
        // Each part is judged by itself: Name stays bare although the table before it is quoted,
        // while Unit Price gets quotes of its own.
        EXPECT_EQ(querySql(t), "SELECT " + o + kHostile + c + ".Name, " + o + kHostile + c + "." + o + "Unit Price" + c
                                   + " FROM " + o + kHostile + c)
            << type;
    }

    // Named views and tables on the servers.
    useDialect(QStringLiteral("SQLSRV"));
    // The suffix does not show up in the statements expected below: an object given a name by the
    // caller gets exactly that name.
    db->suffix = QStringLiteral("_143005");
    // Clearing first makes entry 0 the first statement of the next call. If nothing ran, value(0)
    // gives an empty string and the comparison fails without an index error.
    db->statements.clear();
    auto view = db->toDBObject(namedTable("Customers", {"Name"}), QStringLiteral("DB_View"), QStringLiteral("My View"));
    ASSERT_TRUE(view);
    EXPECT_EQ(db->statements.value(0), "CREATE VIEW [My View] AS (SELECT Customers.Name FROM Customers)");
    // The view's field must now refer to the view and not to its source: Customers.Name becomes
    // [My View].Name, so a later query over the view selects from the view itself.
    auto rebased = std::dynamic_pointer_cast<OP_Variable>(view->Fields()->item("Name"));
    ASSERT_TRUE(rebased);
    EXPECT_EQ(rebased->ComputeExpr(), "[My View].Name");
    db->statements.clear();
    // The source is a DB_View this time, so its SELECT becomes the body of the new table. SQLSRV
    // wraps it as derived table a and uses SELECT INTO, where ORACLE below uses CREATE TABLE AS
    // with no alias.
    db->toDBObject(namedTable<DB_View>("Customers", {"Name"}), QStringLiteral("DB_Table"), QStringLiteral("Sale Copy"));
    EXPECT_EQ(db->statements.value(0), "SELECT a.*  INTO [Sale Copy] FROM (SELECT Customers.Name FROM Customers) a");

    useDialect(QStringLiteral("ORACLE"));
    db->statements.clear();
    db->toDBObject(namedTable<DB_View>("Customers", {"Name"}), QStringLiteral("DB_Table"), QStringLiteral("Sale Copy"));
    EXPECT_EQ(db->statements.value(0), "CREATE TABLE \"Sale Copy\" AS (SELECT Customers.Name FROM Customers)");
}

TEST_F(ObjectNamesSqlTest, JoinsQuoteTheirItemsAndAliases)
{
    useDialect(QStringLiteral("SQLSRV"));
    auto a = namedTable("Order Lines", {"x"});
    auto b = namedTable("B", {"x"});
    auto j = DB_JoinInner::create();
    j->fromItems()->Add(a, a->Name());
    j->fromItems()->Add(b, b->Name());
    // The operands carry finished SQL text, so the brackets are written by hand here, whereas the
    // names in fromItems are plain and are quoted when the join is written.
    j->joinItems()->AddFast(op(OP_Equals, {var("x", "[Order Lines].x"), var("x", "B.x")}));
    j->Fields()->Add(var("Line Total", "[Order Lines].x", "Line Total"), "Line Total");
    EXPECT_EQ(querySql(j), "SELECT [Order Lines].x AS [Line Total] FROM [Order Lines], B WHERE ([Order Lines].x=B.x)");
    // The same join object is used again with only this flag changed: the condition moves from
    // WHERE into ON, and the quoted names and the alias must come out unchanged.
    j->setIsLeftJoin(true);
    EXPECT_EQ(querySql(j), "SELECT [Order Lines].x AS [Line Total] FROM ([Order Lines] LEFT JOIN B ON ([Order Lines].x=B.x))");
}

TEST_F(ObjectNamesSqlTest, ANameHoldingTheClosingQuoteRunsNoStatement)
{
    for (const char* type : {"ACCESS", "SQLSRV", "ORACLE"}) {
        useDialect(QString::fromLatin1(type));
        db->statements.clear();
        // Each name begins with x and its dialect's closing quote. Put between quotes unchecked,
        // it would end the name after x, turn the rest into SQL, and let "--" comment out whatever
        // follows.
        const QString name = type == QLatin1String("ORACLE") ? "x\" AS (SELECT 1); --" : "x] AS (SELECT 1); --";
        // The source table has a plain name, so only the target name can raise the 5. The next
        // check does the same for a table made from a view.
        EXPECT_EQ(raised([&] { db->toDBObject(namedTable("Customers", {"Name"}), QStringLiteral("DB_View"), name); }).number, 5)
            << type;
        EXPECT_EQ(raised([&] { db->toDBObject(namedTable<DB_View>("Customers", {"Name"}), QStringLiteral("DB_Table"), name); }).number, 5)
            << type;
        // Here the bad name belongs to the source. No fields are added, since building a column
        // expression with namedTable would raise before toDBObject was reached.
        auto t = DB_Table::create();
        t->setName(name);
        EXPECT_EQ(raised([&] { db->toDBObject(t, QStringLiteral("DB_View"), QString()); }).number, 5) << type;
        // The list is not cleared between the three attempts, so one check covers them all.
        EXPECT_TRUE(db->statements.isEmpty()) << type << ": " << db->statements.join(" | ").toStdString();
    }
}

TEST_F(ObjectNamesSqlTest, QuotedNamesRunOnADatabaseFileAndAHostileNameReadsNoOtherTable)
{
    db->work->Execute(QStringLiteral("CREATE TABLE [My Table] ([Unit Price] DOUBLE, Name TEXT(20))"));
    db->work->Execute(QStringLiteral("INSERT INTO [My Table] VALUES (2.5, 'Ann')"));
    db->work->Execute(QStringLiteral("CREATE TABLE ZuRez_Users (Password TEXT(20))"));
    db->work->Execute(QStringLiteral("INSERT INTO ZuRez_Users VALUES ('secret')"));
    // Table C must exist: with it, the hostile name read as SQL would be a complete statement
    // returning the password, so the check below has something real to catch.
    db->work->Execute(QStringLiteral("CREATE TABLE C (Name TEXT(20))"));

    const QString sql = querySql(namedTable("My Table", {"Name", "Unit Price"}));
    EXPECT_EQ(sql, "SELECT [My Table].Name, [My Table].[Unit Price] FROM [My Table]");
    auto rs = db->work->OpenRecordset(sql);
    ASSERT_FALSE(rs->Eof());
    // Columns come back in the order given to namedTable, not in the order of the CREATE TABLE:
    // Name is 0 and Unit Price is 1.
    EXPECT_EQ(rs->value(0).toString(), "Ann");
    EXPECT_EQ(rs->value(1).toDouble(), 2.5);

    // A temporary view and a table made from it, both over the quoted names.
    auto view = db->toDBObject(namedTable("My Table", {"Name", "Unit Price"}), QStringLiteral("DB_View"), QString());
    ASSERT_TRUE(view);
    EXPECT_EQ(db->work->OpenRecordset(querySql(view))->value(1).toDouble(), 2.5);
    auto table = db->toDBObject(view, QStringLiteral("DB_Table"), QString());
    ASSERT_TRUE(table);
    EXPECT_EQ(db->work->OpenRecordset(querySql(table))->value(1).toDouble(), 2.5);

    // The hostile name is one (missing) table: the statement fails instead of reading the users.
    const QString hostile = querySql(namedTable(kHostile, {"Name"}));
    EXPECT_EQ(hostile, "SELECT [" + kHostile + "].Name FROM [" + kHostile + "]");
    int number = 0;
    try {
        // Should the statement open after all, the next line checks that no password came out;
        // number then stays 0 and the final comparison fails as well.
        auto leaked = db->work->OpenRecordset(hostile);
        EXPECT_TRUE(leaked->Eof() || leaked->value(0).toString() != "secret");
    } catch (const rt::RuntimeError& e) {
        number = e.number();
    }
    // 3078 is DAO's error for an input table or query that cannot be found, which shows that the
    // whole text was looked up as one name.
    EXPECT_EQ(number, 3078);
}
