/*
 * Groups a run's writes into transactions that end by elapsed time, not by row count. Row opens a
 * batch or replaces an expired one, Written adds to the pending count, and Commit moves that count
 * to the stored total. The destructor rolls back, so the last batch is kept only if the run calls
 * Commit itself.
 */
#include "platform/dao/TimedBatch.h"
#include "platform/dao/Database.h"
#include "platform/dao/SqliteBackend.h"
#include "platform/runtime/RuntimeError.h"
#include <chrono>
#include <thread>

namespace dao {

TimedBatch::TimedBatch(std::shared_ptr<Database> db, int batchMs, Scope scope) : db_(std::move(db)), batchMs_(batchMs), scope_(scope) {}

TimedBatch::~TimedBatch() { Rollback(); }

void TimedBatch::Row()
{
    if (!db_)
        return;
    if (open_ && !started_.hasExpired(batchMs_))
        return;
    if (open_) {
        Commit();
        // Another station that waits for the lock takes it now.
        if (scope_ == Scope::File)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    }
    auto* file = scope_ == Scope::OwnTables ? dynamic_cast<SqliteBackend*>(db_->backend().get()) : nullptr;
    if (file)
        file->beginTrans(false);
    else
        db_->BeginTrans();
    open_ = true;
    pending_ = 0;
    started_.start();
}

void TimedBatch::Written(long records)
{
    if (open_)
        pending_ += records;
    else
        stored_ += records;
}

void TimedBatch::Commit()
{
    if (!open_)
        return;
    // If this throws, the batch stays open with its pending count, so Commit can be tried again or
    // Rollback called.
    db_->CommitTrans();
    open_ = false;
    stored_ += pending_;
    pending_ = 0;
    if (onCommit_)
        onCommit_();
}

void TimedBatch::Rollback()
{
    if (!open_)
        return;
    open_ = false;
    pending_ = 0;
    rt::tryRun([&] { db_->Rollback(); });
}

}  // namespace dao
