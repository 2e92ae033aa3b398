// The consistent copy of a database file while another connection commits between the copy's steps:
// in write-ahead-log mode the copy is the state at its start, in rollback-journal mode the state at its
// end; a stop or a failure leaves no file behind, and what a killed copy left is removed by the next.
#include "platform/dao/DatabaseBackup.h"
#include "dao/StationProcess.h"
#include "platform/runtime/RuntimeError.h"
#include "support/QStringPrinter.h"
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class RawDb {
public:
    explicit RawDb(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_) << " in " << sql; }
    QString text(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        QString out;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }
    long number(const char* sql) { return text(sql).toLong(); }

private:
    sqlite3* db_ = nullptr;
};

class DatabaseBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("source.db");
        target = dir.filePath("copy.db");
    }
    // A file of some hundred pages: 400 rows of 1000 bytes each.
    void makeSource(const char* journalMode)
    {
        RawDb db(source);
        db.exec((QByteArray("PRAGMA journal_mode=") + journalMode).constData());
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, pad TEXT)");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                "INSERT INTO t SELECT i, printf('%.1000c', 'x') FROM n");
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    QString source;
    QString target;
};

TEST_F(DatabaseBackupTest, InWriteAheadLogModeTheCopyIsTheStateAtItsStartWhileAWriterCommits)
{
    makeSource("wal");
    RawDb writer(source);
    ASSERT_EQ(writer.text("PRAGMA journal_mode"), "wal");
    int steps = 0;
    dao::DatabaseBackup::Copy(source, target, [&](qint64 copied, qint64 total) {
        EXPECT_LE(copied, total);
        ++steps;
        // The user's data is the user's alone while it is being written.
        EXPECT_EQ(QFile::permissions(target) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions()) << steps;

        writer.exec("INSERT INTO t (pad) VALUES ('committed during the copy')");
    }, 8);
    EXPECT_GT(steps, 10);
    EXPECT_EQ(writer.number("SELECT count(*) FROM t"), 400 + steps);
    RawDb copy(target);
    EXPECT_EQ(copy.text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(copy.number("SELECT count(*) FROM t"), 400);
    EXPECT_EQ(copy.number("SELECT max(id) FROM t"), 400);
    // The copy is a file complete in itself.
    EXPECT_EQ(copy.text("PRAGMA journal_mode"), "delete");
}

TEST_F(DatabaseBackupTest, InRollbackJournalModeCommitsRestartTheCopyWhichEndsWithTheLastState)
{
    struct Case {
        const char* name;
        int writes;  // commits, one after each of the first steps
    };
    const Case cases[] = {
        {"no writer", 0},
        {"a few commits", 2},
        {"a writer that never stops", 1000000},
    };
    for (const Case& c : cases) {
        QFile::remove(source);
        QFile::remove(target);
        makeSource("delete");
        RawDb writer(source);
        int done = 0;
        dao::DatabaseBackup::Copy(source, target, [&](qint64 copied, qint64 total) {
            if (done < c.writes && copied < total) {
                ++done;
                writer.exec("INSERT INTO t (pad) VALUES ('committed during the copy')");
            }
        }, 8);
        RawDb copy(target);
        EXPECT_EQ(copy.text("PRAGMA integrity_check"), "ok") << c.name;
        // Every row committed before the last step is in the copy.
        EXPECT_EQ(copy.number("SELECT count(*) FROM t"), 400 + done) << c.name;
        EXPECT_EQ(writer.number("SELECT count(*) FROM t"), 400 + done) << c.name;
    }
}

TEST_F(DatabaseBackupTest, AStopOrAFailureLeavesNoFileBehind)
{
    makeSource("delete");
    int calls = 0;
    try {
        dao::DatabaseBackup::Copy(source, target, [&](qint64, qint64) {
            if (++calls == 3)
                rt::raise(rt::errCancelled, "test", "Processing terminated at your request");
        }, 8);
        ADD_FAILURE() << "no stop";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errCancelled);
    }
    EXPECT_EQ(files(), QStringList{"source.db"});

    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'n'));
    text.close();
    QFile existing(dir.filePath("existing.db"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an earlier file");
    existing.close();
    struct Case {
        QString from;
        QString to;
        int error;
    };
    const Case cases[] = {
        {dir.filePath("missing.db"), target, 3024},
        {dir.filePath("notes.txt"), target, 3343},
        {source, dir.filePath("existing.db"), 3204},
    };
    for (const Case& c : cases) {
        int number = 0;
        try {
            dao::DatabaseBackup::Copy(c.from, c.to);
        } catch (const rt::RuntimeError& e) {
            number = e.number();
        }
        EXPECT_EQ(number, c.error) << c.from.toStdString();
    }
    EXPECT_EQ(files(), (QStringList{"existing.db", "notes.txt", "source.db"}));
    QFile again(dir.filePath("existing.db"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("an earlier file"));
}

TEST_F(DatabaseBackupTest, TheCopysPlannerStatisticsDescribeTheRowsItHolds)
{
    // Statistics gathered when the table held ten rows, then 400 rows added by one statement.
    {
        RawDb db(source);
        db.exec("CREATE TABLE c (id INTEGER PRIMARY KEY, code TEXT)");
        db.exec("CREATE INDEX ByCode ON c (code)");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                "INSERT INTO c SELECT i, 'K' || i FROM n");
        db.exec("ANALYZE");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 11 UNION ALL SELECT i + 1 FROM n WHERE i < 410) "
                "INSERT INTO c SELECT i, 'K' || (i % 4) FROM n");
        ASSERT_EQ(db.text("SELECT stat FROM sqlite_stat1 WHERE idx = 'ByCode'"), "10 1");
    }
    // A table with more rows of one value than a sample of an index reads: 5,000 rows in two regions.
    {
        RawDb db(source);
        db.exec("CREATE TABLE r (id INTEGER PRIMARY KEY, region TEXT)");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                "INSERT INTO r SELECT i, 'R' || (i % 2) FROM n");
        db.exec("CREATE INDEX ByRegion ON r (region)");
    }
    dao::DatabaseBackup::Copy(source, target);
    RawDb copy(target);
    EXPECT_EQ(copy.text("SELECT stat FROM sqlite_stat1 WHERE idx = 'ByCode'").section(' ', 0, 0), "410");
    EXPECT_EQ(copy.text("SELECT stat FROM sqlite_stat1 WHERE idx = 'ByRegion'"), "5000 2500");
    EXPECT_EQ(copy.text("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(copy.number("SELECT count(*) FROM c"), 410);
}

// The station: a copy of SOURCE into TARGET that stops after its first step and waits there until it
// is killed.
TEST_F(DatabaseBackupTest, HeldCopy)
{
    if (!stations::isStation("DatabaseBackupTest.HeldCopy"))
        GTEST_SKIP() << "a station of the partial copy test";
    dao::DatabaseBackup::Copy(stations::arg("SOURCE"), stations::arg("TARGET"), [](qint64, qint64) {
        stations::mark(stations::arg("DIR"), "copying");
        stations::waitFor(stations::arg("DIR"), "never", 180000);
    }, 8);
}

TEST_F(DatabaseBackupTest, ACopyKilledHalfWayIsRemovedByTheNextWhileOneStillRunningIsNot)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    makeSource("delete");
    QTemporaryDir markers(dir.filePath("markers-XXXXXX"));
    auto held = stations::start("DatabaseBackupTest.HeldCopy", {{"SOURCE", source}, {"TARGET", target}, {"DIR", markers.path()}});
    ASSERT_TRUE(stations::waitFor(markers.path(), "copying", 120000));
    const auto partials = [&] { return QDir(dir.path()).entryList({".copy.db.partial-*"}, QDir::Files | QDir::Hidden); };
    const QStringList running = partials();
    ASSERT_FALSE(running.isEmpty());

    // Another copy into the same target while the first one runs: it leaves the running copy's files.
    dao::DatabaseBackup::CopyOver(source, target);
    EXPECT_EQ(partials(), running);
    EXPECT_FALSE(held->waitForFinished(0));

    held->kill();
    held->waitForFinished(30000);
    // Partial copies of the earlier form: only a database file untouched for an hour goes.
    const auto leave = [&](const char* name, const QByteArray& bytes, int hoursAgo) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * hoursAgo), QFileDevice::FileModificationTime);
    };
    const QByteArray header("SQLite format 3\0", 16);
    leave(".copy.db.Ab12Cd", header + QByteArray(100, 'x'), 2);
    leave(".copy.db.Ab12Cd-journal", QByteArray(100, 'j'), 2);
    leave(".copy.db.Ef34Gh", header, 0);
    leave(".copy.db.notes1", "the user's own", 2);
    dao::DatabaseBackup::CopyOver(source, target);
    EXPECT_EQ(files(), (QStringList{".copy.db.Ef34Gh", ".copy.db.notes1", "copy.db", "source.db"}));
    RawDb copy(target);
    EXPECT_EQ(copy.number("SELECT count(*) FROM t"), 400);
}

}  // namespace
