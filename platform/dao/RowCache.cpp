#include "platform/dao/RowCache.h"
#include <new>
#include <sys/mman.h>

namespace dao {

namespace {

// Blocks kept for the thread's next caches: up to 32 MiB.
constexpr size_t kPoolLimit = 32u << 20;
// From this size on a block is mapped on its own with its pages present.
constexpr size_t kMapped = 256u << 10;

struct PooledBlock {
    char* data;
    size_t size;
};

// Blocks of all sizes in one list: a block serves a cache that asks for its exact size.
struct Pool {
    std::vector<PooledBlock> blocks;
    size_t bytes = 0;
    ~Pool();
};

thread_local Pool pool;
// Set when the thread's pool is gone (at thread or process end): blocks given back later, by record
// sets that outlive it in other objects of static lifetime, are released at once.
thread_local bool poolGone = false;

char* allocate(size_t size)
{
    if (size < kMapped)
        return static_cast<char*>(::operator new[](size));
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // All pages present at once: one call instead of a fault per page (kernels before 5.14 refuse
    // the advice, and the pages then come as they are touched). Not huge pages: where the kernel
    // compacts memory on demand for them, a fault may stall for milliseconds.
    madvise(p, size, MADV_POPULATE_WRITE);
    return static_cast<char*>(p);
}

void release(char* block, size_t size)
{
    if (size < kMapped)
        ::operator delete[](block);
    else
        munmap(block, size);
}

Pool::~Pool()
{
    for (const PooledBlock& b : blocks)
        release(b.data, b.size);
    poolGone = true;
}

}  // namespace

char* RowCache::takeBlock(size_t size)
{
    if (poolGone)
        return allocate(size);
    for (size_t i = pool.blocks.size(); i-- > 0;) {
        if (pool.blocks[i].size == size) {
            char* b = pool.blocks[i].data;
            pool.blocks.erase(pool.blocks.begin() + std::ptrdiff_t(i));
            pool.bytes -= size;
            return b;
        }
    }
    return allocate(size);
}

void RowCache::giveBlock(char* block, size_t size)
{
    if (poolGone) {
        release(block, size);
        return;
    }
    if (pool.bytes + size <= kPoolLimit) {
        pool.blocks.push_back({block, size});
        pool.bytes += size;
    } else {
        release(block, size);
    }
}

void RowCache::setColumns(int columns)
{
    columns_ = columns;
    // The first cell block holds a power of two of rows, as many as fit its bytes (at least one).
    const size_t rowBytes = sizeof(Cell) * size_t(std::max(columns, 1));
    const size_t perBlock = kFirstBlock / rowBytes;
    rowShift_ = perBlock == 0 ? 0 : unsigned(std::bit_width(perBlock)) - 1;
    growBlocks_ = 0;
    while ((rowBytes << (rowShift_ + growBlocks_ + 1)) <= kLastBlock)
        ++growBlocks_;
    grownRows_ = ((size_t(1) << growBlocks_) - 1) << rowShift_;
}

void RowCache::clear()
{
    const size_t rowBytes = size_t(std::max(columns_, 1)) * sizeof(Cell);
    for (size_t b = 0; b < cellBlocks_.size(); ++b)
        giveBlock(cellBlocks_[b], (size_t(1) << (rowShift_ + std::min<size_t>(b, growBlocks_))) * rowBytes);
    for (const Block& b : byteBlocks_)
        giveBlock(b.data, b.size);
    cellBlocks_.clear();
    byteBlocks_.clear();
    index_.clear();
    indexed_ = false;
    rows_ = 0;
    nextCell_ = nullptr;
    cellsLeft_ = 0;
    nextByte_ = nullptr;
    bytesLeft_ = 0;
    nextByteBlock_ = kFirstBlock;
}

void RowCache::newCellBlock()
{
    // Each block holds exactly the rows row() counts on.
    const size_t rows = size_t(1) << (rowShift_ + std::min<size_t>(cellBlocks_.size(), growBlocks_));
    const size_t cells = rows * size_t(std::max(columns_, 1));
    char* b = takeBlock(cells * sizeof(Cell));  // exactly: the pages of a mapped block are all made present
    cellBlocks_.push_back(b);
    nextCell_ = reinterpret_cast<Cell*>(b);
    cellsLeft_ = rows * size_t(columns_);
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
    if (len > nextByteBlock_ / 4) {  // a large value gets a block of its own; the current one goes on
        const size_t size = std::bit_ceil(len);
        char* b = takeBlock(size);
        byteBlocks_.push_back({b, size});
        return b;
    }
    // The arena's blocks double up to the last block size.
    const size_t size = nextByteBlock_;
    if (nextByteBlock_ < kLastBlock)
        nextByteBlock_ *= 2;
    char* b = takeBlock(size);
    byteBlocks_.push_back({b, size});
    nextByte_ = b + len;
    bytesLeft_ = size - len;
    return b;
}

}  // namespace dao
