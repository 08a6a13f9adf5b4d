/*
 * Keeps an increasing list of sequence numbers in a deque of blocks, each a 64-bit base plus up to
 * kBlockLines 32-bit offsets. Append and AppendRun add at the back, opening a block when the last
 * one is full or an offset would pass 32 bits. Each block records its absolute start position, so
 * At and LowerBound find the block by binary search and then index or search its offsets.
 * DropBefore only moves the dropped_ count forward and frees blocks lying wholly before it.
 */
#include "ShownLines.h"

#include <algorithm>
#include <limits>

void ShownLines::Append(uint64_t seq) {
    if (blocks_.empty() || blocks_.back().offsets.size() >= kBlockLines ||
        seq - blocks_.back().base > std::numeric_limits<uint32_t>::max()) {
        // A block closed before it is full gives back the room it reserved.
        if (!blocks_.empty() && blocks_.back().offsets.size() < kBlockLines)
            blocks_.back().offsets.shrink_to_fit();
        // A block takes its whole room at once: full blocks hold exactly their lines, and only
        // the newest keeps spare room (at most 16 KiB).
        blocks_.push_back({seq, end_, {}});
        blocks_.back().offsets.reserve(kBlockLines);
    }
    Block& last = blocks_.back();
    last.offsets.push_back(static_cast<uint32_t>(seq - last.base));
    ++end_;
}

void ShownLines::AppendRun(uint64_t base, const uint32_t* offsets, size_t n) {
    constexpr uint64_t kMaxOffset = std::numeric_limits<uint32_t>::max();
    while (n > 0) {
        size_t take = 0;
        if (!blocks_.empty()) {
            Block& b = blocks_.back();
            const uint64_t shift = base - b.base;
            // Offsets are increasing, so upper_bound counts those that fit. For example, shift
            // 0xFFFFFFF0 leaves a limit of 15, so offsets {0, 8, 20} give take 2.
            take = std::min(n, kBlockLines - b.offsets.size());
            // Only lines whose offset from the block's base fits 32 bits join it.
            if (shift > kMaxOffset)
                take = 0;
            else if (take > 0 && shift + offsets[take - 1] > kMaxOffset)
                take = static_cast<size_t>(
                    std::upper_bound(offsets, offsets + take, static_cast<uint32_t>(kMaxOffset - shift)) -
                    offsets);
            if (take > 0) {
                const size_t old = b.offsets.size();
                b.offsets.resize(old + take);
                uint32_t* out = b.offsets.data() + old;
                for (size_t i = 0; i < take; ++i)
                    out[i] = static_cast<uint32_t>(shift + offsets[i]);
                end_ += take;
            }
        }
        // take is 0 when there is no block, the last block is full, or even the first offset does
        // not fit. Append then opens a block for that one line, and the next pass fills it with
        // the rest.
        if (take == 0) {
            // Starts the next block.
            Append(base + offsets[0]);
            take = 1;
        }
        offsets += take;
        n -= take;
    }
}

const ShownLines::Block& ShownLines::BlockOf(uint64_t absolute) const {
    // This finds the first block that starts after absolute and steps back one, so absolute must
    // be at or past the front block's start.
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), absolute,
                               [](uint64_t a, const Block& b) { return a < b.start; });
    return *(it - 1);
}

uint64_t ShownLines::At(uint64_t pos) const {
    const uint64_t absolute = dropped_ + pos;
    const Block& b = BlockOf(absolute);
    return b.base + b.offsets[static_cast<size_t>(absolute - b.start)];
}

uint64_t ShownLines::LowerBound(uint64_t seq) const {
    // The last block that starts below seq holds the boundary.
    auto it = std::lower_bound(blocks_.begin(), blocks_.end(), seq,
                               [](const Block& b, uint64_t s) { return b.base < s; });
    if (it == blocks_.begin()) return 0;
    const Block& b = *(it - 1);
    const uint64_t offset = seq - b.base;
    // An offset past 32 bits lies beyond every line in the block, so all of its lines count. For
    // example, with base 100 and offsets {0, 5, 9}, seq 106 gives offset 6 and inBlock 2.
    const size_t inBlock = offset > std::numeric_limits<uint32_t>::max()
                               ? b.offsets.size()
                               : static_cast<size_t>(std::lower_bound(b.offsets.begin(), b.offsets.end(),
                                                                      static_cast<uint32_t>(offset)) -
                                                     b.offsets.begin());
    const uint64_t absolute = b.start + inBlock;
    // A boundary that falls among lines already dropped gives 0.
    return absolute > dropped_ ? absolute - dropped_ : 0;
}

uint64_t ShownLines::DropBefore(uint64_t seq) {
    const uint64_t before = dropped_;
    // LowerBound counts from dropped_, so adding dropped_ back gives the new absolute front. A seq
    // at or below the front leaves it unchanged.
    const uint64_t absolute = dropped_ + LowerBound(seq);
    dropped_ = absolute;
    // Blocks wholly gone give their storage back.
    while (!blocks_.empty() && blocks_.front().start + blocks_.front().offsets.size() <= dropped_)
        blocks_.pop_front();
    return dropped_ - before;
}

void ShownLines::Clear() {
    blocks_.clear();
    // end_ restarts too, so block starts count from the cleared list.
    dropped_ = end_ = 0;
}

size_t ShownLines::Bytes() const {
    size_t bytes = 0;
    for (const Block& b : blocks_)
        bytes += sizeof(Block) + b.offsets.capacity() * sizeof(uint32_t);
    return bytes;
}
