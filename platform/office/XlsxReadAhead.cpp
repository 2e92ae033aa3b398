/*
 * Moves the unpacking of a large part onto a helper thread, which fills blocks that read copies
 * out to the caller. run takes a used block from spare_ when there is one, fills it without
 * holding the lock and queues it in ready_; read drains current_, gives it back to spare_ and
 * takes the next. mutex_ guards both containers and the end, stop and failure state, while
 * current_ and currentAt_ belong to the reading thread.
 */
#include "platform/office/XlsxReadAhead.h"

#include "platform/office/XlsxPartStream.h"
#include <algorithm>
#include <cstring>

namespace office {

namespace {

// Parts up to this size are read without a helper thread.
constexpr std::int64_t kReadAheadFromBytes = std::int64_t(4) << 20;
constexpr std::size_t kReadAheadBlock = 256 * 1024;
// At most four blocks, 1 MiB in all, are queued or being filled; the block being read comes on
// top.
constexpr std::size_t kReadAheadBlocks = 4;

}  // namespace

XlsxReadAhead::XlsxReadAhead(std::unique_ptr<XlsxPartStream> stream) : stream_(std::move(stream))
{
    threaded_ = stream_->declaredBytes() > kReadAheadFromBytes;
    if (threaded_)
        worker_ = std::thread([this] { run(); });
}

XlsxReadAhead::~XlsxReadAhead()
{
    if (threaded_) {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            // Set under the lock, or the helper could test its condition, miss the change and
            // sleep through the notification.
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
}

const QString& XlsxReadAhead::name() const { return stream_->name(); }

std::int64_t XlsxReadAhead::declaredBytes() const { return stream_->declaredBytes(); }

void XlsxReadAhead::run()
{
    for (;;) {
        std::vector<char> block;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || ready_.size() < kReadAheadBlocks; });
            if (stopping_)
                return;
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        // A reused block may have been shrunk to a short read, so it gets its full size back.
        block.resize(kReadAheadBlock);
        std::int64_t n = 0;
        std::exception_ptr failure;
        try {
            n = stream_->read(block.data(), std::int64_t(block.size()));
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            if (failure || n == 0) {
                // read looks at the failure only when ready_ is empty, so the blocks unpacked
                // before it are delivered first.
                failure_ = failure;
                ended_ = true;
            } else {
                block.resize(std::size_t(n));
                ready_.push_back(std::move(block));
            }
        }
        changed_.notify_all();
        if (failure || n == 0)
            return;
    }
}

std::int64_t XlsxReadAhead::read(char* buffer, std::int64_t size)
{
    if (!threaded_)
        return stream_->read(buffer, size);
    if (size <= 0)
        return 0;
    if (currentAt_ == current_.size()) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!current_.empty()) {
            spare_.push_back(std::move(current_));
            current_.clear();
        }
        changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
        if (ready_.empty()) {
            if (failure_)
                std::rethrow_exception(failure_);
            return 0;
        }
        current_ = std::move(ready_.front());
        ready_.pop_front();
        currentAt_ = 0;
        lock.unlock();
        changed_.notify_all();
    }
    // A call does not go on into the next block: with 10 bytes left and size 4096 it returns 10,
    // so a short count does not mean the end.
    const std::size_t n = std::min(std::size_t(size), current_.size() - currentAt_);
    std::memcpy(buffer, current_.data() + currentAt_, n);
    currentAt_ += n;
    return std::int64_t(n);
}

}  // namespace office
