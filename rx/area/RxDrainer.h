#pragma once
// The work of one receive tick without any window: take every record out of the received-frame
// queue, reset PendingRemoteCount on a data frame, keep the record's line in the trace while the
// text display is on, and hand each data frame to the chart feeding inside a guard.
//
// Records are taken out in batches (one lock per batch); each record is then treated exactly as
// if it had been taken alone. When the chart feeding throws, the tick ends at once: the lines
// gathered so far stay (including the failing frame's, which was gathered before it was fed),
// the failing frame is not fed again, and the records taken after it wait for the next tick,
// ahead of anything still queued.
//
// Hold mode (while the series editor is open): a tick still empties the queue, so the reader
// thread never backs up, but keeps the records in a bounded held buffer instead of showing and
// feeding them. Once released, the held records are shown and fed in order, at most kSlice per
// tick, so the window stays responsive while a long backlog drains. When the held buffer is full
// the oldest held records are dropped and counted (HeldDropped), never silently.
//
// Threads: user-interface thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "CanMessage.h"

struct RxHandOver;
class TraceStore;

class RxDrainer {
public:
    using Feed = std::function<void(const CanMessage&)>;

    struct TickResult {
        size_t taken = 0;     // records processed in this tick
        size_t shown = 0;     // lines added to the trace
        bool failed = false;  // the chart feeding threw; the tick ended at that frame
    };

    RxDrainer(RxHandOver& handOver, int32_t& pendingRemoteCount, TraceStore& trace);

    TickResult Tick();

    void SetFeed(Feed feed) { feed_ = std::move(feed); }
    // Called with every run of records a tick has handed on (shown or not, data and remote
    // frames alike), in order, once they are past the chart feeding: the per-identifier overview
    // and the bus load's bit count read the same frames as the trace.
    using Observe = std::function<void(const RxFrame* frames, size_t count)>;
    void SetObserve(Observe observe) { observe_ = std::move(observe); }
    void SetTextOn(bool on) { textOn_ = on; }
    bool TextOn() const { return textOn_; }
    // Records taken out of the queue that wait for a later tick (after a failed feed, or while
    // held).
    size_t Held() const { return batch_.size() - next_; }

    // Hold mode on or off; off starts draining the held records in slices.
    void SetHold(bool on);
    // Held records dropped because the held buffer was full.
    uint64_t HeldDropped() const { return heldDropped_; }
    // The held buffer's bound (tests give a small one).
    void SetHoldLimit(size_t records) { holdLimit_ = records ? records : 1; }

    // Records shown and fed per tick while a released backlog drains.
    static constexpr size_t kSlice = 10000;
    // Held records at most by default (24 bytes each).
    static constexpr size_t kHoldLimit = size_t(4) << 20;

private:
    RxHandOver& handOver_;
    int32_t& pendingRemoteCount_;
    TraceStore& trace_;
    Feed feed_;
    Observe observe_;
    bool textOn_ = true;
    bool ticking_ = false;
    std::vector<RxFrame> batch_;
    size_t next_ = 0;  // first record of batch_ not yet processed
    bool holding_ = false;
    size_t backlog_ = 0;  // released held records still to drain in slices
    size_t holdLimit_ = kHoldLimit;
    uint64_t heldDropped_ = 0;
};
