// Database objects to queries, views and tables of each dialect: golden statements, temporary names,
// what the converted objects keep alive, drops on release, and errors. The statements are recorded by
// the test service; the database-file ones are run on SQLite in SqlAccessRunTest.
#include "framework/SqlFixture.h"

#include "datalib/engine/DB_FullJoin.h"

namespace {

// Converts table, view and join objects through db->toDBObject and compares the resulting SQL
// text, names and raised errors with expected values. A case builds its objects with the fixture's
// helpers, picks a dialect where the text depends on it, and then reads a query's text through
// querySql or looks at the statements db has recorded. The dialect, name suffix, name counter and
// statement list all live on the shared db, so loops reset the counter and clear the list wherever
// they compare numbered names or whole lists. Temporary objects are dropped when their last holder
// goes, which makes the scope of local variables part of what is tested.
class ToDBObjectTest : public SqlFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come before the first use of db->work. In the list below
        // qryCustomers is an ordinary table, although the tests present it as a view; only its
        // name and columns matter here.
        SqlFixture::SetUp();
        // The file dialect's views are stored in the work database, which checks what they read.
        for (const char* ddl : {"CREATE TABLE Customers (CustomerId LONG, Name TEXT(50))",
                                "CREATE TABLE qryCustomers (CustomerId LONG, Name TEXT(50))", "CREATE TABLE A (x LONG, y LONG)",
                                "CREATE TABLE B (x LONG, z LONG)", "CREATE TABLE C (w TEXT(10))"})
            db->work->Execute(QString::fromLatin1(ddl));
    }

    // An ODBC connection opened at 14:30:05, or a database file.
    void onServer(const char* type)
    {
        useDialect(QString::fromLatin1(type));
        // The suffix lands between the prefix and the five-digit number: TEMP_V_ plus _143005 plus
        // 00001 gives TEMP_V__14300500001, hence the double underscore.
        db->suffix = QStringLiteral("_143005");
    }
    QString querySql(const DB_ObjectPtr& req)
    {
        // The cast gives null both for a null result and for an object of another class, so a
        // mismatch shows up as <no query> instead of a crash. Exceptions pass through, which the
        // raised() cases rely on. The query is a local and is released on return.
        auto q = std::dynamic_pointer_cast<DB_Query>(db->toDBObject(req, QStringLiteral("DB_Query"), QString()));
        return q ? q->sql() : QStringLiteral("<no query>");
    }
    static const char* const kDialects[3];

    static std::shared_ptr<DB_Table> customers()
    {
        return table(QStringLiteral("Customers"), {QStringLiteral("CustomerId"), QStringLiteral("Name")});
    }
    static std::shared_ptr<DB_View> customersView()
    {
        return table<DB_View>(QStringLiteral("qryCustomers"), {QStringLiteral("CustomerId"), QStringLiteral("Name")});
    }
};
// Loops over this array expect one and the same text from all three dialects; tests whose text
// differs list their own pairs. The length is written in the class as well, so a new entry means
// changing both.
const char* const ToDBObjectTest::kDialects[3] = {"ACCESS", "SQLSRV", "ORACLE"};

TEST_F(ToDBObjectTest, QueriesOfTablesAndViews)
{
    for (const char* type : kDialects) {
        useDialect(QString::fromLatin1(type));
        // Built anew in each pass because the body adds Total and Ref to it. A table shared
        // between passes would start the second one with four fields and fail the first
        // comparison.
        auto t = customers();
        EXPECT_EQ(querySql(t), "SELECT Customers.CustomerId, Customers.Name FROM Customers") << type;

        // A calculated expression is put in brackets before its alias, while the plain column
        // reference of Ref below gets the alias without brackets. Fields that have no expression
        // are written as table.column with no alias.
        t->Fields()->Add(var(QStringLiteral("Total"), QStringLiteral("Customers.Qty*Customers.Price"), QStringLiteral("Total")),
                         QStringLiteral("Total"));
        t->Fields()->Add(var(QStringLiteral("Ref"), QStringLiteral("Customers.CustomerRef"), QStringLiteral("Ref")), QStringLiteral("Ref"));
        EXPECT_EQ(querySql(t), "SELECT Customers.CustomerId, Customers.Name, (Customers.Qty*Customers.Price) AS Total, "
                               "Customers.CustomerRef AS Ref FROM Customers")
            << type;
        // With no fields to list, the select list falls back to *. The view below takes the same
        // path, since only its name is set.
        EXPECT_EQ(querySql(table(QStringLiteral("Customers"), {})), "SELECT * FROM Customers") << type;

        auto v = DB_View::create();
        v->setName(QStringLiteral("qryTowns"));
        EXPECT_EQ(querySql(v), "SELECT * FROM qryTowns") << type;
    }
}

