#pragma once
// The points of one chart series, kept compactly in chunks that never move once full, so a long
// history costs no copying and no more than 8 bytes per point (plus a summary of 1/16 byte):
// - YtStore: Y-T values with implicit x (the point's number). A chunk holds its values as 32-bit
//   integers while they fit (every plotted value is a whole number) and as doubles otherwise.
//   Each block of 256 values keeps its minimum and maximum, so the min/max of any range costs
//   O(range / 256 + 512) however long the history.
// - XyStore: X-Y arrow ends as two floats; the path starts at (0, 0) before the first end.
//   The exact largest x is kept as an integer.
// Both keep running minima and maxima for automatic scaling, and give every point in order to a
// reader without copying the series (ForEach, Read).
//
// Threads: user-interface thread only.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

struct ValueRange {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool Empty() const { return min > max; }
    void Add(double v) {
        if (v < min) min = v;
        if (v > max) max = v;
    }
    void Add(const ValueRange& r) {
        if (r.min < min) min = r.min;
        if (r.max > max) max = r.max;
    }
};

class YtStore {
public:
    static constexpr size_t kChunkBits = 16;
    static constexpr size_t kChunk = size_t(1) << kChunkBits;  // points per chunk
    static constexpr size_t kBlockBits = 8;
    static constexpr size_t kBlock = size_t(1) << kBlockBits;  // points per summary block

    void Append(double value);
    uint64_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    double At(uint64_t index) const;
    // Minimum and maximum of the points [first, end).
    ValueRange Range(uint64_t first, uint64_t end) const;
    // Of every point.
    const ValueRange& All() const { return all_; }
    // The largest x of the series: its last point's number, 0 when empty.
    int64_t LargestX() const { return size_ == 0 ? 0 : int64_t(size_ - 1); }
    // Copies up to count values from first on into out; gives how many were copied.
    size_t Read(uint64_t first, double* out, size_t count) const;
    // Every point in order: f(point number from 0, value).
    template <class F>
    void ForEach(F&& f) const {
        uint64_t index = 0;
        for (const Chunk& chunk : chunks_) {
            const size_t n = chunk.Size();
            if (chunk.reals.empty()) {
                for (size_t i = 0; i < n; ++i)
                    f(index++, double(chunk.ints[i]));
            } else {
                for (size_t i = 0; i < n; ++i)
                    f(index++, chunk.reals[i]);
            }
        }
    }
    void Clear();
    // Bytes held for the points and their summaries.
    size_t MemoryBytes() const;

private:
    struct Chunk {
        std::vector<int32_t> ints;  // while every value fits
        std::vector<double> reals;  // once one did not
        std::vector<ValueRange> blocks;
        ValueRange all;
        size_t Size() const { return reals.empty() ? ints.size() : reals.size(); }
        double At(size_t i) const { return reals.empty() ? double(ints[i]) : reals[i]; }
        ValueRange RawRange(size_t first, size_t end) const;
        ValueRange Range(size_t first, size_t end) const;
    };
    std::vector<Chunk> chunks_;
    uint64_t size_ = 0;
    ValueRange all_;
};

struct XyPoint {
    float x;
    float y;
};

class XyStore {
public:
    static constexpr size_t kChunk = size_t(1) << 16;

    // Adds the end of the next arrow.
    void Append(int64_t x, int64_t y);
    uint64_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    XyPoint At(uint64_t index) const { return chunks_[index / kChunk][index % kChunk]; }
    // Ranges of x and y over every point of the path, its start (0, 0) included.
    const ValueRange& XRange() const { return x_; }
    const ValueRange& YRange() const { return y_; }
    // The largest x among the arrows' starts and ends, exactly; 0 when empty.
    int64_t LargestX() const { return largestX_; }
    size_t Read(uint64_t first, XyPoint* out, size_t count) const;
    // Every arrow end in order: f(x, y).
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& chunk : chunks_)
            for (const XyPoint& p : chunk)
                f(p.x, p.y);
    }
    void Clear();
    size_t MemoryBytes() const;

private:
    std::vector<std::vector<XyPoint>> chunks_;
    uint64_t size_ = 0;
    int64_t largestX_ = 0;
    ValueRange x_, y_;
};
