// Rows added through the record-set insert, or by one statement, keep the planner's statistics of a
// growing table up to date: a look-up by two indexed columns goes on using the selective index once the
// table has filled up, although the statistics stored with the file describe a small table in which both
// looked alike.
#include "DaoTestSupport.h"
#include "platform/dao/SqliteBackend.h"
#include <sqlite3.h>

using namespace dao;

namespace {

class DaoPlannerStatisticsTest : public daotest::DaoFixture {
protected:
    void SetUp() override
    {
        DaoFixture::SetUp();
        daotest::makeTable(db, QStringLiteral("Client"), {{"Id", dbLong, 0, dbAutoIncrField}, {"Name", dbText, 40}, {"PostCode", dbText, 12}});
        db->Execute(QStringLiteral("CREATE INDEX ByPostCode ON Client (PostCode)"));
        db->Execute(QStringLiteral("CREATE INDEX ByName ON Client (Name)"));
        // Ten clients, each with a name and a postcode of its own, their statistics gathered.
        for (int i = 0; i < 10; ++i)
            db->Execute(QStringLiteral("INSERT INTO Client (Name, PostCode) VALUES (?, ?)"),
                        {rt::Variant(QStringLiteral("First %1").arg(i)), rt::Variant(QStringLiteral("PC%1").arg(i))});
        db->Execute(QStringLiteral("ANALYZE"), dbSQLPassThrough);
    }
    SqliteBackend& backend() { return dynamic_cast<SqliteBackend&>(*db->backend()); }
    // Adds n clients with names of their own and one of five postcodes.
    void addClients(int from, int n)
    {
        db->BeginTrans();
        for (int i = from; i < from + n; ++i)
            backend().insertRow(QStringLiteral("main"), QStringLiteral("Client"), {QStringLiteral("Name"), QStringLiteral("PostCode")},
                                {rt::Variant(QStringLiteral("Client %1").arg(i)), rt::Variant(QStringLiteral("AB%1").arg(i % 5))});
        db->CommitTrans();
    }
    // The text of the given column of the first row of a statement SQLite runs as it stands (empty:
    // none), all rows' texts joined.
    QString sqlite(const char* sql, int column)
    {
        sqlite3_stmt* stmt = nullptr;
        QString text;
        if (sqlite3_prepare_v2(backend().handle(), sql, -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                text += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
        sqlite3_finalize(stmt);
        return text;
    }
    // The plan SQLite chooses for the look-up by name and postcode.
    QString plan() { return sqlite("EXPLAIN QUERY PLAN SELECT Id FROM Client WHERE PostCode = ? AND Name = ?", 3); }
    // How many rows the statistics describe; -1: none.
    long described()
    {
        const QString stat = sqlite("SELECT stat FROM sqlite_stat1 WHERE idx = 'ByPostCode'", 0);
        return stat.isEmpty() ? -1 : stat.section(QLatin1Char(' '), 0, 0).toLong();
    }
};

TEST_F(DaoPlannerStatisticsTest, AGrowingTableKeepsTheSelectiveIndex)
{
    ASSERT_EQ(described(), 10);
    addClients(0, 400);
    EXPECT_EQ(described(), 10) << "a small table keeps its statistics";
    addClients(400, 3000);
    EXPECT_GE(described(), 1000);
    EXPECT_TRUE(plan().contains(QLatin1String("ByName"))) << plan().toStdString();
}

TEST_F(DaoPlannerStatisticsTest, ATableWithoutStatisticsGetsThemOnceItHoldsEnoughRows)
{
    sqlite("DELETE FROM sqlite_stat1", 0);
    reopen();
    addClients(0, 500);
    EXPECT_EQ(described(), -1);
    addClients(500, 1500);
    EXPECT_GE(described(), 1000);
    EXPECT_TRUE(plan().contains(QLatin1String("ByName"))) << plan().toStdString();
}

TEST_F(DaoPlannerStatisticsTest, ASetBasedLoadRefreshesTheStatisticsOfTheTableItWrote)
{
    ASSERT_EQ(described(), 10);
    // The clients doubled by one statement at a time, as an append query loads them: 5,120 clients of
    // ten postcodes, their names all different.
    for (int i = 0; i < 9; ++i)
        db->Execute(QStringLiteral("INSERT INTO Client (Name, PostCode) SELECT Name & 'x', PostCode FROM Client"));
    // Gathered from a sample: about the 5,120 rows, more than before the last load.
    EXPECT_GT(described(), 2560);
    EXPECT_TRUE(plan().contains(QLatin1String("ByName"))) << plan().toStdString();
}

}  // namespace
