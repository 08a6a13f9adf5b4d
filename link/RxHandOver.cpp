#include "RxHandOver.h"

#include <cstring>

#include "CanLink.h"

void RxHandOver::RxCallback(void* user, const uint8_t* payload, uint32_t length, int64_t micros) {
    if (user == nullptr || length != sizeof(CanMessage)) return;
    RxFrame m;
    std::memcpy(&m.Msg, payload, sizeof m.Msg);
    m.Stamp = RxFrame::MakeStamp(micros, false);
    auto* self = static_cast<RxHandOver*>(user);
    std::lock_guard<std::mutex> lock(self->RxQueueLock);
    self->RxQueue.push_back(m);
}

void RxHandOver::RxFrames(void* user, const RxFrame* frames, size_t count) {
    if (user != nullptr) static_cast<RxHandOver*>(user)->PutAll(frames, count);
}

void RxHandOver::Attach(CanLink& link) {
    link.SetFrameCallback(&RxHandOver::RxFrames, this);
}

void RxHandOver::PutAll(const RxFrame* records, size_t count) {
    if (count == 0) return;
    std::lock_guard<std::mutex> lock(RxQueueLock);
    RxQueue.insert(RxQueue.end(), records, records + count);
}

bool RxHandOver::TakeOne(RxFrame& out) {
    std::lock_guard<std::mutex> lock(RxQueueLock);
    if (RxQueue.empty()) return false;
    out = RxQueue.front();
    RxQueue.pop_front();
    return true;
}

size_t RxHandOver::TakeAll(std::vector<RxFrame>& out) {
    {
        // Only the swap happens under the lock, so the reader thread is never held up by a copy.
        std::lock_guard<std::mutex> lock(RxQueueLock);
        if (RxQueue.empty()) return 0;
        taken_.swap(RxQueue);
    }
    out.insert(out.end(), taken_.begin(), taken_.end());
    const size_t n = taken_.size();
    // The emptied queue is kept for the next swap, so an idle tick allocates nothing.
    taken_.clear();
    return n;
}

size_t RxHandOver::Size() {
    std::lock_guard<std::mutex> lock(RxQueueLock);
    return RxQueue.size();
}
