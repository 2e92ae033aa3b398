// Stations sharing one database file: separate processes (this program started again as a station)
// writing at once, a transaction that reads and then writes while another holds the file, and the
// same row edited by two stations. The file must be whole afterwards (PRAGMA integrity_check).
#include "dao/DaoTestSupport.h"
#include "dao/StationProcess.h"
#include "platform/dao/SqliteBackend.h"
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace dao;
using daotest::errorOf;

namespace {

QString stationIntegrity(const QString& path)
{
    auto db = DBEngine::instance().OpenDatabase(path);
    auto rs = db->OpenRecordset(QStringLiteral("PRAGMA integrity_check"), dbOpenSnapshot);
    const QString answer = rs->value(0).toString();
    rs->Close();
    db->Close();
    return answer;
}

long stationScalar(const DatabasePtr& db, const QString& sql, const Params& params = {})
{
    auto rs = db->OpenRecordset(sql, params, dbOpenSnapshot);
    const rt::Variant v = rs->Eof() ? rt::Variant() : rs->value(0);
    return v.isNull() || v.isEmpty() ? 0 : v.toLong();
}

QString stationText(const DatabasePtr& db, const QString& sql, const Params& params = {})
{
    auto rs = db->OpenRecordset(sql, params, dbOpenSnapshot);
    return rs->Eof() ? QString() : rs->value(0).toString();
}

void stationSay(const char* key, const QString& value)
{
    std::printf("%s %s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

class TwoStationsTest : public daotest::DaoFixture {
protected:
    void SetUp() override
    {
        DaoFixture::SetUp();
        daotest::makeTable(db, QStringLiteral("Writes"), {{"Station", dbLong}, {"Seq", dbLong}, {"Note", dbText, 50}});
        daotest::makeTable(db, QStringLiteral("Counters"), {{"Station", dbLong}, {"N", dbLong}});
        daotest::makeTable(db, QStringLiteral("Items"),
                           {{"Id", dbLong, 0, dbAutoIncrField}, {"Name", dbText, 50}, {"City", dbText, 50}});
        db->Execute(QStringLiteral("INSERT INTO Items (Name, City) VALUES ('Anna', 'Leeds')"));
        ASSERT_TRUE(markers.isValid());
    }
    std::unique_ptr<QProcess> station(const char* test, QMap<QString, QString> values = {})
    {
        values.insert(QStringLiteral("DB"), path);
        values.insert(QStringLiteral("DIR"), markers.path());
        return stations::start(QString::fromLatin1(test), values);
    }

    QTemporaryDir markers;
};

}  // namespace

// ---- Stations (each runs only when this program was started as it) --------------------------------

// Writes for the given time, by turns: a transaction that reads its last number and then writes the
// next; statements on their own; a row added and a counter edited through dynasets. Reports how many
// rows it wrote.
TEST(TwoStationsStation, Writer)
{
    if (!stations::isStation("TwoStationsStation.Writer"))
        GTEST_SKIP() << "a station of the two-station tests";
    const QString dir = stations::arg("DIR");
    const int id = stations::arg("ID").toInt();
    const int ms = stations::arg("MS").toInt();
    auto db = DBEngine::instance().OpenDatabase(stations::arg("DB"));
    ASSERT_TRUE(stations::waitFor(dir, QStringLiteral("go")));
    QElapsedTimer t;
    t.start();
    long n = 0;
    try {
        while (t.elapsed() < ms) {
            if (n % 3 == 0) {
                db->BeginTrans();
                const long last = stationScalar(db, QStringLiteral("SELECT Max(Seq) FROM Writes WHERE Station = ?"), {rt::Variant(id)});
                ASSERT_EQ(last, n);
                db->Execute(QStringLiteral("INSERT INTO Writes (Station, Seq) VALUES (?, ?)"), {rt::Variant(id), rt::Variant(int(last + 1))});
                db->Execute(QStringLiteral("UPDATE Counters SET N = N + 1 WHERE Station = ?"), {rt::Variant(id)});
                db->CommitTrans();
            } else if (n % 3 == 1) {
                db->Execute(QStringLiteral("INSERT INTO Writes (Station, Seq) VALUES (?, ?)"), {rt::Variant(id), rt::Variant(int(n + 1))});
                db->Execute(QStringLiteral("UPDATE Counters SET N = N + 1 WHERE Station = ?"), {rt::Variant(id)});
            } else {
                auto add = db->OpenRecordset(QStringLiteral("SELECT * FROM Writes WHERE Station = -1"), dbOpenDynaset);
                add->AddNew();
                add->setValue(QStringLiteral("Station"), rt::Variant(id));
                add->setValue(QStringLiteral("Seq"), rt::Variant(int(n + 1)));
                add->Update();
                auto counter = db->OpenRecordset(QStringLiteral("SELECT * FROM Counters WHERE Station = ?"), {rt::Variant(id)},
                                                 dbOpenDynaset);
                counter->Edit();
                counter->setValue(QStringLiteral("N"), rt::Variant(int(counter->value(QStringLiteral("N")).toLong() + 1)));
                counter->Update();
            }
            ++n;
        }
    } catch (const rt::RuntimeError& e) {
        FAIL() << "after " << n << " rows: " << e.number() << " " << e.description().toStdString();
    }
    stationSay("written", QString::number(n));
    db->Close();
}

// Holds the file's write lock until the other station is about to begin, then a little longer.
TEST(TwoStationsStation, Holder)
{
    if (!stations::isStation("TwoStationsStation.Holder"))
        GTEST_SKIP() << "a station of the two-station tests";
    const QString dir = stations::arg("DIR");
    auto db = DBEngine::instance().OpenDatabase(stations::arg("DB"));
    db->BeginTrans();
    db->Execute(QStringLiteral("INSERT INTO Writes (Station, Seq, Note) VALUES (1, 1, 'holder')"));
    stations::mark(dir, QStringLiteral("locked"));
    ASSERT_TRUE(stations::waitFor(dir, QStringLiteral("beginning")));
    QThread::msleep(300);  // the reader is waiting for the lock by now (the test holds either way)
    db->CommitTrans();
    db->Close();
}

// Begins while the holder has the file, reads, then writes what it read.
TEST(TwoStationsStation, ReadThenWrite)
{
    if (!stations::isStation("TwoStationsStation.ReadThenWrite"))
        GTEST_SKIP() << "a station of the two-station tests";
    const QString dir = stations::arg("DIR");
    ASSERT_TRUE(stations::waitFor(dir, QStringLiteral("locked")));
    auto db = DBEngine::instance().OpenDatabase(stations::arg("DB"));
    stations::mark(dir, QStringLiteral("beginning"));
    try {
        db->BeginTrans();
        const long rows = stationScalar(db, QStringLiteral("SELECT Count(*) FROM Writes"));
        db->Execute(QStringLiteral("INSERT INTO Writes (Station, Seq, Note) VALUES (2, ?, 'reader')"), {rt::Variant(int(rows + 1))});
        db->CommitTrans();
        stationSay("read", QString::number(rows));
    } catch (const rt::RuntimeError& e) {
        FAIL() << e.number() << " " << e.description().toStdString();
    }
    db->Close();
}

// Edits Items row 1 in a dynaset; the first station to edit writes its name, the second tries after it.
TEST(TwoStationsStation, SameRowEditor)
{
    if (!stations::isStation("TwoStationsStation.SameRowEditor"))
        GTEST_SKIP() << "a station of the two-station tests";
    const QString dir = stations::arg("DIR");
    const QString me = stations::arg("NAME");
    const bool first = stations::arg("FIRST") == QLatin1String("1");
    auto db = DBEngine::instance().OpenDatabase(stations::arg("DB"));
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Items WHERE Id = 1"), dbOpenDynaset);
    rs->Edit();
    stations::mark(dir, QStringLiteral("read-") + me);
    ASSERT_TRUE(stations::waitFor(dir, QStringLiteral("read-") + stations::arg("OTHER")));
    if (!first) {
        ASSERT_TRUE(stations::waitFor(dir, QStringLiteral("written-") + stations::arg("OTHER")));
    }
    rs->setValue(QStringLiteral("Name"), rt::Variant(me));
    const int error = errorOf([&] { rs->Update(); });
    stationSay("error", QString::number(error));
    stationSay("shows", rs->value(QStringLiteral("Name")).toString());
    if (error == errDataChanged)
        stationSay("text", DBEngine::instance().Errors()->Item(0)->Description());
    stations::mark(dir, QStringLiteral("written-") + me);
    db->Close();
}

// ---- Tests ------------------------------------------------------------------------------------------

TEST_F(TwoStationsTest, ThreeWritersAtOnceWriteEveryRowWithoutError)
{
    db->Execute(QStringLiteral("INSERT INTO Counters (Station, N) VALUES (1, 0)"));
    db->Execute(QStringLiteral("INSERT INTO Counters (Station, N) VALUES (2, 0)"));
    db->Execute(QStringLiteral("INSERT INTO Counters (Station, N) VALUES (3, 0)"));
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int id = 1; id <= 3; ++id)
        writers.push_back(station("TwoStationsStation.Writer", {{"ID", QString::number(id)}, {"MS", "3000"}}));
    stations::mark(markers.path(), QStringLiteral("go"));
    for (int id = 1; id <= 3; ++id) {
        QString out;
        ASSERT_TRUE(stations::finish(*writers[size_t(id - 1)], &out)) << out.toStdString();
        const long written = stations::reported(out, QStringLiteral("written")).toLong();
        EXPECT_GT(written, 0) << out.toStdString();
        const Params station{rt::Variant(id)};
        EXPECT_EQ(stationScalar(db, QStringLiteral("SELECT Count(*) FROM Writes WHERE Station = ?"), station), written) << id;
        EXPECT_EQ(stationScalar(db, QStringLiteral("SELECT Max(Seq) FROM Writes WHERE Station = ?"), station), written) << id;
        EXPECT_EQ(stationScalar(db, QStringLiteral("SELECT Count(*) FROM (SELECT DISTINCT Seq FROM Writes WHERE Station = ?)"), station),
                  written)
            << id;
        EXPECT_EQ(stationScalar(db, QStringLiteral("SELECT N FROM Counters WHERE Station = ?"), station), written) << id;
    }
    db->Close();
    EXPECT_EQ(stationIntegrity(path), "ok");
}

// The reader's transaction begins while the holder has the file: it waits, then reads the holder's row
// and writes after it (before, it failed at its first write with 3218).
TEST_F(TwoStationsTest, ATransactionThatReadsThenWritesWaitsForTheOtherStation)
{
    auto holder = station("TwoStationsStation.Holder");
    auto reader = station("TwoStationsStation.ReadThenWrite");
    QString holderOut, readerOut;
    ASSERT_TRUE(stations::finish(*holder, &holderOut)) << holderOut.toStdString();
    ASSERT_TRUE(stations::finish(*reader, &readerOut)) << readerOut.toStdString();
    EXPECT_EQ(stations::reported(readerOut, QStringLiteral("read")), "1");
    EXPECT_EQ(stationText(db, QStringLiteral("SELECT Note FROM Writes WHERE Seq = 1")), "holder");
    EXPECT_EQ(stationText(db, QStringLiteral("SELECT Note FROM Writes WHERE Seq = 2")), "reader");
    db->Close();
    EXPECT_EQ(stationIntegrity(path), "ok");
}

// Both stations read the row and edit it; the second to write gets 3197 with its text, its record set
// shows the first one's value, and the file keeps the first one's value.
TEST_F(TwoStationsTest, TheSameRowEditedByTwoStationsKeepsTheFirstWrite)
{
    auto a = station("TwoStationsStation.SameRowEditor", {{"NAME", "Ada"}, {"OTHER", "Bea"}, {"FIRST", "1"}});
    auto b = station("TwoStationsStation.SameRowEditor", {{"NAME", "Bea"}, {"OTHER", "Ada"}, {"FIRST", "0"}});
    QString aOut, bOut;
    ASSERT_TRUE(stations::finish(*a, &aOut)) << aOut.toStdString();
    ASSERT_TRUE(stations::finish(*b, &bOut)) << bOut.toStdString();
    EXPECT_EQ(stations::reported(aOut, QStringLiteral("error")), "0");
    EXPECT_EQ(stations::reported(bOut, QStringLiteral("error")), "3197");
    EXPECT_EQ(stations::reported(bOut, QStringLiteral("text")),
              "The Microsoft Jet database engine stopped the process because you and another user are attempting to "
              "change the same data at the same time.");
    EXPECT_EQ(stations::reported(bOut, QStringLiteral("shows")), "Ada");
    EXPECT_EQ(stationText(db, QStringLiteral("SELECT Name FROM Items WHERE Id = 1")), "Ada");
    EXPECT_EQ(stationScalar(db, QStringLiteral("SELECT Count(*) FROM Items")), 1);
    db->Close();
    EXPECT_EQ(stationIntegrity(path), "ok");
}

// ---- Two connections in this process -----------------------------------------------------------------

// The check at Update compares the whole row as it was read with the row as it is now.
TEST_F(TwoStationsTest, UpdateWritesOnlyARowNobodyChangedSinceEdit)
{
    struct Case {
        const char* name;
        const char* otherStation;  // what the other connection runs between Edit and Update
        int error;
        const char* nameAfter;     // Items row 1's name afterwards
    } cases[] = {
        {"nobody wrote", nullptr, 0, "Mine"},
        {"same column changed", "UPDATE Items SET Name = 'Theirs' WHERE Id = 1", errDataChanged, "Theirs"},
        {"another column changed", "UPDATE Items SET City = 'York' WHERE Id = 1", errDataChanged, "Anna"},
        {"only the case changed", "UPDATE Items SET City = 'LEEDS' WHERE Id = 1", errDataChanged, "Anna"},
        {"the same values written again", "UPDATE Items SET Name = Name, City = City WHERE Id = 1", 0, "Mine"},
        {"another row changed", "INSERT INTO Items (Name, City) VALUES ('Cy', 'Hull')", 0, "Mine"},
        {"the row deleted", "DELETE FROM Items WHERE Id = 1", errRecordDeleted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->Execute(QStringLiteral("DELETE FROM Items"));
        db->Execute(QStringLiteral("INSERT INTO Items (Id, Name, City) VALUES (1, 'Anna', 'Leeds')"));
        auto other = DBEngine::instance().OpenDatabase(path);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Items WHERE Id = 1"), dbOpenDynaset);
        rs->Edit();
        if (c.otherStation)
            other->Execute(QString::fromLatin1(c.otherStation));
        rs->setValue(QStringLiteral("Name"), rt::Variant(QStringLiteral("Mine")));
        EXPECT_EQ(errorOf([&] { rs->Update(); }), c.error);
        if (c.error != errRecordDeleted) {
            EXPECT_EQ(rs->EditMode(), dbEditNone);
        }
        EXPECT_EQ(stationText(other, QStringLiteral("SELECT Name FROM Items WHERE Id = 1")), QString::fromLatin1(c.nameAfter));
        if (c.error == errDataChanged) {
            // The set shows the row as it is now; editing it again applies the change over it.
            EXPECT_EQ(rs->value(QStringLiteral("Name")).toString(), QString::fromLatin1(c.nameAfter));
            rs->Edit();
            rs->setValue(QStringLiteral("Name"), rt::Variant(QStringLiteral("Mine")));
            EXPECT_EQ(errorOf([&] { rs->Update(); }), 0);
            EXPECT_EQ(stationText(other, QStringLiteral("SELECT Name FROM Items WHERE Id = 1")), "Mine");
        }
        // Nothing is left locked: the other connection writes at once.
        EXPECT_EQ(errorOf([&] { other->Execute(QStringLiteral("UPDATE Items SET City = 'Ripon'")); }), 0);
        other->Close();
    }
}

// Inside the caller's transaction the check is a savepoint of it: the caller's rollback undoes the write.
TEST_F(TwoStationsTest, UpdateInsideATransactionIsUndoneByItsRollback)
{
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Items WHERE Id = 1"), dbOpenDynaset);
    db->BeginTrans();
    rs->Edit();
    rs->setValue(QStringLiteral("Name"), rt::Variant(QStringLiteral("Mine")));
    rs->Update();
    EXPECT_EQ(stationText(db, QStringLiteral("SELECT Name FROM Items WHERE Id = 1")), "Mine");
    db->Rollback();
    EXPECT_EQ(stationText(db, QStringLiteral("SELECT Name FROM Items WHERE Id = 1")), "Anna");
    EXPECT_EQ(db->backend()->transactionDepth(), 0);
}

// A transaction takes the write lock when it begins; a second one waits for it, and fails with 3218
// only once the busy timeout has passed. Record sets that only read take no lock.
TEST_F(TwoStationsTest, BeginWaitsForTheLockUpToTheBusyTimeout)
{
    auto other = DBEngine::instance().OpenDatabase(path);
    auto reading = other->OpenRecordset(QStringLiteral("SELECT * FROM Items"), dbOpenDynaset);
    db->BeginTrans();
    // Reading goes on while the lock is held.
    EXPECT_EQ(stationScalar(other, QStringLiteral("SELECT Count(*) FROM Items")), 1);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(errorOf([&] { other->BeginTrans(); }), errLocked);
    EXPECT_GE(t.elapsed(), SqliteBackend::kBusyTimeoutMs - 50);
    EXPECT_EQ(other->backend()->transactionDepth(), 0);
    db->CommitTrans();
    // Free again: the other connection begins, and an open read-only dynaset does not stop a writer.
    other->BeginTrans();
    other->CommitTrans();
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("UPDATE Items SET City = 'York'")); }), 0);
    reading->Close();
    other->Close();
}