TEST_F(ToDBObjectTest, AQueryCopiesTheFieldsAndHoldsWhatItReads)
{
    auto t = customers();
    auto key = OP_Expressions::create();
    key->Add(t->Fields()->item(1), QStringLiteral("CustomerId"));
    t->Uids()->Add(rt::Variant(key));
    // The class name is given in lower case on purpose: it must be matched without regard to case.
    auto q = std::dynamic_pointer_cast<DB_Query>(db->toDBObject(t, QStringLiteral("db_query"), QString()));
    ASSERT_TRUE(q);
    ASSERT_EQ(q->Fields()->Count(), 2);
    auto id = std::dynamic_pointer_cast<OP_Variable>(q->Fields()->item("CustomerId"));
    ASSERT_TRUE(id);
    // item(1) is the CustomerId entry, the one put into key above. The query must own a different
    // object, so that changing its field leaves the table's field alone.
    EXPECT_NE(id, t->Fields()->item(1));
    EXPECT_EQ(id->ComputeExpr(), "");
    // Unlike the fields, the Uids collection is shared: both objects return the same pointer, so a
    // key added through one is seen through the other.
    EXPECT_EQ(q->Uids(), t->Uids());
    // The source is held under its own name. This reference keeps the table alive for as long as
    // the query exists.
    EXPECT_EQ(q->uses()->item("Customers"), t);
}

TEST_F(ToDBObjectTest, SameClassUnknownClassAndUnknownKind)
{
    auto t = customers();
    // Asking for the class an object already has, or for DB_Domain, returns the very same object
    // and makes no copy.
    EXPECT_EQ(db->toDBObject(t, QStringLiteral("DB_TABLE"), QString()), t);
    EXPECT_EQ(db->toDBObject(t, QStringLiteral("DB_Domain"), QString()), t);
    // An unknown target class and a null source both give null without an error. An unknown kind
    // of source object, tested next, raises one instead.
    EXPECT_EQ(db->toDBObject(t, QStringLiteral("DB_Something"), QString()), nullptr);
    EXPECT_EQ(db->toDBObject(nullptr, QStringLiteral("DB_Query"), QString()), nullptr);

    const SqlRaised plain = raised([&] { db->toDBObject(DB_Object::create(), QStringLiteral("DB_Query"), QString()); });
    EXPECT_EQ(plain.number, 10002);
    EXPECT_EQ(plain.source, "DB_IDatabase_toDBObject");
    EXPECT_EQ(plain.description, "Unknown database object type 'DB_Object'");

    // A given name goes into statements: it must be a plain name.
    EXPECT_EQ(raised([&] { db->toDBObject(t, QStringLiteral("DB_View"), QStringLiteral("v; DROP TABLE x")); }).number,
              rt::errInvalidCall);
    // No call above may have reached the server, the refused name included: the name has to be
    // checked before any CREATE VIEW is sent. The tables made in SetUp do not count, as they go to
    // the work database.
    EXPECT_TRUE(db->statements.isEmpty());
}

