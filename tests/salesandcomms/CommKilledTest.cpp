// A program killed (SIGKILL) while it completes recurring to-dos as the communications list saves them
// (a record without the recurrence): this test program started again as the station that does the
// work, on a copy of the new-database template. Each to-do is afterwards either as it was (to do, with
// its recurrence, no follow-up) or completed whole (done, without recurrence, and one next to-do).
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/records/clsEditComm.h"
#include "dao/StationProcess.h"
#include "support/KilledStation.h"
#include <QRandomGenerator>
#include <sqlite3.h>

namespace {

constexpr int kToDos = 200;

// What SQLite's own shell reads: the rows of a statement, cells joined by "|", rows by ";".
QString killedRows(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            rows << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            rows << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows.join(QLatin1Char(';'));
}

class CommKilled : public RecordEditorFixture {};

// The station: completes the to-dos of FILE one after another until it is killed.
TEST_F(CommKilled, Station)
{
    if (!stations::isStation("CommKilled.Station"))
        GTEST_SKIP() << "a station of the kill tests";
    dbPath = stations::arg("FILE");
    session->OpenSession(dbPath);
    ASSERT_TRUE(exec("NullOp"));
    QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
    QList<int> keys;
    {
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(
            QStringLiteral("SELECT Communication FROM Communication WHERE Com_Status = 'TO DO' ORDER BY Communication"), dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            keys << rs->value(0).toLong();
    }
    killedstation::begin(dbPath);
    for (int key : keys) {
        auto ed = Clientbook::clsEditComm::create();
        bind(ed, recordSet(QStringLiteral("SELECT Communication, Com_Date, Com_Time, Com_Type, Com_Status, Subject, Customer, Contact, Staff "
                                          "FROM Communication WHERE Communication = %1")
                               .arg(key)));
        ed->Edit();
        type(*ed, "Com_Status", rt::Variant(QStringLiteral("DONE")));
        ed->Update();
        sets.clear();
    }
    stations::mark(stations::arg("DIR"), "finished");
    stations::waitFor(stations::arg("DIR"), "never", 180000);
}

TEST_F(CommKilled, CompletingRecurringToDosKilledAnywhereLeavesEachAsItWasOrCompletedWhole)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    open({QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) VALUES (1, 'Hollow Oak Ltd')"),
          QStringLiteral("UPDATE EntityMaxId SET MaxId = %1 WHERE Entity = 'Communication'").arg(kToDos)});
    QX_LibGlobals::QX_DB()->Execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO Communication (Communication, Customer, Com_Type, Com_Status, Com_Date, SDate, Recurrence, Subject) "
                       "SELECT i, 1, 'Call', 'TO DO', '2026-03-01 00:00:00', '2026-03-01 00:00:00', 2, 'Call ' || i FROM n")
            .arg(kToDos),
        dao::dbSQLPassThrough);
    session->CloseSession();
    const QString path = killedstation::killDuring(dir.path(), QStringLiteral("CommKilled.Station"), {{QStringLiteral("FILE"), dbPath}},
                                                   int(QRandomGenerator::global()->bounded(1500)));
    ASSERT_EQ(path, dbPath);
    EXPECT_EQ(killedstation::integrity(path), "ok");
    // Each to-do's subject: its items (as it was: one to do with its recurrence; completed: one done
    // without recurrence and one to do, a week on, with it); anything else is a half.
    EXPECT_EQ(killedRows(path, "SELECT Subject FROM Communication GROUP BY Subject HAVING NOT ("
                               "(COUNT(*) = 1 AND SUM(Com_Status = 'TO DO' AND Recurrence = 2) = 1) OR "
                               "(COUNT(*) = 2 AND SUM(Com_Status = 'DONE' AND Recurrence IS NULL) = 1 AND "
                               " SUM(Com_Status = 'TO DO' AND Recurrence = 2 AND SDate = '2026-03-08 00:00:00') = 1))"),
              QString());
    EXPECT_EQ(killedRows(path, "SELECT COUNT(*) FROM Communication"),
              QString::number(kToDos + killedRows(path, "SELECT COUNT(*) FROM Communication WHERE Com_Status = 'DONE'").toInt()));
    std::printf("%s of %d to-dos completed before the kill\n", qPrintable(killedRows(path, "SELECT COUNT(*) FROM Communication WHERE Com_Status = 'DONE'")),
                kToDos);
}

}  // namespace
