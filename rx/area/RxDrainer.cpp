#include "RxDrainer.h"

#include <QScopedValueRollback>
#include <algorithm>

#include "RxHandOver.h"
#include "TraceStore.h"

namespace {
// A batch buffer that once held a burst gives its memory back when traffic is light again.
constexpr size_t kKeepCapacity = 1 << 20;
}  // namespace

RxDrainer::RxDrainer(RxHandOver& handOver, int32_t& pendingRemoteCount, TraceStore& trace)
    : handOver_(handOver), pendingRemoteCount_(pendingRemoteCount), trace_(trace) {}

void RxDrainer::SetHold(bool on) {
    if (holding_ == on) return;
    holding_ = on;
    backlog_ = on ? 0 : Held();
}

RxDrainer::TickResult RxDrainer::Tick() {
    TickResult result;
    if (holding_) {
        if (handOver_.Size() == 0 || handOver_.TakeAll(batch_) == 0) return result;
        if (Held() > holdLimit_) {
            // The oldest go first, an eighth of the bound at a time so that erasing from the
            // front stays rare.
            const size_t drop = std::min(Held(), Held() - holdLimit_ + holdLimit_ / 8);
            batch_.erase(batch_.begin() + ptrdiff_t(next_), batch_.begin() + ptrdiff_t(next_ + drop));
            heldDropped_ += drop;
        }
        return result;
    }
    // The chart feeding may open a modal box whose event loop runs this timer again; the inner
    // tick leaves everything to the outer one so that the order of the frames is kept.
    if (ticking_) return result;
    const QScopedValueRollback<bool> busy(ticking_, true);
    for (;;) {
        if (next_ == batch_.size()) {
            batch_.clear();
            next_ = 0;
            if (batch_.capacity() > kKeepCapacity) batch_.shrink_to_fit();
            // An idle tick costs one lock and no allocation: the batch is taken only when there
            // is something to take.
            if (handOver_.Size() == 0 || handOver_.TakeAll(batch_) == 0) break;
        }
        const size_t begin = next_;
        size_t end = batch_.size();
        // A released backlog drains in slices; what comes after it waits its turn.
        if (backlog_ > 0) end = begin + std::min({end - begin, backlog_, kSlice - result.taken});
        size_t i = begin;
        if (!feed_) {
            for (; i < end; ++i) {
                if (batch_[i].Msg.Type == 0) pendingRemoteCount_ = 0;
            }
        } else {
            for (; i < end; ++i) {
                const CanMessage& m = batch_[i].Msg;
                if (m.Type != 0) continue;  // remote frames are shown but not charted
                pendingRemoteCount_ = 0;
                try {
                    feed_(m);
                } catch (...) {
                    result.failed = true;
                    ++i;  // the failing frame is consumed, not fed again
                    break;
                }
            }
        }
        // These records have been handed on: whatever happens next, no later tick takes them
        // again.
        next_ = i;
        result.taken += i - begin;
        backlog_ -= std::min(backlog_, i - begin);
        if (observe_ && i > begin) observe_(batch_.data() + begin, i - begin);
        if (textOn_) {
            trace_.Append(batch_.data() + begin, i - begin);
            result.shown += i - begin;
        }
        if (result.failed) break;
        if (end != batch_.size() && result.taken >= kSlice) break;
    }
    return result;
}
