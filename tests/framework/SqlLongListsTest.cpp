// Conditions on long lists of values (the keys of a thousand marked rows and more): the values go into
// a work table and the condition reads "IN (SELECT ...)" whatever their number, so a database file
// takes it and selects exactly the rows listed; servers get the same construct in their own words.
// Short lists keep one term per value; without a work table a long list is written as lists of at
// most a thousand values.
#include "support/DaoRows.h"
#include "framework/SqlFixture.h"

#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"

namespace {

constexpr int kRows = 3000;

class SqlLongListsTest : public SqlFixture {
protected:
    void SetUp() override
    {
        SqlFixture::SetUp();
        db->connect = QStringLiteral("FILE");
        // A table of the work database with kRows rows: Amount i, Town "Town i" (every seventh with a
        // quote, written in lower case), Sold i days after 1 March 2024.
        auto td = db->work->CreateTableDef(QStringLiteral("Big"));
        td->Fields()->Append(td->CreateField(QStringLiteral("Amount"), dao::dbLong));
        td->Fields()->Append(td->CreateField(QStringLiteral("Town"), dao::dbText, 50));
        td->Fields()->Append(td->CreateField(QStringLiteral("Sold"), dao::dbDate));
        db->work->TableDefs()->Append(td);
        db->work->BeginTrans();
        for (int i = 1; i <= kRows; ++i)
            db->work->Execute(QStringLiteral("INSERT INTO Big (Amount, Town, Sold) VALUES (?, ?, ?)"),
                              {i, townOf(i).toLower(), dayOf(i)});
        db->work->CommitTrans();
    }

    static rt::Variant dayOf(int i) { return rt::Variant::date(date(2024, 3, 1).toDate().serial + i); }
    static QString townOf(int i) { return (i % 7 == 0 ? QStringLiteral("O'Town ") : QStringLiteral("Town ")) + QString::number(i); }
    void useKeyTables() { db->keys = std::make_unique<DB_KeyTables>(*db); }

    // The list of the values of rows from..to of the column, as the list view gives a marking.
    static OP_ExpressionPtr marking(const char* column, int from, int to)
    {
        auto values = OP_Expressions::create();
        for (int i = from; i <= to; ++i) {
            rt::Variant v = i;
            if (QLatin1String(column) == QLatin1String("Town"))
                v = townOf(i);
            else if (QLatin1String(column) == QLatin1String("Sold"))
                v = dayOf(i);
            values->AddFast(cn(column, v));
        }
        return item(QString::fromLatin1(column), OP_List::create(values));
    }
    // The Amounts of the rows the condition selects, as "first..last (count)".
    QString selected(const OP_ExpressionPtr& condition)
    {
        const auto rs = db->work->OpenRecordset(QStringLiteral("SELECT MIN(Amount), MAX(Amount), COUNT(*) FROM Big WHERE ") +
                                                    sqlOf(condition),
                                                dao::dbOpenSnapshot);
        const QString out = QStringLiteral("%1..%2 (%3)").arg(rs->value(0).toInvariantString(), rs->value(1).toInvariantString(),
                                                               rs->value(2).toInvariantString());
        rs->Close();
        return out;
    }
    int keyTablesInWork()
    {
        int n = 0;
        for (const auto& t : *db->work->TableDefs())
            if (t->Name().startsWith(QStringLiteral("TEMP_T_")))
                ++n;
        return n;
    }
};

// Lists of every size around the databases' limit of a thousand terms, of whole numbers, texts (with
// quotes, matched without case) and dates: each selects exactly its rows, with or without work tables,
// and from a hundred values on its condition no longer grows with the list.
TEST_F(SqlLongListsTest, EveryLengthSelectsExactlyItsRows)
{
    for (bool tables : {true, false}) {
        if (tables)
            useKeyTables();
        else
            db->keys.reset();
        for (const char* column : {"Amount", "Town", "Sold"})
            for (int n : {99, 100, 999, 1000, 1500, kRows}) {
                SCOPED_TRACE(testing::Message() << column << " x " << n << (tables ? " with work tables" : " listed"));
                const OP_ExpressionPtr condition = marking(column, kRows - n + 1, kRows);
                EXPECT_EQ(selected(condition), QStringLiteral("%1..%2 (%3)").arg(kRows - n + 1).arg(kRows).arg(n));
                const QString sql = sqlOf(condition);
                if (n < DB_KeyTables::kLongList)
                    EXPECT_EQ(sql.count(QStringLiteral(" OR ")), n - 1);
                else if (tables)
                    EXPECT_LT(sql.size(), 80) << sql.left(200).toStdString();
                else
                    EXPECT_EQ(sql.count(QStringLiteral(" IN (")), (n + 999) / 1000);
            }
    }
}

// A marking of a sorted list gives runs as ranges beside single values, blank rows as a blank marker:
// a long list of them all selects the union, however many ranges there are.
TEST_F(SqlLongListsTest, ValuesRangesAndBlanksTogether)
{
    useKeyTables();
    db->work->Execute(QStringLiteral("INSERT INTO Big (Amount, Town) VALUES (NULL, 'nowhere')"));
    auto values = OP_Expressions::create();
    for (int i = 1; i <= 2 * kRows / 3; i += 2)  // 1000 single values: 1, 3, 5 ... 1999
        values->AddFast(cn("Amount", i));
    for (int i = 2000; i < kRows; i += 3)  // 334 ranges of two rows: 2000-2001, 2003-2004 ...
        values->AddFast(range("Amount", i, i + 1));
    values->AddFast(blankMarker("Amount"));
    const OP_ExpressionPtr condition = item(QStringLiteral("Amount"), OP_List::create(values));
    const auto rs = db->work->OpenRecordset(QStringLiteral("SELECT COUNT(*), COUNT(Amount) FROM Big WHERE ") + sqlOf(condition),
                                            dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0).toLong(), 1000 + 2 * 334 + 1);
    EXPECT_EQ(rs->value(1).toLong(), 1000 + 2 * 334);
    rs->Close();
}

