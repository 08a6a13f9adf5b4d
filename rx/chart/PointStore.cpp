/*
 * Appends points into chunk vectors that are each reserved once (the first grows from 256), keeps
 * per-block and per-chunk ranges beside the values, and answers range, read and clear requests by
 * walking chunk by chunk. YtStore moves a chunk from int32 to double storage at its first value
 * that is not a whole int32; its Range joins raw scans at the ends with block summaries in
 * between. XyStore stores floats and keeps the exact largest x apart.
 */
#include "PointStore.h"

#include <algorithm>
#include <cmath>

namespace {
bool FitsInt32(double v) {
    return v >= double(std::numeric_limits<int32_t>::min()) &&
           v <= double(std::numeric_limits<int32_t>::max()) && double(int32_t(v)) == v;
}

// The first chunk grows as points come; later chunks take their whole size at once, so a chunk
// never moves while it fills and a full one is never copied again.
template <class T>
void Reserve(std::vector<T>& v, bool first, size_t chunk) {
    // Acts only on an empty capacity, so calling it on every append costs nothing after the first.
    if (v.capacity() == 0) v.reserve(first ? 256 : chunk);
}
}  // namespace

void YtStore::Append(double value) {
    if (chunks_.empty() || chunks_.back().Size() == kChunk) chunks_.emplace_back();
    Chunk& chunk = chunks_.back();
    const bool first = chunks_.size() == 1;
    // Once reals holds values the chunk stays double, even for later whole numbers.
    if (chunk.reals.empty() && FitsInt32(value)) {
        Reserve(chunk.ints, first, kChunk);
        chunk.ints.push_back(int32_t(value));
    } else {
        if (chunk.reals.empty()) {
            // A value beyond 32 bits turns this chunk into doubles; earlier chunks stay as they are.
            chunk.reals.reserve(first ? std::max<size_t>(chunk.ints.capacity(), 256) : kChunk);
            chunk.reals.assign(chunk.ints.begin(), chunk.ints.end());
            // Swapping with an empty vector releases the ints' memory, which clear() would keep.
            std::vector<int32_t>().swap(chunk.ints);
        }
        chunk.reals.push_back(value);
    }
    const size_t index = chunk.Size() - 1;
    // A new summary block starts at values 0, 256, 512 and so on of the chunk.
    if ((index & (kBlock - 1)) == 0) {
        if (chunk.blocks.capacity() == 0) chunk.blocks.reserve(first ? 1 : kChunk / kBlock);
        chunk.blocks.emplace_back();
    }
    chunk.blocks.back().Add(value);
    chunk.all.Add(value);
    all_.Add(value);
    ++size_;
}

double YtStore::At(uint64_t index) const {
    // The high bits pick the chunk and the low 16 the position: index 70000 is chunk 1, position
    // 4464.
    return chunks_[index >> kChunkBits].At(size_t(index & (kChunk - 1)));
}

ValueRange YtStore::Chunk::RawRange(size_t first, size_t end) const {
    ValueRange r;
    if (reals.empty()) {
        int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
        for (size_t i = first; i < end; ++i) {
            lo = std::min(lo, ints[i]);
            hi = std::max(hi, ints[i]);
        }
        // An empty span leaves r empty (min above max).
        if (first < end) r = ValueRange{double(lo), double(hi)};
    } else {
        for (size_t i = first; i < end; ++i)
            r.Add(reals[i]);
    }
    return r;
}

ValueRange YtStore::Chunk::Range(size_t first, size_t end) const {
    if (first == 0 && end == Size()) return all;
    ValueRange r;
    // first rounds up and end rounds down to blocks: first 10, end 700 gives a raw scan of
    // 10..256, block 1, then a raw scan of 512..700.
    const size_t firstBlock = (first + kBlock - 1) >> kBlockBits;
    const size_t endBlock = end >> kBlockBits;
    // No whole block lies inside, so the span is scanned directly.
    if (firstBlock >= endBlock) return RawRange(first, end);
    r.Add(RawRange(first, firstBlock << kBlockBits));
    for (size_t b = firstBlock; b < endBlock; ++b)
        r.Add(blocks[b]);
    r.Add(RawRange(endBlock << kBlockBits, end));
    return r;
}

ValueRange YtStore::Range(uint64_t first, uint64_t end) const {
    // A first at or past end gives an empty range.
    end = std::min(end, size_);
    ValueRange r;
    while (first < end) {
        const uint64_t c = first >> kChunkBits;
        const size_t from = size_t(first & (kChunk - 1));
        const uint64_t chunkEnd = std::min<uint64_t>((c + 1) << kChunkBits, end);
        const size_t to = size_t(chunkEnd - (c << kChunkBits));
        r.Add(chunks_[c].Range(from, to));
        first = chunkEnd;
    }
    return r;
}

size_t YtStore::Read(uint64_t first, double* out, size_t count) const {
    size_t copied = 0;
    // Stops at size_, so fewer than count values may be copied.
    while (copied < count && first < size_) {
        const Chunk& chunk = chunks_[first >> kChunkBits];
        size_t i = size_t(first & (kChunk - 1));
        const size_t n = std::min(chunk.Size() - i, count - copied);
        for (size_t j = 0; j < n; ++j)
            out[copied + j] = chunk.At(i + j);
        copied += n;
        first += n;
    }
    return copied;
}

void YtStore::Clear() {
    std::vector<Chunk>().swap(chunks_);
    size_ = 0;
    all_ = ValueRange{};
}

size_t YtStore::MemoryBytes() const {
    // Counts reserved capacity, not the points held.
    size_t bytes = chunks_.capacity() * sizeof(Chunk);
    for (const Chunk& c : chunks_)
        bytes += c.ints.capacity() * sizeof(int32_t) + c.reals.capacity() * sizeof(double) +
                 c.blocks.capacity() * sizeof(ValueRange);
    return bytes;
}

void XyStore::Append(int64_t x, int64_t y) {
    if (chunks_.empty() || chunks_.back().size() == kChunk) {
        chunks_.emplace_back();
        Reserve(chunks_.back(), chunks_.size() == 1, kChunk);
    }
    if (size_ == 0) {
        // The first arrow starts at (0, 0).
        x_.Add(0);
        y_.Add(0);
    }
    // A float holds integers exactly only up to 2^24 in magnitude, so the ranges use the rounded
    // values while largestX_ takes the exact x.
    const XyPoint p{float(x), float(y)};
    chunks_.back().push_back(p);
    x_.Add(p.x);
    y_.Add(p.y);
    largestX_ = std::max(largestX_, x);
    ++size_;
}

size_t XyStore::Read(uint64_t first, XyPoint* out, size_t count) const {
    size_t copied = 0;
    while (copied < count && first < size_) {
        const auto& chunk = chunks_[first / kChunk];
        const size_t i = size_t(first % kChunk);
        const size_t n = std::min(chunk.size() - i, count - copied);
        std::copy_n(chunk.data() + i, n, out + copied);
        copied += n;
        first += n;
    }
    return copied;
}

void XyStore::Clear() {
    std::vector<std::vector<XyPoint>>().swap(chunks_);
    size_ = 0;
    largestX_ = 0;
    x_ = ValueRange{};
    y_ = ValueRange{};
}

size_t XyStore::MemoryBytes() const {
    size_t bytes = chunks_.capacity() * sizeof(std::vector<XyPoint>);
    for (const auto& c : chunks_)
        bytes += c.capacity() * sizeof(XyPoint);
    return bytes;
}