// A record set still being read holds a read of the file. Asking for the write lock then, while another
// station holds that lock and waits for the read to end before it can commit, would leave each side
// waiting for the other until one of them failed: the record set is read to its end first, so that the
// other station commits and the lock follows.
TEST_F(TwoStationsTest, ARecordsetLeftHalfReadIsReadToItsEndBeforeTheWriteLockIsAskedFor)
{
    db->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                               "INSERT INTO Items (Name, City) SELECT 'Row ' || i, 'Leeds' FROM n"),
                dbSQLPassThrough);
    auto reading = db->OpenRecordset(QStringLiteral("SELECT * FROM Items"), dbOpenSnapshot);
    std::atomic<bool> holding{false};
    int commit = SQLITE_ERROR;
    std::thread other([&] {
        sqlite3* s = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &s, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(s, SqliteBackend::kBusyTimeoutMs);
        const bool begun = sqlite3_exec(s, "BEGIN IMMEDIATE; INSERT INTO Writes (Station, Seq) VALUES (2, 1)", nullptr, nullptr, nullptr) == SQLITE_OK;
        holding = true;
        QThread::msleep(200);
        commit = begun ? sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr) : SQLITE_ERROR;
        sqlite3_close_v2(s);
    });
    while (!holding)
        QThread::msleep(1);
    QElapsedTimer t;
    t.start();
    const int begun = errorOf([&] { db->BeginTrans(); });
    const qint64 waited = t.elapsed();
    other.join();
    EXPECT_EQ(begun, 0);
    EXPECT_EQ(commit, SQLITE_OK);
    EXPECT_LT(waited, SqliteBackend::kBusyTimeoutMs);
    if (begun == 0) {
        db->Execute(QStringLiteral("INSERT INTO Writes (Station, Seq) VALUES (1, 1)"));
        db->CommitTrans();
    }
    // The record set keeps the rows as they were when it was opened.
    reading->MoveLast();
    EXPECT_EQ(reading->RecordCount(), 3001);
    EXPECT_EQ(stationScalar(db, QStringLiteral("SELECT Count(*) FROM Writes")), 2);
    reading->Close();
}

