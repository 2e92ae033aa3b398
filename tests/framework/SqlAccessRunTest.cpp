// The file dialect's texts run on a database file through the database layer: conditions select the
// right rows (lists, blanks, LIKE with the user's special characters, ranges, dates with seconds,
// currency), the guards give Null instead of errors, and converted objects (queries, joins, temporary
// views and tables, permanent ones in the file itself) answer the right rows and are dropped on release.
#include "support/DaoRows.h"
#include "framework/SqlFixture.h"

#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"

namespace {

// Renders conditions and converts database objects to SQL, then runs the result on real rows and
// compares them as text, so a wrong statement shows even when it looks plausible. Setup fills and
// closes a data file, then links its tables into the work database, where statements run unless a
// test opens the file itself. Temporary views and tables live as long as the shared pointers to
// their objects, so tests use inner scopes and reset() to make a drop happen at a known point.
// Each test starts with a new counter, which fixes names such as TEMP_V_00001.
class SqlAccessRunTest : public SqlFixture {
protected:
    void SetUp() override
    {
        SqlFixture::SetUp();
        dataPath = dir.filePath(QStringLiteral("data.db"));
        auto data = dao::DBEngine::instance().CreateDatabase(dataPath);
        // Made through table definitions, so that text columns compare without case as in the old engine.
        makeTable(data, "Sales", {{"Id", dao::dbLong}, {"Town", dao::dbText}, {"Name", dao::dbText}, {"Flag", dao::dbBoolean},
                                  {"Amount", dao::dbLong}, {"Price", dao::dbDouble}, {"Cost", dao::dbCurrency},
                                  {"Sold", dao::dbDate}, {"a", dao::dbDouble}, {"b", dao::dbDouble}});
        makeTable(data, "Towns", {{"Town", dao::dbText}, {"Region", dao::dbText}});
        makeTable(data, "Targets", {{"Goal", dao::dbLong}});
        const rt::Variant null = rt::Variant::null();
        // Each row carries an edge case: 2 has a zero divisor and a date with seconds, 3 a blank
        // town and a quote, 4 a lower-case york and a blank amount, 5 the characters that patterns
        // could mistake for wildcards.
        const QVector<dao::Params> sales = {
            {1, "York", "Jones", true, 10, 2.5, rt::Variant::currency(12.5), date(2024, 3, 5), 6.0, 2.0},
            {2, "Leeds", "50% off", false, 20, 0.1, rt::Variant::currency(12.3456), date(2024, 3, 5, 0, 0, 30), 5.0, 0.0},
            {3, null, "O'Neil", false, 15, 7.0, null, date(2024, 3, 5, 14, 7, 9), null, 4.0},
            {4, "york", "50 of", true, null, null, null, date(2024, 3, 6), 1.0, null},
            {5, "Hull", "a_b?c[d]#1", false, 30, null, null, null, null, null},
        };
        for (const dao::Params& row : sales)
            data->Execute(QStringLiteral("INSERT INTO Sales VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), row);
        data->Execute(QStringLiteral("INSERT INTO Towns VALUES ('York', 'North'), ('Leeds', 'North'), ('Hull', 'East')"));
        // Two rows, so that a join without a condition on this table doubles its result.
        data->Execute(QStringLiteral("INSERT INTO Targets VALUES (100), (200)"));
        data->Close();

        // The work database reads the file's tables through links, as the database class sets it up.
        db->connectText = QStringLiteral(";DATABASE=") + dataPath;
        for (const char* name : {"Sales", "Towns", "Targets"}) {
            auto link = db->work->CreateTableDef(QString::fromLatin1(name));
            link->setConnect(db->connectText);
            // Link and source carry the same name, so rendered SQL that says Sales finds the
            // file's table from the work database.
            link->setSourceTableName(QString::fromLatin1(name));
            db->work->TableDefs()->Append(link);
        }
    }

    static void makeTable(const dao::DatabasePtr& on, const char* name, std::initializer_list<std::pair<const char*, int>> columns)
    {
        // Fields are added to the definition before it is appended, since appending is what
        // creates the table. Text gets a size of 50; the other types pass 0.
        auto td = on->CreateTableDef(QString::fromLatin1(name));
        for (const auto& [column, type] : columns)
            td->Fields()->Append(td->CreateField(QString::fromLatin1(column), type, type == dao::dbText ? 50 : 0));
        on->TableDefs()->Append(td);
    }
    // A join of Sales alone, so that a table or view is made from a query.
    static std::shared_ptr<DB_JoinInner> salesJoin(const QStringList& fields) { return join({table(QStringLiteral("Sales"), {})}, {}, fields); }

    // The rows of a statement: cells joined by "|", rows by ";".
    QString rows(const QString& sql, const dao::DatabasePtr& on = nullptr)
    {
        // Statements go to the work database by default; a database passed in is used to look
        // inside the file itself, past the links.
        return DaoRows(on ? on : db->work, sql, {false, QStringLiteral(";"), true});
    }
    QString idsWhere(const OP_ExpressionPtr& condition)
    {
        return rows(QStringLiteral("SELECT Id FROM Sales WHERE ") + sqlOf(condition) + QStringLiteral(" ORDER BY Id"));
    }
    bool existsInWork(const QString& name)
    {
        return db->work->QueryDefs()->Exists(name) || db->work->TableDefs()->Exists(name);
    }

    QString dataPath;
};

TEST_F(SqlAccessRunTest, ConditionsSelectTheRightRows)
{
    const struct {
        const char* what;
        // A function rather than a finished expression, because it is called twice, once for the
        // query and once for the failure message, and each call builds a new tree.
        std::function<OP_ExpressionPtr()> make;
        // Blanks decide many of these: not in York gives 2;5, since rows 1 and 4 match York
        // without case and row 3 has no town to compare. A range of 10 to 15 includes both ends
        // and gives 1;3, while a range open at both ends lets the blank amount of row 4 through.
        const char* ids;
    } cases[] = {
        {"list", [] { return parse("Town=(York, Leeds)"); }, "1;2;4"},
        {"not in", [] { return op(OP_NotEquals, {var("Town"), cn("Town", "York")}); }, "2;5"},
        {"plain blank", [] { return item("Town", cn("Town", rt::Variant::null())); }, "3"},
        {"blank marker or value", [] { return item("Town", list({blankMarker("Town"), cn("Town", "Hull")})); }, "3;5"},
        {"non-blank", [] { return item("Amount", nonBlankMarker("Amount")); }, "1;2;3;5"},
        {"pattern", [] { return item("Name", cn("Name", "Jo*")); }, "1"},
        // The user's "%" and "_" match themselves, not any text or character.
        {"percent in a pattern", [] { return item("Name", cn("Name", "50%*")); }, "2"},
        {"special characters in a pattern", [] { return item("Name", cn("Name", "a_b?c[d]#*")); }, "5"},
        {"underscore matches itself", [] { return item("Name", cn("Name", "50_*")); }, ""},
        {"question mark matches itself", [] { return item("Name", cn("Name", "50?of*")); }, ""},
        {"hash matches itself", [] { return item("Name", cn("Name", "5#*")); }, ""},
        {"quote in a pattern", [] { return item("Name", cn("Name", "O'N*")); }, "3"},
        {"true", [] { return item("Flag", cn("Flag", true)); }, "1;4"},
        {"false", [] { return item("Flag", cn("Flag", false)); }, "2;3;5"},
        {"range", [] { return item("Amount", range("Amount", 10, 15)); }, "1;3"},
        {"range open above", [] { return item("Amount", range("Amount", 15, rt::Variant())); }, "2;3;5"},
        {"range open at both ends", [] { return item("Amount", range("Amount", rt::Variant(), rt::Variant())); }, "1;2;3;4;5"},
        {"values and ranges", [] { return item("Amount", list({cn("Amount", 30), range("Amount", rt::Variant(), 10)})); }, "1;5"},
        {"date", [] { return item("Sold", cn("Sold", date(2024, 3, 5))); }, "1"},
        {"date with seconds", [] { return item("Sold", cn("Sold", date(2024, 3, 5, 0, 0, 30))); }, "2"},
        {"date and time", [] { return item("Sold", cn("Sold", date(2024, 3, 5, 14, 7, 9))); }, "3"},
        {"dates in a range", [] { return item("Sold", range("Sold", date(2024, 3, 5), date(2024, 3, 5, 23, 59, 59))); }, "1;2;3"},
        {"currency with four decimals", [] { return item("Cost", cn("Cost", rt::Variant::currency(12.3456))); }, "2"},
        {"currency", [] { return item("Cost", cn("Cost", 12.5)); }, "1"},
        {"double", [] { return item("Price", cn("Price", 0.1)); }, "2"},
        {"both items", [] { return op(OP_And, {parse("Town=York"), parse("Flag=True")}); }, "1;4"},
        {"either item", [] { return op(OP_Or, {parse("Town=Hull"), item("Amount", range("Amount", 20, 20))}); }, "2;5"},
        {"comparison of an expression", [] { return op(OP_GreaterEquals, {parse("a-b"), cn("Price", 3.0)}); }, "1;2"},
    };
    // In the pattern cases only the final * stands for other text. If the underscore in 50_* were
    // a wildcard, rows 2 and 4 would both come back instead of none. For a-b >= 3 the differences
    // are 4, 5, -4, 1 and 0, which leaves rows 1 and 2.
    for (const auto& c : cases)
        EXPECT_EQ(idsWhere(c.make()), QString::fromLatin1(c.ids)) << c.what << ": " << sqlOf(c.make()).toStdString();
}

TEST_F(SqlAccessRunTest, GuardsGiveNullsInsteadOfErrors)
{
    // a-b counts a blank as 0; a/b is blank for a zero divisor; a/b is never an integer division.
    const QString sql = QStringLiteral("SELECT Id, ") + sqlOf(parse("a-b")) + QStringLiteral(", ") + sqlOf(parse("a/b"))
                        + QStringLiteral(", ") + sqlOf(parse("-a+Amount")) + QStringLiteral(" FROM Sales ORDER BY Id");
    // Row 3 shows the guards: a is blank and b is 4, so a-b is 0 - 4 = -4, a/b is Null and
    // -a+Amount is 15. In row 2 b is 0, so 5 - 0 is 5 but 5 / 0 is Null.
    EXPECT_EQ(rows(sql), "1|4|3|4;2|5|NULL|15;3|-4|NULL|15;4|1|NULL|-1;5|0|NULL|30");
    // A Divide with one operand divides what stands before it in the product: 7 / 2 is 3.5, where
    // integer division would give 3.
    EXPECT_EQ(rows(QStringLiteral("SELECT ") + sqlOf(op(OP_Multiply, {cn("Amount", 7), op(OP_Divide, {cn("Amount", 2)})}))),
              "3.5");
}

TEST_F(SqlAccessRunTest, QueriesAndJoinsAnswerTheirRows)
{
    auto sales = table(QStringLiteral("Sales"), {QStringLiteral("Id"), QStringLiteral("Town")});
    auto q = std::dynamic_pointer_cast<DB_Query>(db->toDBObject(sales, QStringLiteral("DB_Query"), QString()));
    EXPECT_EQ(rows(q->sql() + QStringLiteral(" WHERE Id<3")), "1|York;2|Leeds");

    auto towns = table(QStringLiteral("Towns"), {QStringLiteral("Town"), QStringLiteral("Region")});
    auto inner = join({sales, towns}, {on(QStringLiteral("Sales.Town"), QStringLiteral("Towns.Town"))},
                      {QStringLiteral("Sales.Id"), QStringLiteral("Towns.Region")});
    inner->setWhereClause(QStringLiteral("Towns.Region='North'"));
    inner->setOrderClause(QStringLiteral("Sales.Id"));
    // Row 4 joins because york equals York without case, row 5 falls out as East, and row 3 has no
    // town to match.
    EXPECT_EQ(rows(std::dynamic_pointer_cast<DB_Query>(db->toDBObject(inner, QStringLiteral("DB_Query"), QString()))->sql()),
              "1|North;2|North;4|North");

    // With the left join and no condition, rows 3 and 5 stay; row 3 has no partner, so its region
    // is Null.
    auto left = join({sales, towns}, {on(QStringLiteral("Sales.Town"), QStringLiteral("Towns.Town"))},
                     {QStringLiteral("Sales.Id"), QStringLiteral("Towns.Region")}, true);
    left->setOrderClause(QStringLiteral("Sales.Id"));
    EXPECT_EQ(rows(std::dynamic_pointer_cast<DB_Query>(db->toDBObject(left, QStringLiteral("DB_Query"), QString()))->sql()),
              "1|North;2|North;3|NULL;4|North;5|East");

    // Grouped, with the key read as a whole number.
    auto grouped = join({sales, towns}, {on(QStringLiteral("Sales.Town"), QStringLiteral("Towns.Town"))},
                        {QStringLiteral("Sales.Id AS Id"), QStringLiteral("Towns.Region")}, true);
    grouped->setGroupClause(QStringLiteral("Towns.Region"));
    grouped->setOrderClause(QStringLiteral("Towns.Region"));
    const QString groupedSql = std::dynamic_pointer_cast<DB_Query>(db->toDBObject(grouped, QStringLiteral("DB_Query"), QString()))->sql();
    // Id is not in the GROUP BY, so it is wrapped in Max to give one value per region.
    EXPECT_EQ(groupedSql, "SELECT Max(Sales.Id) AS Id, Towns.Region AS Region FROM (Sales LEFT JOIN Towns ON (Sales.Town=Towns.Town)) "
                          "GROUP BY Towns.Region ORDER BY Towns.Region");
    EXPECT_EQ(rows(groupedSql), "3|NULL;5|East;4|North");
}

TEST_F(SqlAccessRunTest, RebuiltLeftJoinKeepsItsClauses)
{
    auto sales = table(QStringLiteral("Sales"), {QStringLiteral("Id"), QStringLiteral("Town")});
    auto towns = table(QStringLiteral("Towns"), {QStringLiteral("Town"), QStringLiteral("Region")});
    auto targets = table(QStringLiteral("Targets"), {QStringLiteral("Goal")});
    // Sales and Towns are tied by a condition and Targets by none. The converter puts the tied
    // pair into a temporary view and combines that view with Targets.
    auto j = join({sales, towns, targets}, {on(QStringLiteral("Sales.Town"), QStringLiteral("Towns.Town"))},
                  {QStringLiteral("Towns.Region"), QStringLiteral("Targets.Goal"), QStringLiteral("Sum(Sales.Amount) AS Total")}, true);
    j->setWhereClause(QStringLiteral("Sales.Flag=0"));
    j->setGroupClause(QStringLiteral("Towns.Region, Targets.Goal"));
    j->setOrderClause(QStringLiteral("Towns.Region, Targets.Goal"));
    QString viewName;
    {
        auto q = std::dynamic_pointer_cast<DB_Query>(db->toDBObject(j, QStringLiteral("DB_Query"), QString()));
        ASSERT_TRUE(q);
        viewName = q->uses()->item(2)->Name();
        EXPECT_EQ(viewName, "TEMP_V_00001");
        EXPECT_TRUE(existsInWork(viewName));
        // References to Sales and Towns in the fields and clauses are rewritten to the view, which
        // stands in for both, while Targets keeps its name.
        EXPECT_EQ(q->sql(), "SELECT Targets.Goal AS Goal, TEMP_V_00001.Region AS Region, Sum(TEMP_V_00001.Amount) AS Total "
                            "FROM Targets, TEMP_V_00001 WHERE TEMP_V_00001.Flag=0 GROUP BY TEMP_V_00001.Region, Targets.Goal "
                            "ORDER BY TEMP_V_00001.Region, Targets.Goal");
        // Flag=0 leaves rows 2, 3 and 5, with amounts 20, 15 and 30 in North, no region and East.
        // Each appears once per goal, which makes six rows.
        EXPECT_EQ(rows(q->sql()), "100|NULL|15;200|NULL|15;100|East|30;200|East|30;100|North|20;200|North|20");
    }
    // The view went with the last query that used it.
    EXPECT_FALSE(existsInWork(viewName));
}

TEST_F(SqlAccessRunTest, TemporaryViewsAndTablesLiveAsLongAsTheirObjects)
{
    auto sales = salesJoin({QStringLiteral("Sales.Id"), QStringLiteral("Sales.Town"), QStringLiteral("Sales.Amount*2 AS Twice")});
    {
        auto t = db->toDBObject(sales, QStringLiteral("DB_Table"), QString());
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Name(), "TEMP_T_00001");
        // The table takes number 1 and its helper view number 2, because both kinds draw on one
        // counter. The first recorded statement is this SELECT INTO; the view's creation is looked
        // for in the log instead.
        EXPECT_EQ(db->statements.value(0), "SELECT TEMP_V_00002.Id, TEMP_V_00002.Town, TEMP_V_00002.Twice INTO TEMP_T_00001 FROM TEMP_V_00002");
        EXPECT_EQ(logLines().filter(QStringLiteral("CREATING TEMPORARY VIEW TEMP_V_00002 AS SELECT CLng(Sales.Id) AS Id, Sales.Town AS Town, "
                                                   "(Sales.Amount*2) AS Twice FROM Sales")).size(), 1);
        // The view of the conversion is gone, the table stays while its object lives.
        EXPECT_FALSE(existsInWork(QStringLiteral("TEMP_V_00002")));
        EXPECT_TRUE(existsInWork(QStringLiteral("TEMP_T_00001")));
        EXPECT_EQ(rows(QStringLiteral("SELECT Id, Town, Twice FROM TEMP_T_00001 WHERE Id<=2 ORDER BY Id")), "1|York|20;2|Leeds|40");

        // A view over the temporary table keeps it.
        auto v = db->toDBObject(t, QStringLiteral("DB_View"), QString());
        std::weak_ptr<DB_Object> weakTable = t;
        t.reset();
        EXPECT_FALSE(weakTable.expired());
        EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM ") + v->Name()), "5");
        // The view held the last reference, so releasing it frees the table object as well.
        v.reset();
        EXPECT_TRUE(weakTable.expired());
    }
    EXPECT_FALSE(existsInWork(QStringLiteral("TEMP_T_00001")));
    EXPECT_FALSE(existsInWork(QStringLiteral("TEMP_V_00003")));
    // Nothing temporary reached the shared file.
    auto data = dao::DBEngine::instance().OpenDatabase(dataPath);
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM sqlite_master WHERE name LIKE 'TEMP[_]%'"), data), "0");
    data->Close();
}

TEST_F(SqlAccessRunTest, PermanentViewsAndTablesGoToTheFile)
{
    auto sales = salesJoin({QStringLiteral("Sales.Id"), QStringLiteral("Sales.Town")});
    // A name as the third argument makes the object permanent; an empty one, as in the test above,
    // gives views and tables a temporary name.
    auto view = db->toDBObject(sales, QStringLiteral("DB_View"), QStringLiteral("qrySalesTowns"));
    auto saved = db->toDBObject(sales, QStringLiteral("DB_Table"), QStringLiteral("SalesCopy"));
    // The named view used no number, so the helper view of the table gets 1. IN sends the table to
    // the data file rather than the work database.
    EXPECT_EQ(db->statements.value(0), QStringLiteral("SELECT TEMP_V_00001.Id, TEMP_V_00001.Town INTO SalesCopy IN \"") + dataPath
                                           + QStringLiteral("\" FROM TEMP_V_00001"));
    // Unlike temporary objects, these must survive the release of their pointers, so the checks on
    // the file come after it.
    view.reset();
    saved.reset();
    {
        auto data = dao::DBEngine::instance().OpenDatabase(dataPath);
        EXPECT_TRUE(data->QueryDefs()->Exists(QStringLiteral("qrySalesTowns")));
        EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM qrySalesTowns"), data), "5");
        EXPECT_EQ(rows(QStringLiteral("SELECT Town FROM SalesCopy WHERE Id=2"), data), "Leeds");
        data->Close();
    }
    EXPECT_TRUE(existsInWork(QStringLiteral("qrySalesTowns")));

    // Dropping named objects removes them from the work database and the file.
    auto named = DB_View::create();
    // A new object with just a name is enough: dropping goes by name, not by the object that
    // created the view. The class name Nothing asks for the drop.
    named->setName(QStringLiteral("qrySalesTowns"));
    db->toDBObject(named, QStringLiteral("Nothing"), QString());
    auto namedTable = DB_Table::create();
    namedTable->setName(QStringLiteral("SalesCopy"));
    db->toDBObject(namedTable, QStringLiteral("Nothing"), QString());
    EXPECT_FALSE(existsInWork(QStringLiteral("qrySalesTowns")));
    auto data = dao::DBEngine::instance().OpenDatabase(dataPath);
    EXPECT_FALSE(data->QueryDefs()->Exists(QStringLiteral("qrySalesTowns")));
    EXPECT_FALSE(data->TableDefs()->Exists(QStringLiteral("SalesCopy")));
    data->Close();
}

}  // namespace
