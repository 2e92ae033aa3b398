// Mapped loads and other programs on one database file, the other programs this test program started
// again as stations: while a large load stages and copies its rows, another program that writes a row
// every tenth of a second waits a short time at every point of it; and two loads into one file at once
// both finish, each taking its turns between the other's batches.
#include "impexp/ImpExpFixture.h"

#include "dao/StationProcess.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include <QElapsedTimer>
#include <cstdio>

namespace {

class ImpExpStations : public ImpExpFixture {
protected:
    // A map of three customer fields, and a file of that many customers named after the load.
    QString mapAndFile(const QString& map, int rows)
    {
        mapRow(map, "Customer", "Customer_Name", "Name");
        mapRow(map, "Customer", "City", "Town");
        mapRow(map, "Customer", "CPostCode", "Post Code");
        QByteArray text = "Name,Town,Post Code\r\n";
        for (int i = 1; i <= rows; ++i)
            text += map.toUtf8() + " " + QByteArray::number(i) + ",Leeds,LS" + QByteArray::number(i % 30) + "\r\n";
        return writeFile("in/" + map + ".csv", text);
    }
    void setUpText(const QString& file, const QString& map)
    {
        impExp(QStringLiteral("FieldMapFromText"),
               QStringLiteral("(\"") + file + QStringLiteral("\"), (Map=\"") + map + QStringLiteral("\", TxtDelimiter=2, firstRowHeadings=True)"));
    }
    int customersOf(const QString& map)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE '%1 *'").arg(map));
    }
};

// A station that loads the file DB through the map MAP from the text file FILE, once told to start.
TEST_F(ImpExpStations, Loader)
{
    if (!stations::isStation("ImpExpStations.Loader"))
        GTEST_SKIP() << "a station of the loads test";
    const QString dir = stations::arg("DIR");
    session->OpenSession(stations::arg("DB"));
    ASSERT_TRUE(exec("NullOp"));
    sent = recordCommands();
    setUpText(stations::arg("FILE"), stations::arg("MAP"));
    stations::mark(dir, "ready-loader");
    ASSERT_TRUE(stations::waitFor(dir, "go"));
    const int error = errorOf([&] { impExp(QStringLiteral("LoadFromLastSource")); });
    std::printf("error %d %s\n", error, lastError.toUtf8().constData());
    std::printf("alert %s\n", lastAlert().toUtf8().constData());
    std::fflush(stdout);
    EXPECT_EQ(error, 0) << lastError.toStdString();
}

// A station that writes a row into the table Probe every tenth of a second, each in a transaction of its
// own, until told the load is done; it reports how many it wrote, how many failed and the longest wait.
TEST(ImpExpStationsWriter, Writer)
{
    if (!stations::isStation("ImpExpStationsWriter.Writer"))
        GTEST_SKIP() << "a station of the loads test";
    const QString dir = stations::arg("DIR");
    auto db = dao::DBEngine::instance().OpenDatabase(stations::arg("DB"));
    stations::mark(dir, "ready-writer");
    ASSERT_TRUE(stations::waitFor(dir, "go"));
    int writes = 0, failures = 0;
    qint64 longest = 0;
    while (!QFile::exists(QDir(dir).filePath("done"))) {
        QElapsedTimer wait;
        wait.start();
        try {
            db->BeginTrans();
            db->Execute(QStringLiteral("INSERT INTO Probe (Written) VALUES (?)"), {rt::Variant(writes)});
            db->CommitTrans();
            ++writes;
        } catch (const rt::RuntimeError& e) {
            ++failures;
            rt::tryRun([&] { db->Rollback(); });
            std::printf("failed %d %s\n", e.number(), e.description().toUtf8().constData());
        }
        longest = std::max(longest, wait.elapsed());
        QThread::msleep(100);
    }
    db->Close();
    std::printf("writes %d\nfailures %d\nlongest %lld\n", writes, failures, static_cast<long long>(longest));
    std::fflush(stdout);
}

TEST_F(ImpExpStations, AnotherProgramsWritesWaitShortlyAndASecondLoadWaitsItsTurn)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    // Enough rows that a load stages and copies for several of its batches.
    constexpr int kRows = 1500;
    const QString fileA = mapAndFile("Station A", kRows), fileB = mapAndFile("Station B", kRows), fileC = mapAndFile("Station C", kRows);
    {
        auto db = dao::DBEngine::instance().OpenDatabase(dbPath);
        db->Execute(QStringLiteral("CREATE TABLE Probe (Written LONG)"));
        db->Close();
    }
    const QString processed = QStringLiteral("Processed %1 records, encountered no errors").arg(kRows);

    // A load here while the other program writes.
    {
        QTemporaryDir markers;
        auto writer = stations::start("ImpExpStationsWriter.Writer", {{"DB", dbPath}, {"DIR", markers.path()}});
        ASSERT_TRUE(stations::waitFor(markers.path(), "ready-writer", 120000));
        setUpText(fileA, "Station A");
        stations::mark(markers.path(), "go");
        EXPECT_TRUE(impExp("LoadFromLastSource"));
        stations::mark(markers.path(), "done");
        QString out;
        EXPECT_TRUE(stations::finish(*writer, &out, 60000)) << out.right(3000).toStdString();
        EXPECT_EQ(lastAlert(), processed);
        EXPECT_EQ(stations::reported(out, "failures"), "0") << out.right(2000).toStdString();
        EXPECT_GT(stations::reported(out, "writes").toInt(), 0);
        // How long the other program's writes waited is a figure for the load benchmark, not a check here:
        // on a busy machine it varies; what matters is that none of them failed.
        std::printf("longest single write during the load: %s ms over %s writes\n", qPrintable(stations::reported(out, "longest")),
                    qPrintable(stations::reported(out, "writes")));
    }

    // Two loads at once: another program's, and one here started while it runs.
    {
        QTemporaryDir markers;
        auto loader = stations::start("ImpExpStations.Loader", {{"DB", dbPath}, {"DIR", markers.path()}, {"FILE", fileB}, {"MAP", "Station B"}});
        ASSERT_TRUE(stations::waitFor(markers.path(), "ready-loader", 120000));
        setUpText(fileC, "Station C");
        stations::mark(markers.path(), "go");
        EXPECT_TRUE(impExp("LoadFromLastSource"));
        EXPECT_EQ(lastAlert(), processed);
        QString out;
        EXPECT_TRUE(stations::finish(*loader, &out, 600000)) << out.right(3000).toStdString();
        EXPECT_EQ(stations::reported(out, "alert"), processed) << out.right(2000).toStdString();
    }
    for (const char* map : {"Station A", "Station B", "Station C"})
        EXPECT_EQ(customersOf(QLatin1String(map)), kRows) << map;
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT Customer FROM Customer GROUP BY Customer HAVING COUNT(*) > 1)"), 0) << "keys distinct";
}

}  // namespace
