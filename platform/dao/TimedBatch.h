// The writes of a long run (a load of many rows) in timed batches: each batch is one transaction of the
// database, which takes the file's write lock when it begins (the writes' own transactions nest in it),
// and is committed once it has run for the batch time, so that the file is not flushed for every row
// and another station that waits to write gets the lock between two batches. The file's locks are not
// queued: a waiting station tries again after short naps (SqliteBackend's busy handler, at most about
// ten milliseconds apart), so after each commit the run pauses for longer than one nap before it takes
// the lock again. A wait of another station is then bounded by one batch.
//
// The batch counts what the run stored, so that a run stopped by any fault can say it: a record
// written whole counts once its batch is committed (at once when no batch is open).
//
// A run that writes only its connection's own temporary tables (staging what it loads) begins its
// batches without the file's write lock (Scope::OwnTables): other stations write while it stages.
#pragma once

#include <QElapsedTimer>
#include <functional>
#include <memory>

namespace dao {

class Database;

class TimedBatch {
public:
    // How long another station may wait for a writing run, at most: a batch, and the pause after it.
    static constexpr int kBatchMs = 250;
    static constexpr int kPauseMs = 12;

    enum class Scope { File, OwnTables };

    explicit TimedBatch(std::shared_ptr<Database> db, int batchMs = kBatchMs, Scope scope = Scope::File);
    // Rolls an open batch back (errors ignored).
    ~TimedBatch();
    TimedBatch(const TimedBatch&) = delete;
    TimedBatch& operator=(const TimedBatch&) = delete;

    // Before each row: begins a batch, or commits the running one once it has run for the batch time,
    // pauses and begins the next. A failure to get the lock raises as BeginTrans does (3218). Without a
    // database no batch is begun: each record counts as written.
    void Row();
    // Commits the open batch, when there is one.
    void Commit();
    // Rolls the open batch back, when there is one (errors ignored): the batches committed stay.
    void Rollback();
    bool Open() const { return open_; }
    // A record written whole: stored once the open batch is committed, at once without one.
    void Written(long records = 1);
    // The records of the committed batches (and those written outside a batch).
    long Stored() const { return stored_; }
    // Called after each batch committed: what was written up to there is on the disk.
    void setOnCommit(std::function<void()> onCommit) { onCommit_ = std::move(onCommit); }

private:
    std::shared_ptr<Database> db_;
    int batchMs_;
    Scope scope_;
    bool open_ = false;
    long pending_ = 0;  // records written in the open batch
    long stored_ = 0;
    QElapsedTimer started_;
    std::function<void()> onCommit_;
};

}  // namespace dao
