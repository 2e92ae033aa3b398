// Record sets of database files read their rows as they are needed: what that must not change
// (counts, positions, bookmarks, finds, a snapshot being a copy) and the read lock an unfinished
// statement holds on the file, which must not stay while another station waits to write.
#include "DaoTestSupport.h"
#include "platform/dao/RowCache.h"
#include "platform/dao/SqliteCursor.h"
#include <QCoreApplication>
#include <sqlite3.h>

using namespace dao;
using daotest::errorOf;

namespace {

constexpr int kRows = 1000;  // well beyond the rows a set reads when opened

class DaoLazyRecordsetTest : public daotest::DaoFixture {
protected:
    void SetUp() override
    {
        DaoFixture::SetUp();
        daotest::makeTable(db, QStringLiteral("Item"), {{"Id", dbLong}, {"Name", dbText, 50}, {"Qty", dbInteger}});
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const QByteArray fill = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                               "INSERT INTO Item (Id, Name, Qty) SELECT i, 'Item ' || i, i % 7 FROM n")
                                    .arg(kRows)
                                    .toUtf8();
        ASSERT_EQ(sqlite3_exec(other, fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void TearDown() override
    {
        SqliteCursor::setSettleDelay(1000);
        sqlite3_close(other);
        DaoFixture::TearDown();
    }
    // Another station writes the file at once, without waiting for a lock: its result code.
    int otherWrites()
    {
        sqlite3_busy_timeout(other, 0);
        return sqlite3_exec(other, "UPDATE Item SET Qty = Qty WHERE Id = 1", nullptr, nullptr, nullptr);
    }
    // Lets the event loop run a few passes (a timer due now fires in one of them); true once another
    // station can write.
    bool eventLoopLetsOthersWrite()
    {
        for (int pass = 0; pass < 20; ++pass) {
            QCoreApplication::processEvents();
            if (otherWrites() == SQLITE_OK)
                return true;
        }
        return false;
    }
    RecordsetPtr items(int type = dbOpenSnapshot)
    {
        return db->OpenRecordset(QStringLiteral("SELECT Id, Name, Qty FROM Item"), type);
    }

    sqlite3* other = nullptr;
};

TEST_F(DaoLazyRecordsetTest, OpeningLeavesTheRestUnreadAndTheLastRowEndsTheStatement)
{
    auto rs = items();
    EXPECT_EQ(rs->value(0).toLong(), 1);
    EXPECT_EQ(otherWrites(), SQLITE_BUSY);  // the statement is open: its rows are not all read
    for (int i = 1; i < kRows; ++i)
        rs->MoveNext();
    EXPECT_EQ(rs->value(0).toLong(), kRows);
    EXPECT_EQ(otherWrites(), SQLITE_BUSY);  // the statement has not yet told that it ends
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(otherWrites(), SQLITE_OK);

    // A small set is read whole when opened and holds nothing.
    auto few = db->OpenRecordset(QStringLiteral("SELECT Id FROM Item WHERE Id <= 5"), dbOpenSnapshot);
    EXPECT_EQ(otherWrites(), SQLITE_OK);
    EXPECT_EQ(few->RecordCount(), 5);
}

// Each member that needs rows beyond those read gives what a set read whole gave, and ends the
// statement when it had to read to the end.
TEST_F(DaoLazyRecordsetTest, MembersReadWhatTheyNeed)
{
    struct Case {
        const char* name;
        std::function<void(Recordset&)> act;
        long expectedId;  // of the current row after the member
        bool readsToTheEnd;
    };
    const Case cases[] = {
        {"RecordCount", [](Recordset& r) { EXPECT_EQ(r.RecordCount(), kRows); }, 1, true},
        {"MoveLast", [](Recordset& r) { r.MoveLast(); }, kRows, true},
        {"AbsolutePosition", [](Recordset& r) { r.setAbsolutePosition(700); }, 701, false},
        {"Move", [](Recordset& r) { r.Move(450); }, 451, false},
        {"Bookmark", [](Recordset& r) { r.setBookmark(rt::Variant(640)); }, 640, false},
        {"FindFirst", [](Recordset& r) { r.FindFirst(QStringLiteral("Name = 'Item 812'")); }, 812, true},
        {"FindNext", [](Recordset& r) { r.FindNext(QStringLiteral("Id > 990")); }, 991, true},
        {"FindLast", [](Recordset& r) { r.FindLast(QStringLiteral("Qty = 3")); }, 997, true},
        {"FindPrevious from the end",
         [](Recordset& r) {
             r.MoveLast();
             r.FindPrevious(QStringLiteral("Qty = 0"));
         },
         994, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rs = items();
        c.act(*rs);
        EXPECT_EQ(rs->value(0).toLong(), c.expectedId);
        EXPECT_EQ(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("Item %1").arg(c.expectedId));
        EXPECT_EQ(otherWrites() == SQLITE_OK, c.readsToTheEnd);
        EXPECT_EQ(rs->RecordCount(), kRows);
        EXPECT_EQ(rs->AbsolutePosition(), c.expectedId - 1);
    }

    auto rs = items();
    EXPECT_EQ(errorOf([&] { rs->setAbsolutePosition(kRows); }), errInvalidArgument);
    EXPECT_EQ(errorOf([&] { rs->setBookmark(rt::Variant(kRows + 1)); }), errInvalidArgument);
    EXPECT_EQ(rs->value(0).toLong(), 1);  // a refused move stays put
    rs->FindPrevious(QStringLiteral("Id = 1"));  // nothing before the first row: nothing read
    EXPECT_TRUE(rs->NoMatch());
    // A find over the rows read so far is made again once more rows came.
    rs->setAbsolutePosition(200);
    rs->FindPrevious(QStringLiteral("Qty = 6"));
    EXPECT_EQ(rs->value(0).toLong(), 195);
    rs->FindNext(QStringLiteral("Qty = 6"));
    EXPECT_EQ(rs->value(0).toLong(), 202);
    rs->FindLast(QStringLiteral("Qty = 6"));
    EXPECT_EQ(rs->value(0).toLong(), kRows);
}

// Rows the statement had not yet delivered are read before the set's own connection writes: the
// snapshot keeps the rows as they were when it was opened, and the write does not wait for the lock.
TEST_F(DaoLazyRecordsetTest, ASnapshotStaysACopyWhenItsConnectionWrites)
{
    auto rs = items();
    rs->setAbsolutePosition(10);
    db->Execute(QStringLiteral("UPDATE Item SET Name = 'Changed' WHERE Id > 500"));
    db->Execute(QStringLiteral("DELETE FROM Item WHERE Id > 900"));
    EXPECT_EQ(rs->value(0).toLong(), 11);
    EXPECT_EQ(rs->RecordCount(), kRows);
    rs->setAbsolutePosition(950);
    EXPECT_EQ(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("Item 951"));

    // A transaction begun and rolled back while a set is half read.
    auto again = items();
    auto ws = DBEngine::instance().DefaultWorkspace();
    ws->BeginTrans();
    db->Execute(QStringLiteral("DELETE FROM Item"));
    ws->Rollback();
    again->MoveLast();
    EXPECT_EQ(again->value(0).toLong(), 900);
    EXPECT_EQ(again->RecordCount(), 900);
    EXPECT_EQ(otherWrites(), SQLITE_OK);
}

// A second connection of this program to the same file writes at once: it does not wait for the
// lock of a half-read set of the first, which could not let go of it while the writer waits.
TEST_F(DaoLazyRecordsetTest, AnotherConnectionOfThisProgramWritesWithoutWaiting)
{
    auto rs = items();
    rs->setAbsolutePosition(300);
    auto second = DBEngine::instance().OpenDatabase(path);
    second->Execute(QStringLiteral("UPDATE Item SET Qty = 100 WHERE Id > 990"));
    EXPECT_EQ(second->RecordsAffected(), 10);
    second->Close();
    rs->MoveLast();
    EXPECT_EQ(rs->value(QStringLiteral("Qty")).toLong(), kRows % 7);  // the set was read before the write
    EXPECT_EQ(rs->RecordCount(), kRows);
}

TEST_F(DaoLazyRecordsetTest, ADynasetEditsAddsAndDeletesWithRowsUnread)
{
    auto rs = items(dbOpenDynaset);
    ASSERT_TRUE(rs->Updatable());
    rs->setAbsolutePosition(4);
    rs->Delete();
    rs->MoveNext();
    EXPECT_EQ(rs->value(0).toLong(), 6);
    const rt::Variant mark = rs->Bookmark();
    rs->Edit();
    rs->setValue(QStringLiteral("Name"), rt::Variant("Six"));
    rs->Update();
    rs->AddNew();
    rs->setValue(QStringLiteral("Id"), rt::Variant(kRows + 1));
    rs->Update();
    EXPECT_EQ(rs->RecordCount(), kRows);  // one deleted, one added
    rs->MoveLast();
    EXPECT_EQ(rs->value(0).toLong(), kRows + 1);
    rs->MovePrevious();
    EXPECT_EQ(rs->value(0).toLong(), kRows);
    rs->setBookmark(mark);
    EXPECT_EQ(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("Six"));
    EXPECT_EQ(otherWrites(), SQLITE_OK);
}

// A set left open with rows unread gives up its lock from the event loop: another station's write
// then goes through, and the set still gives every row.
TEST_F(DaoLazyRecordsetTest, AnIdleSetReadsItsRestFromTheEventLoop)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    SqliteCursor::setSettleDelay(0);
    auto rs = items();
    auto name = rs->Fields(QStringLiteral("Name"));
    rs->setAbsolutePosition(150);
    EXPECT_EQ(otherWrites(), SQLITE_BUSY);
    EXPECT_TRUE(eventLoopLetsOthersWrite());
    EXPECT_EQ(name->Value().toString(), QStringLiteral("Item 151"));  // the current row stays in place
    long sum = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        sum += rs->value(0).toLong();
    EXPECT_EQ(sum, long(kRows) * (kRows + 1) / 2);

    // Requery reads lazily again, and again lets go of the lock.
    rs->Requery();
    EXPECT_EQ(otherWrites(), SQLITE_BUSY);
    EXPECT_TRUE(eventLoopLetsOthersWrite());
    EXPECT_EQ(rs->RecordCount(), kRows);

    // A set closed before the loop ran leaves nothing behind.
    auto closed = items();
    closed->Close();
    EXPECT_EQ(otherWrites(), SQLITE_OK);
    QCoreApplication::processEvents();
}

// A statement that fails on a row the set had not yet read, while the set's rest is read before a
// write: the write goes on, and the set's next move that needs that row raises the failure (it does
// not end quietly as if the rows had ended there).
TEST_F(DaoLazyRecordsetTest, AFailureWhileReadingTheRestComesWithTheNextMove)
{
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Id, CLng(IIf(Id = 500, 'x', Id)) AS N FROM Item"), dbOpenSnapshot);
    EXPECT_EQ(rs->value(1).toLong(), 1);
    db->Execute(QStringLiteral("UPDATE Item SET Qty = 0 WHERE Id = 1"));
    EXPECT_EQ(otherWrites(), SQLITE_OK);
    rs->setAbsolutePosition(498);
    EXPECT_EQ(rs->value(1).toLong(), 499);
    EXPECT_NE(errorOf([&] { rs->MoveLast(); }), 0);
    EXPECT_EQ(rs->value(1).toLong(), 499);  // the set stays where it was
}

// A set outlives its database with every row, as a set read whole did.
TEST_F(DaoLazyRecordsetTest, ClosingTheDatabaseKeepsTheRowsOfItsSets)
{
    auto rs = items();
    db->Close();
    EXPECT_EQ(otherWrites(), SQLITE_OK);
    rs->MoveLast();
    EXPECT_EQ(rs->value(0).toLong(), kRows);
    EXPECT_EQ(rs->RecordCount(), kRows);
    db.reset();
}

// The cache finds each row by arithmetic over blocks that double: rows on both sides of each block
// boundary, of narrow and wide rows, keep their values, and removing rows keeps the others in order.
TEST(RowCacheTest, RowsAcrossGrowingBlocks)
{
    for (int columns : {1, 3, 10, 2000}) {
        SCOPED_TRACE(columns);
        RowCache cache(columns);
        const int n = columns == 2000 ? 300 : 70000;
        for (int r = 0; r < n; ++r) {
            Cell* c = cache.appendRow();
            RowCache::setInt(c[0], r);
            if (columns > 1) {
                const QByteArray t = QByteArray::number(r * 3);
                cache.setText(c[columns - 1], t.constData(), int(t.size()));
            }
        }
        ASSERT_EQ(cache.rows(), n);
        for (int r = 0; r < n; ++r) {
            ASSERT_EQ(cache.cell(r, 0).i, r);
            if (columns > 1) {
                const Cell& t = cache.cell(r, columns - 1);
                ASSERT_EQ(QByteArray(RowCache::bytes(t), int(t.len)), QByteArray::number(r * 3));
            }
        }
        cache.removeRow(1);
        cache.removeRow(n - 2);
        EXPECT_EQ(cache.rows(), n - 2);
        EXPECT_EQ(cache.cell(1, 0).i, 2);
        EXPECT_EQ(cache.cell(n - 3, 0).i, n - 2);
        Cell* added = cache.appendRow();
        RowCache::setInt(added[0], -1);
        EXPECT_EQ(cache.cell(n - 2, 0).i, -1);
    }
    // A value larger than a block gets one of its own.
    RowCache cache(1);
    const QByteArray big(5 << 20, 'x');
    cache.setBlob(cache.appendRow()[0], big.constData(), int(big.size()));
    EXPECT_EQ(QByteArray(RowCache::bytes(cache.cell(0, 0)), int(cache.cell(0, 0).len)), big);
    cache.clear();
    EXPECT_EQ(cache.rows(), 0);
}

}  // namespace
