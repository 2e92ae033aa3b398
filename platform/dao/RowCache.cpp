#include "platform/dao/RowCache.h"
#include <new>

namespace dao {

namespace {

// Blocks kept for the thread's next caches: up to 32 MB.
constexpr size_t kPoolLimit = 512;

struct Pool {
    std::vector<char*> blocks;
    ~Pool()
    {
        for (char* b : blocks)
            ::operator delete[](b);
    }
};

thread_local Pool pool;

}  // namespace

char* RowCache::takeBlock()
{
    if (!pool.blocks.empty()) {
        char* b = pool.blocks.back();
        pool.blocks.pop_back();
        return b;
    }
    return static_cast<char*>(::operator new[](kBlock));
}

void RowCache::giveBlock(char* block)
{
    if (pool.blocks.size() < kPoolLimit)
        pool.blocks.push_back(block);
    else
        ::operator delete[](block);
}

void RowCache::setColumns(int columns)
{
    columns_ = columns;
    const size_t perBlock = kBlock / sizeof(Cell) / size_t(std::max(columns, 1));
    ownBlocks_ = perBlock == 0;
    rowShift_ = 0;
    while ((size_t(2) << rowShift_) <= perBlock)
        ++rowShift_;
    if (ownBlocks_)
        rowShift_ = 0;
    rowMask_ = (size_t(1) << rowShift_) - 1;
}

void RowCache::clear()
{
    for (char* b : cellBlocks_) {
        if (ownBlocks_)
            ::operator delete[](b);
        else
            giveBlock(b);
    }
    for (char* b : byteBlocks_)
        giveBlock(b);
    for (char* b : bigBlocks_)
        ::operator delete[](b);
    cellBlocks_.clear();
    byteBlocks_.clear();
    bigBlocks_.clear();
    index_.clear();
    indexed_ = false;
    rows_ = 0;
    nextCell_ = nullptr;
    cellsLeft_ = 0;
    nextByte_ = nullptr;
    bytesLeft_ = 0;
}

void RowCache::newCellBlock()
{
    // Each block holds exactly 1 << rowShift_ rows, so that row r is found in block r >> rowShift_.
    char* b = ownBlocks_ ? static_cast<char*>(::operator new[](size_t(columns_) * sizeof(Cell))) : takeBlock();
    cellBlocks_.push_back(b);
    nextCell_ = reinterpret_cast<Cell*>(b);
    cellsLeft_ = (size_t(1) << rowShift_) * size_t(columns_);
}

void RowCache::removeRow(int r)
{
    if (!indexed_) {
        index_.reserve(size_t(rows_));
        for (int i = 0; i < rows_; ++i)
            index_.push_back(row(i));
        indexed_ = true;
    }
    index_.erase(index_.begin() + r);
    --rows_;
}

char* RowCache::placeBytes(size_t len)
{
    if (len > kBlock / 4) {  // a large value gets a block of its own; the current one goes on
        char* b = static_cast<char*>(::operator new[](len));
        bigBlocks_.push_back(b);
        return b;
    }
    char* b = takeBlock();
    byteBlocks_.push_back(b);
    nextByte_ = b + len;
    bytesLeft_ = kBlock - len;
    return b;
}

}  // namespace dao