// On a server the table is made and filled in the server's own words, the values bound a few hundred
// to a statement, and the condition is the same sub-select.
TEST_F(SqlLongListsTest, ServersGetTheTableInTheirOwnWords)
{
    field("Town")->setWidth(50);
    const struct {
        const char* type;
        const char* number;
        const char* text;
        const char* rows;
    } dialects[] = {
        {"SQLSRV", "CREATE TABLE TEMP_T__00001 (KeyValue INT)", "CREATE TABLE TEMP_T__00002 (KeyValue VARCHAR(50))",
         "INSERT INTO TEMP_T__00001 (KeyValue) VALUES (?), (?), (?)"},
        {"ORACLE", "CREATE TABLE TEMP_T__00001 (KeyValue NUMBER(10))", "CREATE TABLE TEMP_T__00002 (KeyValue VARCHAR2(50))",
         "INSERT INTO TEMP_T__00001 (KeyValue) SELECT ? FROM DUAL UNION ALL SELECT ? FROM DUAL UNION ALL SELECT ? FROM DUAL"},
    };
    for (const auto& d : dialects) {
        SCOPED_TRACE(d.type);
        useDialect(QString::fromLatin1(d.type));
        db->suffix = QStringLiteral("_");
        db->counter = 0;
        useKeyTables();
        db->statements.clear();
        EXPECT_EQ(sqlOf(marking("Amount", 1, 1203)), QStringLiteral("Amount IN (SELECT KeyValue FROM TEMP_T__00001)"));
        EXPECT_EQ(sqlOf(marking("Town", 1, 150)), QStringLiteral("Town IN (SELECT KeyValue FROM TEMP_T__00002)"));
        QStringList heads;
        for (const QString& s : db->statements)
            heads << s.left(60);
        ASSERT_EQ(db->statements.size(), 1 + 3 + 1 + 1) << heads.join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(db->statements[0], QString::fromLatin1(d.number));
        // 500, 500 and 203 rows, the values bound in the list's order.
        const QStringList first = db->statements[1].split(QLatin1Char('\t'));
        const QStringList last = db->statements[3].split(QLatin1Char('\t'));
        EXPECT_EQ(first.size(), 1 + 500);
        EXPECT_EQ(first.value(1), QStringLiteral("1"));
        EXPECT_EQ(last.size(), 1 + 203);
        EXPECT_EQ(last.value(203), QStringLiteral("1203"));
        EXPECT_TRUE(last.first().startsWith(QString::fromLatin1(d.rows))) << last.first().left(200).toStdString();
        EXPECT_EQ(db->statements[4], QString::fromLatin1(d.text));
        EXPECT_EQ(db->statements[5].split(QLatin1Char('\t')).value(7), townOf(7)) << "a quote goes in bound, as it is";
    }
    // A database with national characters keeps them in the texts of its table.
    useDialect(QStringLiteral("SQLSRV"), true);
    db->statements.clear();
    sqlOf(marking("Town", 1, 120));
    EXPECT_EQ(db->statements.value(0), QStringLiteral("CREATE TABLE TEMP_T__00003 (KeyValue NVARCHAR(50))"));
}

// The same list again finds its table; a table gone behind the program's back (a transaction rolled
// back took it) is made again. A table lives while a query naming it lives, however many other lists
// came after it, and goes with the last of them.
TEST_F(SqlLongListsTest, ATableLivesAsLongAsWhatNamesIt)
{
    useKeyTables();
    const OP_ExpressionPtr condition = marking("Amount", 1, 1500);
    const QString first = sqlOf(condition);
    EXPECT_EQ(sqlOf(marking("Amount", 1, 1500)), first) << "the same values, the same table";
    EXPECT_EQ(keyTablesInWork(), 1);

    db->work->Execute(QStringLiteral("DROP TABLE TEMP_T_00001"));
    const QString again = sqlOf(condition);
    EXPECT_NE(again, first);
    EXPECT_EQ(selected(condition), QStringLiteral("1..1500 (1500)"));

    // A query over a join whose condition is the list.
    auto join = SqlFixture::join({table(QStringLiteral("Big"), {})}, {}, {QStringLiteral("Big.Amount")});
    join->setWhereClause(again);
    auto query = std::dynamic_pointer_cast<DB_Query>(db->converter->toDBObject(join, QStringLiteral("DB_Query"), QString()));
    ASSERT_TRUE(query);
    for (int other = 1; other <= DB_KeyTables::kKeptTables + 2; ++other)
        sqlOf(marking("Amount", other, other + 200));
    const auto rs = db->work->OpenRecordset(query->sql(), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->RecordCount(), 1500) << "the query's table is still there";
    rs->Close();
    const int withQuery = keyTablesInWork();
    query.reset();
    EXPECT_EQ(keyTablesInWork(), withQuery - 1) << "the query's table went with it";
    EXPECT_EQ(withQuery - 1, DB_KeyTables::kKeptTables) << "the last few made are kept";
}

}  // namespace
