#include "platform/dao/TimedBatch.h"
#include "platform/dao/Database.h"
#include "platform/runtime/RuntimeError.h"
#include <chrono>
#include <thread>

namespace dao {

TimedBatch::TimedBatch(std::shared_ptr<Database> db, int batchMs) : db_(std::move(db)), batchMs_(batchMs) {}

TimedBatch::~TimedBatch() { Rollback(); }

void TimedBatch::Row()
{
    if (open_ && !started_.hasExpired(batchMs_))
        return;
    if (open_) {
        Commit();
        // Another station that waits for the lock takes it now.
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    }
    db_->BeginTrans();
    open_ = true;
    started_.start();
}

void TimedBatch::Commit()
{
    if (!open_)
        return;
    db_->CommitTrans();
    open_ = false;
    if (onCommit_)
        onCommit_();
}

void TimedBatch::Rollback()
{
    if (!open_)
        return;
    open_ = false;
    rt::tryRun([&] { db_->Rollback(); });
}

}  // namespace dao
