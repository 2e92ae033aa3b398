// The rows a record set has read, kept compactly: one 16-byte cell per value, texts and binary values
// as bytes in an arena. Cells and bytes live in blocks that never move, so rows are added without
// copying what is already there. Blocks grow geometrically up to 2 MiB (each cell block holds twice
// the rows of the one before), so a small set stays small and a large one needs few blocks. Blocks
// from 256 KiB on are mapped on their own and their pages made present in one call when the block is
// taken, so that filling them does not fault page by page (and a set never holds more than one block
// it has not filled). Blocks of a cache that is cleared go to a small pool of the thread and serve
// the next cache (a record set read again asks the system for no fresh memory). Values become
// variants only when a field is read.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dao {

enum class CellKind : std::uint8_t { Null, Integer, Real, Text, Blob };

struct Cell {
    union {
        std::int64_t i;
        double d;
        const char* p;  // a text's or blob's bytes in the arena
    };
    std::uint32_t len;
    CellKind kind;
};

class RowCache {
public:
    explicit RowCache(int columns = 0) { setColumns(columns); }
    ~RowCache() { clear(); }
    RowCache(const RowCache&) = delete;
    RowCache& operator=(const RowCache&) = delete;

    void reset(int columns)
    {
        clear();
        setColumns(columns);
    }
    void clear();
    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // Appends a row of Null cells and gives its first cell.
    Cell* appendRow()
    {
        Cell* c = appendUnsetRow();
        for (int i = 0; i < columns_; ++i)
            setNull(c[i]);
        return c;
    }
    // Appends a row whose cells the caller sets, every one of them, before anything reads the row.
    Cell* appendUnsetRow()
    {
        if (cellsLeft_ < size_t(columns_))
            newCellBlock();
        Cell* c = nextCell_;
        nextCell_ += columns_;
        cellsLeft_ -= size_t(columns_);
        if (indexed_)
            index_.push_back(c);
        ++rows_;
        return c;
    }
    Cell* row(int r)
    {
        if (indexed_)
            return index_[size_t(r)];
        // Block b < growBlocks_ holds firstRows << b rows and starts at row firstRows * (2^b - 1); the
        // blocks after them hold firstRows << growBlocks_ rows each.
        size_t b, offset;
        if (size_t(r) < grownRows_) {
            b = size_t(std::bit_width((size_t(r) >> rowShift_) + 1)) - 1;
            offset = size_t(r) - (((size_t(1) << b) - 1) << rowShift_);
        } else {
            const size_t past = size_t(r) - grownRows_;
            const unsigned shift = rowShift_ + growBlocks_;
            b = growBlocks_ + (past >> shift);
            offset = past & ((size_t(1) << shift) - 1);
        }
        return reinterpret_cast<Cell*>(cellBlocks_[b]) + offset * size_t(columns_);
    }
    const Cell* row(int r) const { return const_cast<RowCache*>(this)->row(r); }
    const Cell& cell(int r, int c) const { return row(r)[c]; }
    void removeRow(int r);

    static void setNull(Cell& c) { c.kind = CellKind::Null; c.len = 0; c.i = 0; }
    static void setInt(Cell& c, std::int64_t v) { c.kind = CellKind::Integer; c.i = v; }
    static void setReal(Cell& c, double v) { c.kind = CellKind::Real; c.d = v; }
    void setText(Cell& c, const char* data, int n) { setBytes(c, CellKind::Text, data, n); }
    void setBlob(Cell& c, const void* data, int n) { setBytes(c, CellKind::Blob, static_cast<const char*>(data), n); }
    static const char* bytes(const Cell& c) { return c.p; }

private:
    static constexpr size_t kFirstBlock = 16 * 1024;  // bytes of the first cell and byte blocks
    static constexpr size_t kLastBlock = 2 * 1024 * 1024;  // blocks grow up to this size

    void setColumns(int columns);
    void newCellBlock();
    char* placeBytes(size_t len);  // room for bytes that do not fit the current block
    static char* takeBlock(size_t size);
    static void giveBlock(char* block, size_t size);

    void setBytes(Cell& c, CellKind kind, const char* data, int n)
    {
        const size_t len = n < 0 ? 0 : size_t(n);
        char* to;
        if (len <= bytesLeft_) {
            to = nextByte_;
            nextByte_ += len;
            bytesLeft_ -= len;
        } else {
            to = placeBytes(len);
        }
        if (len)
            std::memcpy(to, data, len);
        c.kind = kind;
        c.len = std::uint32_t(len);
        c.p = to;
    }

    struct Block {
        char* data;
        size_t size;
    };

    int columns_ = 0;
    int rows_ = 0;
    unsigned rowShift_ = 0;    // rows of the first cell block = 1 << rowShift_
    unsigned growBlocks_ = 0;  // cell blocks that double; the ones after them keep the last size
    size_t grownRows_ = 0;     // rows of the doubling blocks
    std::vector<char*> cellBlocks_;
    std::vector<Block> byteBlocks_;  // the arena's blocks, and blocks of single large values
    std::vector<Cell*> index_;       // row addresses, kept once a row has been removed
    bool indexed_ = false;
    Cell* nextCell_ = nullptr;
    size_t cellsLeft_ = 0;
    char* nextByte_ = nullptr;
    size_t bytesLeft_ = 0;
    size_t nextByteBlock_ = kFirstBlock;
};

}  // namespace dao