TEST_F(ToDBObjectTest, TemporaryNamesCountPerConnection)
{
    auto t = customers();
    auto v1 = db->toDBObject(t, QStringLiteral("DB_View"), QString());
    auto v2 = db->toDBObject(t, QStringLiteral("DB_View"), QString());
    EXPECT_EQ(v1->Name(), "TEMP_V_00001");
    EXPECT_EQ(v2->Name(), "TEMP_V_00002");

    onServer("SQLSRV");
    // The number is raised before it is used, so 0 makes the next name end in 00001.
    db->counter = 0;
    auto v3 = db->toDBObject(t, QStringLiteral("DB_View"), QString());
    EXPECT_EQ(v3->Name(), "TEMP_V__14300500001");
    // Views and tables draw on one counter: the view took 00001, so the table gets 00002 although
    // its prefix differs.
    auto t1 = db->toDBObject(customersView(), QStringLiteral("DB_Table"), QString());
    EXPECT_EQ(t1->Name(), "TEMP_T__14300500002");
}

TEST_F(ToDBObjectTest, ViewsAndTablesOnServers)
{
    // The view statement is the same for both servers. Only the table copy differs: SQLSRV uses
    // SELECT ... INTO over a derived table, with two spaces before INTO, and ORACLE uses CREATE
    // TABLE ... AS.
    const struct {
        const char* type;
        QString view;
        QString table;
    } cases[] = {
        {"SQLSRV",
         "CREATE VIEW TEMP_V__14300500001 AS (SELECT Customers.CustomerId, Customers.Name FROM Customers)",
         "SELECT a.*  INTO TEMP_T__14300500002 FROM (SELECT qryCustomers.CustomerId, qryCustomers.Name FROM qryCustomers) a"},
        {"ORACLE",
         "CREATE VIEW TEMP_V__14300500001 AS (SELECT Customers.CustomerId, Customers.Name FROM Customers)",
         "CREATE TABLE TEMP_T__14300500002 AS (SELECT qryCustomers.CustomerId, qryCustomers.Name FROM qryCustomers)"},
    };
    for (const auto& c : cases) {
        onServer(c.type);
        // Both passes expect numbers 1 and 2, so the counter and the list start afresh each time.
        db->counter = 0;
        db->statements.clear();
        auto t = customers();
        {
            // The inner block ends the lives of v and tt before the statement list is compared;
            // without it the two DROP statements would not be there yet. The source t stays
            // outside because it is used again below.
            auto v = std::dynamic_pointer_cast<DB_View>(db->toDBObject(t, QStringLiteral("DB_View"), QString()));
            ASSERT_TRUE(v);
            EXPECT_TRUE(v->isTemporary());
            // The view's columns are its own.
            auto id = std::dynamic_pointer_cast<OP_Variable>(v->Fields()->item("CustomerId"));
            ASSERT_TRUE(id);
            // A query's copied field has an empty expression, but a view's column must refer to
            // the view itself, or later statements would name the table underneath.
            EXPECT_EQ(id->ComputeExpr(), "TEMP_V__14300500001.CustomerId");
            EXPECT_EQ(v->uses()->item("Customers"), t);
            // Declared after v and therefore destroyed before it, which is why DROP TABLE comes
            // before DROP VIEW in the expected list.
            auto tt = std::dynamic_pointer_cast<DB_Table>(db->toDBObject(customersView(), QStringLiteral("DB_Table"), QString()));
            ASSERT_TRUE(tt);
            EXPECT_TRUE(tt->isTemporary());
            EXPECT_EQ(std::dynamic_pointer_cast<OP_Variable>(tt->Fields()->item("Name"))->ComputeExpr(), "TEMP_T__14300500002.Name");
        }
        EXPECT_EQ(db->statements, (QStringList{c.view, c.table, "DROP TABLE TEMP_T__14300500002", "DROP VIEW TEMP_V__14300500001"}))
            << c.type;

        // Named objects are permanent: created, never dropped at release.
        db->statements.clear();
        // The result is thrown away at once, so a drop on release would already be in the list and
        // make its size 2.
        db->toDBObject(t, QStringLiteral("DB_View"), QStringLiteral("vwCustomers"));
        EXPECT_EQ(db->statements.size(), 1);
        EXPECT_TRUE(db->statements.value(0).startsWith("CREATE VIEW vwCustomers AS (")) << c.type;
        db->statements.clear();
        auto named = DB_View::create();
        named->setName(QStringLiteral("vwCustomers"));
        // The target class Nothing deletes the object: it sends the DROP for the view's name and
        // returns null. The view was only built in memory here, so the name alone is enough.
        EXPECT_EQ(db->toDBObject(named, QStringLiteral("Nothing"), QString()), nullptr);
        EXPECT_EQ(db->statements, QStringList{"DROP VIEW vwCustomers"});
    }
}

