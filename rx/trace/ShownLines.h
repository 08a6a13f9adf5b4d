#pragma once
// The lines a display filter shows, as the trace's sequence numbers in increasing order, at
// 4 bytes a line (plus ~48 bytes a block, and the newest block's spare room): each block of up
// to 4 Ki lines keeps its first line's sequence as a 64-bit
// base and every line as a 32-bit offset from it. A line more than 2^32 − 1 sequences past its
// block's base starts a new block, so a trace longer than 2^32 lines costs nothing extra unless
// shown lines lie billions of lines apart (then ~60 bytes a block, each holding fewer lines).
//
// Lines leave from the front as the trace drops its oldest records; positions count from the
// oldest line still held.
//
// Threads: one thread at a time (the user-interface thread).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class ShownLines {
public:
    // seq must be larger than every sequence appended before.
    void Append(uint64_t seq);
    // Appends base + offsets[i] for each i < n (increasing, all larger than every sequence
    // appended before): a scan's finds in one go.
    void AppendRun(uint64_t base, const uint32_t* offsets, size_t n);
    uint64_t Size() const { return end_ - dropped_; }
    bool Empty() const { return Size() == 0; }
    // The sequence at a position (0 = the oldest line held); pos < Size().
    uint64_t At(uint64_t pos) const;
    // Lines held whose sequence is below seq: the position seq has or would have.
    uint64_t LowerBound(uint64_t seq) const;
    // Forgets the lines below seq; gives how many went.
    uint64_t DropBefore(uint64_t seq);
    void Clear();
    // Bytes the list takes (its blocks' storage).
    size_t Bytes() const;

    static constexpr size_t kBlockLines = 4096;

private:
    struct Block {
        uint64_t base;   // sequence of the block's first line
        uint64_t start;  // position of the block's first line, counting every line ever appended
        std::vector<uint32_t> offsets;
    };
    // The block that holds an absolute position (counting every line ever appended).
    const Block& BlockOf(uint64_t absolute) const;

    std::deque<Block> blocks_;
    uint64_t dropped_ = 0;  // lines that left the front
    uint64_t end_ = 0;      // lines ever appended
};
