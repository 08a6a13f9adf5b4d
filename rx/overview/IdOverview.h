#pragma once
// The per-identifier overview of received frames: one row per identifier, format and type, fed
// with the same drained frames as the trace (received ones and those of an opened capture log,
// each with its own time). A row keeps the frame count, the last length and data bytes, which
// data bytes changed and when that was seen (for a highlight that fades over kFadeMicros), the
// last 16 intervals between the row's frames and the last receive time.
//
// Period and jitter are worked out from the 16 intervals when asked: the period is their mean,
// the jitter their standard deviation (population form, over the intervals held). An interval
// is only taken between two frames whose times are known and do not go backwards, that came the
// same way (both received or both from a capture log) and in the same opening of the port: a
// frame older than the row's last one, one that came the other way, and the first one after
// StartIntervalsAgain start the row's intervals again, since a time between two clocks, or
// across the time the port was closed, is no period of the bus.
//
// Bounds: at most MaxRows() rows (65,536 unless given); frames of identifiers past that are
// counted in one further row, "其他ID", never dropped silently. A row takes at most 256 bytes:
// its record (RowBytes) plus its share of the hash table. Rows live in fixed blocks, so a row
// keeps its place (its index) until Clear, and growing never copies the rows.
//
// Cost per frame: one open-addressing hash lookup and a few stores; nothing is allocated
// except when a new identifier makes a new row.
//
// Threads: user-interface thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CanMessage.h"

class IdOverview {
public:
    static constexpr size_t kDefaultMaxRows = 65536;
    static constexpr int kIntervals = 16;
    // A changed byte is highlighted for this long after its change was seen.
    static constexpr int64_t kFadeMicros = 2'000'000;

    struct Row {
        uint32_t Id = 0;
        uint8_t Format = 0;  // 0 standard, 1 extended
        uint8_t Type = 0;    // 0 data, 1 remote
        uint8_t Len = 0;
        // Bytes that changed at least once since the row began (bit i: byte i).
        uint8_t ChangedMask = 0;
        uint8_t Data[8] = {};
        uint64_t Count = 0;
        // The last frame's own time (microseconds since 1970, 0: unknown) and whether it came
        // from a capture log.
        int64_t LastMicros = 0;
        bool LastFromLog = false;
        uint8_t IntervalCount = 0;  // intervals held, up to kIntervals
        uint8_t IntervalNext = 0;   // where the next interval goes
        // The opening of the port (IdOverview's count of StartIntervalsAgain) of the last frame.
        uint32_t Opening = 0;
        // Intervals in microseconds (an interval longer than about 71 minutes is held as that).
        std::array<uint32_t, kIntervals> Intervals{};
        // When each byte's last change was seen (the clock given to Add), 0: never.
        std::array<int64_t, 8> ChangedSeen{};

        // The mean of the intervals held, in microseconds; negative when none is held.
        double PeriodMicros() const;
        // The standard deviation of the intervals held, in microseconds; negative when none is held.
        double JitterMicros() const;
        // How strongly byte i is highlighted at `seenNow`: 1 just after its change, falling
        // linearly to 0 after kFadeMicros.
        double Highlight(int byte, int64_t seenNow) const;
    };
    static constexpr size_t RowBytes = sizeof(Row);

    explicit IdOverview(size_t maxRows = kDefaultMaxRows);
    ~IdOverview();
    IdOverview(const IdOverview&) = delete;
    IdOverview& operator=(const IdOverview&) = delete;

    // Frames in the order they were drained; `seenNow` is the window's clock (microseconds, any
    // monotonic origin) at which they were taken: the time a change is highlighted from.
    void Add(const RxFrame* frames, size_t count, int64_t seenNow);
    void Add(const RxFrame& frame, int64_t seenNow) { Add(&frame, 1, seenNow); }

    // The port was opened again: the next frame of each row starts its intervals again. Nothing
    // else of the rows changes; the cost does not grow with the rows.
    void StartIntervalsAgain() { ++opening_; }

    // Rows in the order their identifiers first came (their index stays until Clear).
    size_t RowCount() const { return rowCount_; }
    const Row& At(size_t index) const { return blocks_[index >> kBlockShift][index & kBlockMask]; }
    // The row of an identifier, format and type, or -1.
    long Find(uint32_t id, uint8_t format, uint8_t type) const;
    size_t MaxRows() const { return maxRows_; }

    // The "其他ID" row: frames of identifiers that found no room, their last time.
    uint64_t OtherCount() const { return otherCount_; }
    int64_t OtherLastMicros() const { return otherLastMicros_; }

    // Frames taken since the last Clear (every row's count and the other row's).
    uint64_t Total() const { return total_; }
    // The latest `seenNow` at which any byte changed (0: none); a view keeps repainting until
    // this is kFadeMicros old.
    int64_t LastChangeSeen() const { return lastChangeSeen_; }
    // Bumped by every Add that took a frame and by Clear: a view compares it to know whether
    // anything changed.
    uint64_t Generation() const { return generation_; }
    // Bumped by every Clear: a view that saw rows before must take them all again.
    uint64_t Clears() const { return clears_; }

    // Memory held for the rows and the hash table, in bytes.
    size_t MemoryBytes() const;

    // Every row and count go; the memory of the rows is given back.
    void Clear();

private:
    static constexpr size_t kBlockShift = 8;
    static constexpr size_t kBlockRows = size_t(1) << kBlockShift;
    static constexpr size_t kBlockMask = kBlockRows - 1;

    static uint64_t Key(uint32_t id, uint8_t format, uint8_t type) {
        return uint64_t(id) | (uint64_t(format & 1) << 32) | (uint64_t(type & 1) << 33);
    }
    static uint32_t Hash(uint64_t key);
    Row& RowAt(size_t index) { return blocks_[index >> kBlockShift][index & kBlockMask]; }
    // The row for the frame's key, made when new; nullptr when there is no room for it.
    Row* Lookup(const CanMessage& m);
    void Grow();

    size_t maxRows_;
    std::vector<std::unique_ptr<Row[]>> blocks_;
    size_t rowCount_ = 0;
    // Open addressing: row index + 1, 0 for an empty slot; the size is a power of two and at
    // most half full.
    std::vector<uint32_t> slots_;
    uint64_t otherCount_ = 0;
    int64_t otherLastMicros_ = 0;
    uint64_t total_ = 0;
    int64_t lastChangeSeen_ = 0;
    uint64_t generation_ = 0;
    uint64_t clears_ = 0;
    uint32_t opening_ = 0;
};