TEST_F(ToDBObjectTest, InnerJoins)
{
    auto a = table(QStringLiteral("A"), {QStringLiteral("x"), QStringLiteral("y")});
    auto b = table(QStringLiteral("B"), {QStringLiteral("x"), QStringLiteral("z")});
    // A bare A.x takes the part after the dot as its alias, while B.z keeps the alias it was
    // given. That alias is also the key under which the query's field is found further down.
    auto j = join({a, b}, {on(QStringLiteral("A.x"), QStringLiteral("B.x"))}, {QStringLiteral("A.x"), QStringLiteral("B.z AS Zed")});
    j->setWhereClause(QStringLiteral("A.y=1"));
    j->setGroupClause(QStringLiteral("A.x, B.z"));
    j->setOrderClause(QStringLiteral("A.x"));
    j->setHavingClause(QStringLiteral("Count(*)>1"));
    for (const char* type : kDialects) {
        useDialect(QString::fromLatin1(type));
        // Join conditions come first in WHERE, each in brackets, and the where clause follows
        // after AND just as it was written.
        EXPECT_EQ(querySql(j), "SELECT A.x AS x, B.z AS Zed FROM A, B WHERE (A.x=B.x) AND A.y=1 GROUP BY A.x, B.z ORDER BY A.x") << type;
    }
    auto q = std::dynamic_pointer_cast<DB_Query>(db->toDBObject(j, QStringLiteral("DB_Query"), QString()));
    EXPECT_EQ(q->uses()->Count(), 2);
    EXPECT_EQ(q->uses()->item("B"), b);
    EXPECT_EQ(std::dynamic_pointer_cast<OP_Variable>(q->Fields()->item("Zed"))->ComputeExpr(), "B.z");

    // With no conditions and no where clause the word WHERE must be left out altogether.
    auto bare = join({a}, {}, {});
    EXPECT_EQ(querySql(bare), "SELECT * FROM A");
}

TEST_F(ToDBObjectTest, LeftJoins)
{
    auto a = table(QStringLiteral("A"), {QStringLiteral("x"), QStringLiteral("y")});
    auto b = table(QStringLiteral("B"), {QStringLiteral("x"), QStringLiteral("z")});
    auto c = table(QStringLiteral("C"), {QStringLiteral("y"), QStringLiteral("w")});
    auto j = join({a, b, c}, {on(QStringLiteral("A.x"), QStringLiteral("B.x")), on(QStringLiteral("A.y"), QStringLiteral("C.y"))},
                  {QStringLiteral("A.x"), QStringLiteral("B.z"), QStringLiteral("C.w")}, true);
    j->setWhereClause(QStringLiteral("A.y>0"));
    // Each further item wraps the join built so far in another pair of brackets: (A LEFT JOIN B
    // ...) becomes the left side of the join with C. ORACLE instead lists the items with commas
    // and marks the optional side with (+).
    const QString nested = "SELECT A.x AS x, B.z AS z, C.w AS w FROM ((A LEFT JOIN B ON (A.x=B.x)) LEFT JOIN C ON (A.y=C.y)) WHERE A.y>0";
    const std::pair<const char*, QString> cases[] = {
        {"ACCESS", nested},
        {"SQLSRV", nested},
        {"ORACLE", "SELECT A.x AS x, B.z AS z, C.w AS w FROM A, B, C WHERE (A.x = B.x(+)) AND (A.y = C.y(+)) AND A.y>0"},
    };
    for (const auto& [type, expected] : cases) {
        // The same join object is converted once per dialect, so a conversion must not alter its
        // conditions or clauses.
        useDialect(QString::fromLatin1(type));
        EXPECT_EQ(querySql(j), expected) << type;
    }

    // Only equalities of columns join on ORACLE.
    useDialect(QStringLiteral("ORACLE"));
    // This condition is a plain variable and not an operator, which raises 9233. The >= condition
    // further down is an operator of the wrong kind and raises 9234.
    auto notOp = join({a, b}, {var(QStringLiteral("x"), QStringLiteral("B.x"))}, {QStringLiteral("A.x")}, true);
    const SqlRaised e1 = raised([&] { querySql(notOp); });
    EXPECT_EQ(e1.number, 9233);
    EXPECT_EQ(e1.source, "clsDatabase::toDbObject");
    EXPECT_EQ(e1.description, "Only operators are allowed in a left join");
    auto notEq = join({a, b}, {op(OP_GreaterEquals, {var("x", "A.x"), var("x", "B.x")})}, {QStringLiteral("A.x")}, true);
    const SqlRaised e2 = raised([&] { querySql(notEq); });
    EXPECT_EQ(e2.number, 9234);
    EXPECT_EQ(e2.description, "Only '=' operators are allowed in a left join");
}

