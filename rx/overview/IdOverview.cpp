/*
 * Keeps the rows in blocks of 256 that are allocated on demand, and finds them by key through an
 * open-addressing table of row indices that Grow rebuilds at twice the size. Add drives the work.
 * For each frame, Lookup finds or makes the row; then the byte changes, the interval ring and the
 * last-frame fields are updated in that order, since the first two compare against the previous
 * frame's values. Period, jitter and highlight are computed from a row when asked.
 */
#include "IdOverview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

static_assert(IdOverview::RowBytes <= 192, "a row and its share of the hash table stay within 256 bytes");

double IdOverview::Row::PeriodMicros() const {
    // Negative marks "no interval yet", apart from any real mean; e.g. intervals 10000, 10000 and
    // 13000 give 11000.
    if (IntervalCount == 0) return -1.0;
    uint64_t sum = 0;
    for (int i = 0; i < IntervalCount; ++i)
        sum += Intervals[size_t(i)];
    return double(sum) / IntervalCount;
}

double IdOverview::Row::JitterMicros() const {
    if (IntervalCount == 0) return -1.0;
    // Population form, dividing by the count and not count - 1; e.g. intervals 9000 and 11000 give
    // mean 10000 and jitter 1000.
    const double mean = PeriodMicros();
    double squares = 0;
    for (int i = 0; i < IntervalCount; ++i) {
        const double d = double(Intervals[size_t(i)]) - mean;
        squares += d * d;
    }
    return std::sqrt(squares / IntervalCount);
}

double IdOverview::Row::Highlight(int byte, int64_t seenNow) const {
    if (byte < 0 || byte >= 8) return 0.0;
    const int64_t seen = ChangedSeen[size_t(byte)];
    // 0 means never changed, so a change recorded with a seenNow of 0 reads as no change.
    if (seen == 0) return 0.0;
    const int64_t age = seenNow - seen;
    if (age <= 0) return 1.0;
    if (age >= kFadeMicros) return 0.0;
    // Linear fade: with kFadeMicros at 2,000,000, an age of 500,000 gives 0.75.
    return 1.0 - double(age) / double(kFadeMicros);
}

// At least one row, so a maxRows of 0 still leaves room for the first identifier.
IdOverview::IdOverview(size_t maxRows) : maxRows_(std::max<size_t>(1, maxRows)) {}

IdOverview::~IdOverview() = default;

uint32_t IdOverview::Hash(uint64_t key) {
    // A 64-bit multiplicative mix: neighbouring identifiers land far apart.
    key *= 0x9E3779B97F4A7C15ull;
    return uint32_t(key >> 32);
}

long IdOverview::Find(uint32_t id, uint8_t format, uint8_t type) const {
    if (slots_.empty()) return -1;
    const uint64_t key = Key(id, format, type);
    const size_t mask = slots_.size() - 1;
    for (size_t s = Hash(key) & mask;; s = (s + 1) & mask) {
        const uint32_t slot = slots_[s];
        // An empty slot ends the probe; Lookup keeps the table at most half full, so the loop
        // always reaches one.
        if (slot == 0) return -1;
        const Row& row = At(slot - 1);
        if (Key(row.Id, row.Format, row.Type) == key) return long(slot - 1);
    }
}

void IdOverview::Grow() {
    // Starts at 64 slots and doubles. Every row is inserted again, since a row's slot depends on
    // the mask.
    const size_t size = slots_.empty() ? 64 : slots_.size() * 2;
    slots_.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t i = 0; i < rowCount_; ++i) {
        const Row& row = At(i);
        size_t s = Hash(Key(row.Id, row.Format, row.Type)) & mask;
        while (slots_[s] != 0)
            s = (s + 1) & mask;
        // Stores index + 1, so that 0 can keep meaning empty.
        slots_[s] = uint32_t(i + 1);
    }
}

IdOverview::Row* IdOverview::Lookup(const CanMessage& m) {
    // Any nonzero format or type folds to 1, matching the single bit Key keeps for each.
    const uint8_t format = m.Format ? 1 : 0;
    const uint8_t type = m.Type ? 1 : 0;
    const uint64_t key = Key(m.MsgID, format, type);
    if (!slots_.empty()) {
        const size_t mask = slots_.size() - 1;
        for (size_t s = Hash(key) & mask;; s = (s + 1) & mask) {
            const uint32_t slot = slots_[s];
            if (slot == 0) break;
            Row& row = RowAt(slot - 1);
            if (Key(row.Id, row.Format, row.Type) == key) return &row;
        }
    }
    // Checked only after the search, so existing rows keep counting at the limit; only new
    // identifiers go to the other row.
    if (rowCount_ >= maxRows_) return nullptr;
    // At most half full, so every probe ends at an empty slot soon.
    if ((rowCount_ + 1) * 2 > slots_.size()) Grow();
    // Index 256 opens block 1. Earlier blocks never move, so row references and indices stay
    // valid.
    if ((rowCount_ >> kBlockShift) == blocks_.size()) blocks_.push_back(std::make_unique<Row[]>(kBlockRows));
    const size_t index = rowCount_++;
    Row& row = RowAt(index);
    row = Row{};
    row.Id = m.MsgID;
    row.Format = format;
    row.Type = type;
    const size_t mask = slots_.size() - 1;
    // Probed again because Grow may have changed the mask since the search.
    size_t s = Hash(key) & mask;
    while (slots_[s] != 0)
        s = (s + 1) & mask;
    slots_[s] = uint32_t(index + 1);
    return &row;
}

