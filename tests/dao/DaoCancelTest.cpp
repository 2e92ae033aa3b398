// Stopping a running statement: from another thread (Cancel), and from the progress callback.
#include "DaoTestSupport.h"
#include <atomic>
#include <chrono>
#include <thread>

using namespace dao;
using daotest::errorOf;

namespace {

// Counts far enough to run for minutes; a cancel that fails shows as a missing error, not a hang.
const QString kLongQuery = QStringLiteral(
    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000000000) SELECT Count(*) FROM c");

class DaoCancelTest : public daotest::DaoFixture {};

TEST_F(DaoCancelTest, CancelFromAnotherThreadStopsTheStatement)
{
    EXPECT_FALSE(db->StillExecuting());
    std::atomic<bool> sawRunning{false};
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && !db->StillExecuting(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sawRunning = db->StillExecuting();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        db->Connection()->Cancel();
    });
    const int err = errorOf([&] { db->OpenRecordset(kLongQuery, dbOpenSnapshot); });
    canceller.join();
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(err, errCancelled);
    EXPECT_FALSE(db->StillExecuting());
    // The connection goes on working, and a cancel with nothing running does nothing.
    db->Cancel();
    EXPECT_EQ(db->OpenRecordset(QStringLiteral("SELECT 1 + 1"), dbOpenSnapshot)->value(0).toLong(), 2);
}

TEST_F(DaoCancelTest, AnErrorOfTheProgressCallbackComesOutOfTheStatement)
{
    int calls = 0;
    db->setProgressCallback([&] {
        if (++calls == 3)
            rt::raise(rt::errCancelled, QStringLiteral("CheckEvents"), QStringLiteral("Cancelled"));
    });
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("CREATE TABLE T AS ") + kLongQuery); }), rt::errCancelled);
    EXPECT_EQ(calls, 3);
    db->setProgressCallback({});
    EXPECT_FALSE(db->TableDefs()->Exists(QStringLiteral("T")));
}

}  // namespace