// A begin with its own bound gives up after it (at once for 0), for a caller that retries itself; once
// the lock is free it begins as usual.
TEST_F(TwoStationsTest, ABeginWithABoundGivesUpAfterIt)
{
    auto other = DBEngine::instance().OpenDatabase(path);
    db->BeginTrans();
    for (const int bound : {0, 300}) {
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(errorOf([&] { other->BeginTrans(bound); }), errLocked) << bound;
        EXPECT_GE(t.elapsed(), bound - 50) << bound;
        EXPECT_LT(t.elapsed(), bound + 1000) << bound << ": not the busy timeout";
        EXPECT_EQ(other->backend()->transactionDepth(), 0);
    }
    db->CommitTrans();
    other->BeginTrans(0);
    other->Execute(QStringLiteral("UPDATE Items SET City = 'York'"));
    other->CommitTrans();
    EXPECT_EQ(stationText(db, QStringLiteral("SELECT City FROM Items")), QStringLiteral("York"));
    other->Close();
}

// The outermost transaction also takes the files the database links: another station cannot start
// writing to either until it ends. A dynaset that only reads takes no lock.
TEST_F(TwoStationsTest, ATransactionHoldsTheLinkedFilesToo)
{
    const QString backPath = dir.filePath(QStringLiteral("back.db"));
    {
        auto back = DBEngine::instance().CreateDatabase(backPath);
        back->Execute(QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT(50))"));
        back->Close();
    }
    db->TableDefs()->Append(db->CreateTableDef(QStringLiteral("Customers"), 0, QStringLiteral("Customers"),
                                               QStringLiteral(";DATABASE=") + backPath));
    // Another station that does not wait for a lock.
    auto canWrite = [](const QString& file) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        return rc == SQLITE_OK;
    };
    auto reading = db->OpenRecordset(QStringLiteral("SELECT * FROM Customers"), dbOpenDynaset);
    EXPECT_TRUE(canWrite(path));
    EXPECT_TRUE(canWrite(backPath));
    db->BeginTrans();
    db->BeginTrans();  // an inner level changes nothing
    EXPECT_FALSE(canWrite(path));
    EXPECT_FALSE(canWrite(backPath));
    db->CommitTrans();
    EXPECT_FALSE(canWrite(backPath));
    db->Rollback();
    EXPECT_TRUE(canWrite(path));
    EXPECT_TRUE(canWrite(backPath));
    reading->Close();
}

