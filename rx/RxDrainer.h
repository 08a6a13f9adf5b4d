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
    void SetTextOn(bool on) { textOn_ = on; }
    bool TextOn() const { return textOn_; }
    // Records taken out of the queue that wait for the next tick (after a failed feed).
    size_t Held() const { return batch_.size() - next_; }

private:
    RxHandOver& handOver_;
    int32_t& pendingRemoteCount_;
    TraceStore& trace_;
    Feed feed_;
    bool textOn_ = true;
    bool ticking_ = false;
    std::vector<CanMessage> batch_;
    size_t next_ = 0;  // first record of batch_ not yet processed
};