TEST_F(ToDBObjectTest, LeftJoinConditionsAttachOnWholeNames)
{
    auto base = table(QStringLiteral("Base"), {QStringLiteral("p"), QStringLiteral("s")});
    auto plan = table(QStringLiteral("Com_Plan"), {QStringLiteral("p")});
    auto step = table(QStringLiteral("Com_Plan_Step"), {QStringLiteral("s")});
    // Com_Plan is the beginning of Com_Plan_Step, and the conditions are given in the opposite
    // order to the items. A plain text search for Com_Plan would also hit Com_Plan_Step.s and
    // attach Base.s=Com_Plan_Step.s to the first join, before that table has been joined.
    auto j = join({base, plan, step},
                  {on(QStringLiteral("Base.s"), QStringLiteral("Com_Plan_Step.s")), on(QStringLiteral("Base.p"), QStringLiteral("Com_Plan.p"))},
                  {QStringLiteral("Base.p AS p"), QStringLiteral("Com_Plan_Step.s AS s")}, true);
    useDialect(QStringLiteral("SQLSRV"));
    EXPECT_EQ(querySql(j), "SELECT Base.p AS p, Com_Plan_Step.s AS s FROM ((Base LEFT JOIN Com_Plan ON (Base.p=Com_Plan.p)) "
                           "LEFT JOIN Com_Plan_Step ON (Base.s=Com_Plan_Step.s))");
}

TEST_F(ToDBObjectTest, DisconnectedItemsAreJoinedToATemporaryView)
{
    auto a = table(QStringLiteral("A"), {QStringLiteral("x"), QStringLiteral("y")});
    auto b = table(QStringLiteral("B"), {QStringLiteral("x"), QStringLiteral("z")});
    auto c = table(QStringLiteral("C"), {QStringLiteral("w")});
    // A and B are linked by A.x=B.x, but no condition mentions C. The linked pair becomes the
    // temporary view, and C is listed beside it, separated by a comma.
    auto j = join({a, b, c}, {on(QStringLiteral("A.x"), QStringLiteral("B.x"))},
                  {QStringLiteral("A.x"), QStringLiteral("B.z"), QStringLiteral("C.w")}, true);
    // The where, group and order texts stay: the connected items' columns are read from the view,
    // which gains the column A.y it did not select.
    j->setWhereClause(QStringLiteral("A.y=1 AND C.w<>'A.x'"));
    j->setGroupClause(QStringLiteral("A.x, B.z, C.w"));
    // The bracketed spelling [B].z must be recognised as the same column and become
    // TEMP_V_00001.z. In the where clause, by contrast, the quoted 'A.x' is a text value and must
    // come through unchanged.
    j->setOrderClause(QStringLiteral("[B].z DESC"));
    for (const char* type : {"ACCESS", "SQLSRV"}) {
        useDialect(QString::fromLatin1(type));
        db->counter = 0;
        db->statements.clear();
        EXPECT_EQ(querySql(j), "SELECT C.w AS w, TEMP_V_00001.x AS x, TEMP_V_00001.z AS z FROM C, TEMP_V_00001 "
                               "WHERE TEMP_V_00001.y=1 AND C.w<>'A.x' GROUP BY TEMP_V_00001.x, TEMP_V_00001.z, C.w "
                               "ORDER BY TEMP_V_00001.z DESC")
            << type;
        EXPECT_TRUE(logLines().filter("Left join had disconnected tables in an MS-Access database").size() >= 1);
    }
    // The list is cleared at the start of each pass, so this is the SQLSRV statement. The added
    // A.y stands after the selected columns x and z, with its own alias.
    EXPECT_EQ(db->statements.value(0), "CREATE VIEW TEMP_V_00001 AS (SELECT A.x AS x, B.z AS z, A.y AS y FROM (A LEFT JOIN B ON (A.x=B.x)))");
}