void IdOverview::Add(const RxFrame* frames, size_t count, int64_t seenNow) {
    if (count == 0) return;
    ++generation_;
    total_ += count;
    for (size_t f = 0; f < count; ++f) {
        const RxFrame& frame = frames[f];
        const CanMessage& m = frame.Msg;
        const int64_t micros = frame.Micros();
        Row* row = Lookup(m);
        if (!row) {
            ++otherCount_;
            // A frame of unknown time (0) leaves the last known time in place.
            if (micros != 0) otherLastMicros_ = micros;
            continue;
        }
        // A remote frame carries no data; a data frame's bytes past its length are not its own.
        uint8_t data[8] = {};
        if (m.Type == 0) std::memcpy(data, m.Data, std::min<size_t>(m.DataLen, 8));
        // A row's first frame only sets its data: there is nothing to compare with and no interval
        // yet.
        if (row->Count > 0) {
            uint64_t before = 0, now = 0;
            std::memcpy(&before, row->Data, 8);
            std::memcpy(&now, data, 8);
            uint64_t diff = before ^ now;
            if (row->Len != m.DataLen) {
                // Bytes that came or went with a new length changed too.
                const int lo = std::min<int>(std::min<int>(row->Len, m.DataLen), 8);
                const int hi = std::min<int>(std::max<int>(row->Len, m.DataLen), 8);
                for (int i = lo; i < hi; ++i)
                    diff |= uint64_t(0xFF) << (8 * i);
            }
            if (diff != 0) {
                for (int i = 0; i < 8; ++i) {
                    if ((diff >> (8 * i)) & 0xFF) {
                        row->ChangedMask |= uint8_t(1u << i);
                        row->ChangedSeen[size_t(i)] = seenNow;
                    }
                }
                lastChangeSeen_ = seenNow;
            }
            const bool sameClock = row->Opening == opening_ && row->LastFromLog == frame.FromLog();
            // A change of clock or a time going backwards drops the held intervals, and this frame
            // becomes the new start.
            if (!sameClock || (micros != 0 && row->LastMicros != 0 && micros < row->LastMicros)) {
                row->IntervalCount = 0;
                row->IntervalNext = 0;
            } else if (micros != 0 && row->LastMicros != 0) {
                const uint64_t interval = uint64_t(micros - row->LastMicros);
                row->Intervals[row->IntervalNext] =
                    uint32_t(std::min<uint64_t>(interval, std::numeric_limits<uint32_t>::max()));
                // A ring of kIntervals: once full, the oldest interval is overwritten and the
                // count stays at 16.
                row->IntervalNext = uint8_t((row->IntervalNext + 1) % kIntervals);
                if (row->IntervalCount < kIntervals) ++row->IntervalCount;
            }
        }
        std::memcpy(row->Data, data, 8);
        row->Len = m.DataLen;
        ++row->Count;
        // Kept across frames of unknown time, so the next timed frame is measured from the last
        // timed one.
        if (micros != 0) row->LastMicros = micros;
        row->LastFromLog = frame.FromLog();
        row->Opening = opening_;
    }
}

size_t IdOverview::MemoryBytes() const {
    // Counts whole blocks, including unused rows in the last one, plus the capacities of both
    // vectors.
    return blocks_.size() * kBlockRows * sizeof(Row) + blocks_.capacity() * sizeof(blocks_[0]) +
           slots_.capacity() * sizeof(uint32_t);
}

void IdOverview::Clear() {
    blocks_.clear();
    // Asks the vectors to release their storage, so MemoryBytes drops as well.
    blocks_.shrink_to_fit();
    slots_.clear();
    slots_.shrink_to_fit();
    rowCount_ = 0;
    otherCount_ = 0;
    otherLastMicros_ = 0;
    total_ = 0;
    lastChangeSeen_ = 0;
    // Both counters move, so a view sees a change and knows to take all rows again.
    ++generation_;
    ++clears_;
}