// A workspace that holds the file twice, directly and linked from a work file (as the framework does),
// locks it once: its transactions begin at once, reads go on through either database, and commit and
// rollback end both.
TEST_F(TwoStationsTest, AWorkspaceHoldingAFileTwiceLocksItOnce)
{
    auto ws = DBEngine::instance().CreateWorkspace(QStringLiteral("Stations"), QString(), QString(), dbUseJet);
    auto app = ws->OpenDatabase(path);
    auto work = ws->CreateDatabase(dir.filePath(QStringLiteral("work.db")));
    work->TableDefs()->Append(
        work->CreateTableDef(QStringLiteral("Items"), 0, QStringLiteral("Items"), QStringLiteral(";DATABASE=") + path));
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        QElapsedTimer t;
        t.start();
        ws->BeginTrans();
        EXPECT_LT(t.elapsed(), SqliteBackend::kBusyTimeoutMs / 2);
        EXPECT_EQ(stationText(app, QStringLiteral("SELECT Name FROM Items WHERE Id = 1")), "Anna");
        work->Execute(QStringLiteral("UPDATE Items SET Name = 'Mine' WHERE Id = 1"));
        t.restart();
        if (commit)
            ws->CommitTrans();
        else
            ws->Rollback();
        EXPECT_LT(t.elapsed(), SqliteBackend::kBusyTimeoutMs / 2);
        EXPECT_EQ(stationText(db, QStringLiteral("SELECT Name FROM Items WHERE Id = 1")), commit ? "Mine" : "Anna");
        EXPECT_EQ(app->backend()->transactionDepth(), 0);
        EXPECT_EQ(work->backend()->transactionDepth(), 0);
    }
    ws->Close();
}

// A statement kept by one connection is made again by SQLite when another changes the table: the next
// record set shows the table's columns as they are now.
TEST_F(TwoStationsTest, AColumnAddedByAnotherConnectionShowsInTheNextRecordset)
{
    const QString sql = QStringLiteral("SELECT * FROM Items");
    auto before = db->OpenRecordset(sql, dbOpenSnapshot);
    EXPECT_EQ(before->Fields()->Count(), 3);
    before->Close();
    auto other = DBEngine::instance().OpenDatabase(path);
    other->Execute(QStringLiteral("ALTER TABLE Items ADD COLUMN Region TEXT(30)"));
    other->Execute(QStringLiteral("UPDATE Items SET Region = 'North'"));
    other->Close();
    auto after = db->OpenRecordset(sql, dbOpenSnapshot);
    ASSERT_EQ(after->Fields()->Count(), 4);
    EXPECT_EQ(after->Fields()->Item(3)->Name(), "Region");
    EXPECT_EQ(after->Fields()->Item(QStringLiteral("Region"))->Value().toString(), "North");
}