TEST_F(ToDBObjectTest, AutoKeysInSelectLists)
{
    auto a = table(QStringLiteral("A"), {QStringLiteral("Id"), QStringLiteral("Town")});
    // Only Id is wrapped in a conversion, Town is not. The conversion is CLng on ACCESS and Cast
    // on SQLSRV, and ORACLE reads the column as it is.
    auto j = join({a}, {}, {QStringLiteral("A.Id"), QStringLiteral("A.Town")});
    const std::pair<const char*, QString> plain[] = {
        {"ACCESS", "SELECT CLng(A.Id) AS Id, A.Town AS Town FROM A"},
        {"SQLSRV", "SELECT Cast(A.Id AS Int) AS Id, A.Town AS Town FROM A"},
        {"ORACLE", "SELECT A.Id AS Id, A.Town AS Town FROM A"},
    };
    for (const auto& [type, expected] : plain) {
        useDialect(QString::fromLatin1(type));
        EXPECT_EQ(querySql(j), expected) << type;
    }
    // SQL Server rejects a selected column that is neither grouped nor aggregated. Id is not in
    // the group clause, so it is read through Max, which takes the place of the Cast.
    j->setGroupClause(QStringLiteral("A.Town"));
    useDialect(QStringLiteral("SQLSRV"));
    EXPECT_EQ(querySql(j), "SELECT Max(A.Id) AS Id, A.Town AS Town FROM A GROUP BY A.Town");
}

TEST_F(ToDBObjectTest, RecordSetsAndUids)
{
    auto t = customers();
    t->Uids()->Add(rt::Variant(OP_Expressions::create()));
    QString askedClass;
    // The hook stands in for opening a record set. It captures askedClass and t by reference, so
    // both must outlive the conversion below.
    db->recordSets = [&](const DB_ObjectPtr& dbo, const QString& cls) {
        askedClass = cls;
        EXPECT_EQ(dbo, t);
        // The new record set is bare, so the name and Uids checked below can only have been put on
        // it by toDBObject.
        return std::make_shared<SqlFakeRecordSet>();
    };
    // This name contains a space and is accepted, whereas a view's name must be plain because it
    // goes into a statement.
    auto rs = db->toDBObject(t, QStringLiteral("QX_RSEdit"), QStringLiteral("Customers list"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(askedClass, "QX_RSEdit");
    EXPECT_EQ(rs->Name(), "Customers list");
    EXPECT_EQ(rs->Uids(), t->Uids());
    // A record set asked for a query gives an empty one with its fields.
    auto q = std::dynamic_pointer_cast<DB_Query>(db->toDBObject(rs, QStringLiteral("DB_Query"), QString()));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->sql(), "");
}

TEST_F(ToDBObjectTest, FullJoinsAreHandedOn)
{
    auto full = DB_FullJoin::create();
    // One item and no conditions are enough here, since the dialect alone leads to the refusal.
    full->fromItems()->Add(customers(), QStringLiteral("Customers"));
    useDialect(QStringLiteral("ORACLE"));
    const SqlRaised e = raised([&] { querySql(full); });
    EXPECT_EQ(e.number, 9787);
    EXPECT_EQ(e.source, "clsDatabase::toDbObject");
    EXPECT_EQ(e.description, "DB_FullJoin is only supported for Acess and SQL Server databases");
}

}  // namespace
