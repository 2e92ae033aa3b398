// Full joins to SQL: the FULL JOIN statement of SQL Server and the chain of left-join unions of a
// database file (golden statements), the refusal on Oracle, and the rows the chain answers when it runs
// on a database file through the database layer: every row of every object once, matched rows together,
// genuinely equal rows all kept, temporary steps dropped when the query goes.
#include "support/DaoRows.h"
#include "framework/SqlFixture.h"

#include "datalib/engine/DB_FullJoin.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"

#include <algorithm>

namespace {

// Builds a full join from short string lists, has db->toDBObject turn it into a DB_Query, and
// compares the SQL text and fields of that query with golden values. The dialect chosen beforehand
// decides the form: onServer switches to a server type, while the file cases keep the fixture's
// own dialect and also run the SQL on real tables. Dialect, suffix and counter live in the shared
// db object and feed the generated names, so a test must set them before it converts anything.
class FullJoinTest : public SqlFixture {
protected:
    // A full join of the objects; columns[i] names item i's join column at each position ("" for none);
    // fields are "ComputeExpr AS DBName" or "Item.Column".
    static std::shared_ptr<DB_FullJoin> fullJoin(const QList<DB_ObjectPtr>& items, const QList<QStringList>& columns,
                                                 const QStringList& fields)
    {
        auto full = DB_FullJoin::create();
        for (int i = 0; i < items.size(); ++i) {
            // The object's name is its key here, and field expressions such as "T1.Id" refer to
            // the object by that same name.
            full->fromItems()->Add(items[i], items[i]->Name());
            auto list = OP_Expressions::create();
            for (const QString& c : columns.value(i))
                list->AddFast(c.isEmpty() ? nullptr : items[i]->Fields()->item(c));
            // Each object gets a list, even an empty one, because fromItems and joinItems are
            // matched by position. columns.value(i) yields an empty list when the caller gives
            // fewer entries than objects.
            full->joinItems()->Add(rt::Variant(list));
        }
        for (const QString& f : fields) {
            // "100 AS Goal" splits into the expression "100" and the name "Goal"; "Sales.Town" has
            // no alias, so the whole text is the expression and the part after the first dot,
            // "Town", becomes the name.
            const QString compute = f.section(QStringLiteral(" AS "), 0, 0);
            const QString dbName = f.contains(QStringLiteral(" AS ")) ? f.section(QStringLiteral(" AS "), 1) : compute.section(QLatin1Char('.'), 1);
            full->Fields()->Add(var(dbName, compute, dbName), dbName);
        }
        return full;
    }
    std::shared_ptr<DB_Query> query(const DB_ObjectPtr& req)
    {
        // The cast yields null when the result is not a DB_Query, which is why most tests assert
        // the pointer before they read its SQL.
        return std::dynamic_pointer_cast<DB_Query>(db->toDBObject(req, QStringLiteral("DB_Query"), QString()));
    }
    void onServer(const char* type)
    {
        useDialect(QString::fromLatin1(type));
        // A fixed suffix makes generated names predictable: the prefix TEMP_Q_, this suffix and
        // the five-digit counter 00004 give TEMP_Q__14300500004.
        db->suffix = QStringLiteral("_143005");
    }
    static QStringList fieldNames(const DB_ObjectPtr& o)
    {
        QStringList out;
        // The collection counts from 1, so the loop runs up to and including Count().
        for (int i = 1; i <= o->Fields()->Count(); ++i)
            out << o->Fields()->KeyAt(i);
        return out;
    }
};

TEST_F(FullJoinTest, SqlServerMergesTheJoinColumnsOfEveryObject)
{
    onServer("SQLSRV");
    auto t1 = table(QStringLiteral("T1"), {QStringLiteral("Id"), QStringLiteral("a")});
    auto t2 = table(QStringLiteral("T2"), {QStringLiteral("Id"), QStringLiteral("b")});
    auto t3 = table(QStringLiteral("T3"), {QStringLiteral("Id"), QStringLiteral("c")});
    auto full = fullJoin({t1, t2, t3}, {{"Id"}, {"Id"}, {"Id"}}, {"T1.Id", "T1.a", "T2.b", "T3.c"});
    auto key = OP_Expressions::create();
    key->Add(full->Fields()->item(1), QStringLiteral("Id"));
    full->Uids()->Add(rt::Variant(key));

    auto q = query(full);
    ASSERT_TRUE(q);
    // The third join must compare with the merged key. An Id found in T2 and T3 but not in T1 has
    // a null T1.Id, so joining T3 on T1.Id alone would give two half-filled rows instead of one.
    // The second join has only T1 before it and needs no COALESCE.
    EXPECT_EQ(q->sql(), "SELECT COALESCE (T1.Id, T2.Id, T3.Id, NULL) AS Id, T1.a AS a, T2.b AS b, T3.c AS c "
                        "FROM T1 FULL JOIN T2 ON T2.Id=T1.Id FULL JOIN T3 ON T3.Id=COALESCE (T1.Id, T2.Id, NULL)");
    EXPECT_EQ(fieldNames(q), QStringList({"Id", "a", "b", "c"}));
    // The merged column's expression stands only in the SQL text; the query's own field has none,
    // although the full join was given "T1.Id".
    EXPECT_EQ(std::dynamic_pointer_cast<OP_Variable>(q->Fields()->item(1))->ComputeExpr(), "");
    EXPECT_EQ(q->Uids(), full->Uids());
    EXPECT_EQ(q->uses()->Count(), 3);
    // The server form is one single statement, so nothing has to be executed while the query is
    // built. The file dialect records its SELECT INTO steps in this list.
    EXPECT_TRUE(db->statements.isEmpty());
}

TEST_F(FullJoinTest, SqlServerJoinsAnObjectWithoutColumnsOnTrueAndNamesDerivedTables)
{
    onServer("SQLSRV");
    auto t1 = table(QStringLiteral("T1"), {QStringLiteral("Id"), QStringLiteral("a")});
    auto t2 = table(QStringLiteral("T2"), {QStringLiteral("b")});
    // With no column for T2 there is nothing to compare, so the condition is a constant truth and
    // every T1 row pairs with every T2 row. T1.Id also stays without COALESCE, as no other object
    // supplies that key.
    EXPECT_EQ(query(fullJoin({t1, t2}, {{"Id"}, {}}, {"T1.Id", "T2.b"}))->sql(),
              "SELECT T1.Id AS Id, T2.b AS b FROM T1 FULL JOIN T2 ON 1=1 ");

    // A join is written as a derived table named after the counter; its columns are known by that
    // name outside it.
    auto sales = table(QStringLiteral("Sales"), {QStringLiteral("Town"), QStringLiteral("Amount")});
    auto inner = join({sales}, {}, {"Sales.Town AS Town", "SUM(Sales.Amount) AS Amount"});
    inner->setGroupClause(QStringLiteral("Sales.Town"));
    // Must be set before the conversion: the derived table takes the current value, 4, as its
    // number.
    db->counter = 4;
    auto towns = table(QStringLiteral("Towns"), {QStringLiteral("Town"), QStringLiteral("Region")});
    auto full = DB_FullJoin::create();
    full->fromItems()->Add(inner, QString());
    full->fromItems()->Add(towns, QStringLiteral("Towns"));
    auto first = OP_Expressions::create();
    // The join column is the inner join's own field object, not a text, so the conversion can
    // write it under the derived table's name, which is not given out until then.
    first->AddFast(inner->Fields()->item("Town"));
    auto second = OP_Expressions::create();
    second->AddFast(towns->Fields()->item("Town"));
    full->joinItems()->Add(rt::Variant(first));
    full->joinItems()->Add(rt::Variant(second));
    // These expressions spell out the generated name in advance, so they hold only with the suffix
    // _143005 and the counter at 4; changing either means changing the texts here and in the
    // expected SQL.
    full->Fields()->Add(var(QStringLiteral("Town"), QStringLiteral("TEMP_Q__14300500004.Town"), QStringLiteral("Town")), QStringLiteral("Town"));
    full->Fields()->Add(var(QStringLiteral("Amount"), QStringLiteral("TEMP_Q__14300500004.Amount"), QStringLiteral("Amount")),
                        QStringLiteral("Amount"));
    full->Fields()->Add(var(QStringLiteral("Region"), QStringLiteral("Towns.Region"), QStringLiteral("Region")), QStringLiteral("Region"));
    EXPECT_EQ(query(full)->sql(),
              "SELECT COALESCE (TEMP_Q__14300500004.Town, Towns.Town, NULL) AS Town, TEMP_Q__14300500004.Amount AS Amount, "
              "Towns.Region AS Region FROM  ( SELECT Sales.Town AS Town, SUM(Sales.Amount) AS Amount "
              "FROM Sales GROUP BY Sales.Town ) TEMP_Q__14300500004 FULL JOIN Towns ON "
              "Towns.Town=TEMP_Q__14300500004.Town");
    // Only the inner join used up a number, taking the counter from 4 to 5. Towns is a plain table
    // and keeps its own name.
    EXPECT_EQ(db->counter, 5);
}

TEST_F(FullJoinTest, OracleRefusesBeforeBuildingAnything)
{
    onServer("ORACLE");
    auto t1 = table(QStringLiteral("T1"), {QStringLiteral("Id")});
    // A join among the objects would need a generated name, so an unchanged counter at the end
    // shows that the refusal came before any object was converted.
    auto inner = join({t1}, {}, {"T1.Id"});
    auto full = fullJoin({inner, t1}, {{"Id"}, {"Id"}}, {"T1.Id"});
    const SqlRaised e = raised([&] { query(full); });
    EXPECT_EQ(e.number, 9787);
    EXPECT_EQ(e.source, "clsDatabase::toDbObject");
    EXPECT_EQ(e.description, "DB_FullJoin is only supported for Acess and SQL Server databases");
    EXPECT_TRUE(db->statements.isEmpty());
    EXPECT_EQ(db->counter, 0);
}

// The tables of the file dialect's cases: totals per town, as query rules deliver them.
class FullJoinFileTest : public FullJoinTest {
protected:
    void SetUp() override
    {
        FullJoinTest::SetUp();
        makeTable("Sales", {{"Town", dao::dbText}, {"Amount", dao::dbLong}});
        makeTable("Calls", {{"Town", dao::dbText}, {"Calls", dao::dbLong}});
        makeTable("Goals", {{"Town", dao::dbText}, {"Goal", dao::dbLong}});
        // York's two sales rows are genuinely equal; "york" matches "York" as text does in the old engine;
        // blank towns never match.
        db->work->Execute(QStringLiteral("INSERT INTO Sales VALUES ('York', 10), ('York', 10), ('Leeds', 20), (NULL, 3)"));
        // Together with the goals below this covers the kinds of match: York is in Sales and
        // Calls, Leeds in Sales and Goals, Hull in Calls and Goals, and Bath in Goals alone.
        db->work->Execute(QStringLiteral("INSERT INTO Calls VALUES ('york', 2), ('Hull', 4), (NULL, 9)"));
        db->work->Execute(QStringLiteral("INSERT INTO Goals VALUES ('Leeds', 100), ('Hull', 50), ('Bath', 7)"));
    }
    void makeTable(const char* name, std::initializer_list<std::pair<const char*, int>> columns)
    {
        // The fields are appended before the definition joins TableDefs, since DAO does not accept
        // a table without fields. Text columns get a size of 50; the others pass 0.
        auto td = db->work->CreateTableDef(QString::fromLatin1(name));
        for (const auto& [column, type] : columns)
            td->Fields()->Append(td->CreateField(QString::fromLatin1(column), type, type == dao::dbText ? 50 : 0));
        db->work->TableDefs()->Append(td);
        // The dictionary knows the columns.
        for (const auto& [column, type] : columns)
            if (!QX_LibGlobals::QX_Fields()->item(QString::fromLatin1(column))) {
                // The dictionary is global and keyed by name, so a column shared by several
                // tables, such as Town, is entered once, with the type of the table that came
                // first.
                auto f = QX_Field::create();
                f->setName(QString::fromLatin1(column));
                f->setDataType(std::int16_t(type));
                QX_LibGlobals::QX_Fields()->Add(f, f->Name());
            }
    }
    std::shared_ptr<DB_Table> tableOf(const char* name, const char* value)
    {
        return table(QString::fromLatin1(name), {QStringLiteral("Town"), QString::fromLatin1(value)});
    }
    // The rows of a query, sorted, cells joined by "|", rows by ";".
    QString sortedRows(const QString& sql)
    {
        // Sorting is needed because a UNION ALL promises no row order.
        return DaoRows(db->work, sql, {true, QStringLiteral(";"), true});
    }
    // Looks among both queries and tables, because a temporary step can be either: TEMP_V_ names a
    // stored view, TEMP_T_ a table.
    bool existsInWork(const QString& name) { return db->work->QueryDefs()->Exists(name) || db->work->TableDefs()->Exists(name); }

};

TEST_F(FullJoinFileTest, TwoObjectsAreAUnionOfTwoLeftJoins)
{
    auto sales = tableOf("Sales", "Amount");
    auto calls = tableOf("Calls", "Calls");
    // Goal is a column of none of the objects: it is selected as the producer wrote it.
    auto full = fullJoin({sales, calls}, {{"Town"}, {"Town"}}, {"Sales.Town", "Sales.Amount", "Calls.Calls", "100 AS Goal"});
    auto q = query(full);
    ASSERT_TRUE(q);
    // The first half gives every Sales row, matched or not. The second adds only the calls without
    // a sale, recognised by the null Sales.Town, and takes the town from Calls because Sales has
    // none to offer there.
    EXPECT_EQ(q->sql(), "SELECT Sales.Town AS Town, Sales.Amount AS Amount, Calls.Calls AS Calls, 100 AS Goal "
                        "FROM Sales LEFT JOIN Calls ON Sales.Town=Calls.Town\r\n"
                        " UNION ALL \r\n"
                        "SELECT Calls.Town AS Town, Sales.Amount AS Amount, Calls.Calls AS Calls, 100 AS Goal "
                        "FROM Calls LEFT JOIN Sales ON Sales.Town=Calls.Town WHERE Sales.Town IS NULL\r\n");
    EXPECT_EQ(fieldNames(q), QStringList({"Town", "Amount", "Calls", "Goal"}));
    EXPECT_TRUE(db->statements.isEmpty());

    // Every row of either table once; York's equal rows both stay, so the total of Amount is kept.
    EXPECT_EQ(sortedRows(q->sql()), "Hull|NULL|4|100;Leeds|20|NULL|100;NULL|3|NULL|100;NULL|NULL|9|100;York|10|2|100;York|10|2|100");
    // 43 is 10 + 10 + 20 + 3. The six rows are the four sales plus the calls of Hull and of the
    // blank town. A plain UNION would merge York's two equal rows and answer 33 and 5.
    EXPECT_EQ(sortedRows(QStringLiteral("SELECT SUM(Amount), COUNT(*) FROM (") + q->sql() + QStringLiteral(") x")), "43|6");
}

TEST_F(FullJoinFileTest, EachStepIsMaterialisedBeforeTheNextObjectJoins)
{
    auto sales = tableOf("Sales", "Amount");
    auto calls = tableOf("Calls", "Calls");
    auto goals = tableOf("Goals", "Goal");
    auto full = fullJoin({sales, calls, goals}, {{"Town"}, {"Town"}, {"Town"}}, {"Sales.Town", "Sales.Amount", "Calls.Calls", "Goals.Goal"});
    auto q = query(full);
    ASSERT_TRUE(q);
    // The first step became a temporary view and a table made from it; the second step reads the table.
    ASSERT_EQ(db->statements.size(), 1);
    // The columns lose their original table names here: from this step on, Town, Amount and Calls
    // are columns of the temporary table.
    EXPECT_EQ(db->statements[0], "SELECT TEMP_V_00002.Town, TEMP_V_00002.Amount, TEMP_V_00002.Calls INTO TEMP_T_00001 FROM TEMP_V_00002");
    // The view served only to fill the table and is already gone once the query is returned.
    EXPECT_FALSE(existsInWork(QStringLiteral("TEMP_V_00002")));
    // TEMP_T_00001.Town already holds the town from whichever object had it. That lets Hull, which
    // came from Calls alone, find its goal of 50.
    EXPECT_EQ(q->sql(), "SELECT TEMP_T_00001.Town AS Town, TEMP_T_00001.Amount AS Amount, TEMP_T_00001.Calls AS Calls, "
                        "Goals.Goal AS Goal FROM TEMP_T_00001 LEFT JOIN Goals ON TEMP_T_00001.Town=Goals.Town\r\n"
                        " UNION ALL \r\n"
                        "SELECT Goals.Town AS Town, TEMP_T_00001.Amount AS Amount, TEMP_T_00001.Calls AS Calls, Goals.Goal AS Goal "
                        "FROM Goals LEFT JOIN TEMP_T_00001 ON TEMP_T_00001.Town=Goals.Town WHERE TEMP_T_00001.Town IS NULL\r\n");
    // The first step left six rows; Leeds and Hull pick up their goals in place, and only Bath has
    // no partner, which makes seven.
    EXPECT_EQ(sortedRows(q->sql()), "Bath|NULL|NULL|7;Hull|NULL|4|50;Leeds|20|NULL|100;NULL|3|NULL|NULL;NULL|NULL|9|NULL;"
                                    "York|10|2|NULL;York|10|2|NULL");

    // The query holds its temporary table; with the query it goes.
    EXPECT_TRUE(existsInWork(QStringLiteral("TEMP_T_00001")));
    // The SQL text does not keep the table alive, so anything that runs q->sql() has to come
    // before this release.
    q.reset();
    EXPECT_FALSE(existsInWork(QStringLiteral("TEMP_T_00001")));
}

TEST_F(FullJoinFileTest, AJoinColumnFirstGivenByALaterObjectJoinsTheObjectsAfterIt)
{
    // A grand total has no town: it is crossed with the calls, whose town then joins the goals.
    makeTable("Totals", {{"Amount", dao::dbLong}});
    db->work->Execute(QStringLiteral("INSERT INTO Totals VALUES (43)"));
    auto totals = table(QStringLiteral("Totals"), {QStringLiteral("Amount")});
    auto calls = tableOf("Calls", "Calls");
    auto goals = tableOf("Goals", "Goal");
    // The empty name becomes a null entry in the join list of Totals: the position exists, but
    // this object has no column for it.
    auto full = fullJoin({totals, calls, goals}, {{""}, {"Town"}, {"Town"}}, {"Calls.Town", "Totals.Amount", "Calls.Calls", "Goals.Goal"});
    auto q = query(full);
    ASSERT_TRUE(q);
    ASSERT_EQ(db->statements.size(), 1);
    EXPECT_TRUE(db->statements[0].startsWith(QStringLiteral("SELECT TEMP_V_00002.Town")));
    EXPECT_TRUE(q->sql().contains(QStringLiteral(" ON TEMP_T_00001.Town=Goals.Town"))) << q->sql().toStdString();
    // The single total is crossed with three calls, giving three rows with 43. Hull then matches
    // its goal, while Leeds and Bath are added without a total, which makes five. The town reads
    // "york" because it comes from Calls.
    EXPECT_EQ(sortedRows(q->sql()), "Bath|NULL|NULL|7;Hull|43|4|50;Leeds|NULL|NULL|100;NULL|43|9|NULL;york|43|2|NULL");
}

TEST_F(FullJoinFileTest, ASingleObjectIsAQueryOfItsColumns)
{
    auto sales = tableOf("Sales", "Amount");
    auto q = query(fullJoin({sales}, {{"Town"}}, {"Sales.Town", "Sales.Amount", "1 AS One"}));
    ASSERT_TRUE(q);
    // With nothing to join there is neither a union nor a temporary step, and the row with the
    // blank town stays.
    EXPECT_EQ(q->sql(), "SELECT Sales.Town AS Town, Sales.Amount AS Amount, 1 AS One FROM Sales");
    EXPECT_EQ(sortedRows(q->sql()), "Leeds|20|1;NULL|3|1;York|10|1;York|10|1");

    // A full join without objects raises an error instead of giving an empty query.
    const SqlRaised e = raised([&] { query(DB_FullJoin::create()); });
    EXPECT_EQ(e.number, 5);
}

TEST_F(FullJoinFileTest, AJoinAsAnObjectIsMaterialisedFirst)
{
    auto sales = table(QStringLiteral("Sales"), {QStringLiteral("Town"), QStringLiteral("Amount")});
    auto totals = join({sales}, {}, {"Sales.Town AS Town", "SUM(Sales.Amount) AS Amount"});
    totals->setGroupClause(QStringLiteral("Sales.Town"));
    auto calls = tableOf("Calls", "Calls");
    auto full = DB_FullJoin::create();
    full->fromItems()->Add(totals, QString());
    full->fromItems()->Add(calls, QStringLiteral("Calls"));
    auto first = OP_Expressions::create();
    first->AddFast(totals->Fields()->item("Town"));
    auto second = OP_Expressions::create();
    second->AddFast(calls->Fields()->item("Town"));
    full->joinItems()->Add(rt::Variant(first));
    full->joinItems()->Add(rt::Variant(second));
    // The join's columns are given without an expression and are found by name alone, so the test
    // need not know the temporary table's name when it builds the full join.
    for (const char* f : {"Town", "Amount"})
        full->Fields()->Add(var(QString::fromLatin1(f), QString(), QString::fromLatin1(f)), QString::fromLatin1(f));
    full->Fields()->Add(var(QStringLiteral("Calls"), QStringLiteral("Calls.Calls"), QStringLiteral("Calls")), QStringLiteral("Calls"));
    auto q = query(full);
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->sql().startsWith(QStringLiteral("SELECT TEMP_T_00001.Town AS Town, TEMP_T_00001.Amount AS Amount, Calls.Calls AS Calls FROM TEMP_T_00001 LEFT JOIN Calls")))
        << q->sql().toStdString();
    // Grouping happens before the join: York's two sales become one row of 20, which then matches
    // the "york" call. In the plain-table cases the same town gives two rows of 10.
    EXPECT_EQ(sortedRows(q->sql()), "Hull|NULL|4;Leeds|20|NULL;NULL|3|NULL;NULL|NULL|9;York|20|2");
}

}  // namespace
