/*
 * Counts the bus bits of one link's frames by standing between an adapter and the real callbacks.
 * AttachTo installs the static OnFrames and OnRelease with this object as their user pointer, and
 * each adds to an atomic total before forwarding the call to the pair stored by the setters.
 */
#include "BusBitCounter.h"

#include "FrameBits.h"

bool BusBitCounter::AttachTo(CanLink& adapter) {
    // && stops at the first refusal, so when the frame callback is refused the release observer is
    // never registered.
    return adapter.SetFrameCallback(&BusBitCounter::OnFrames, this) &&
           adapter.SetReleaseObserver(&BusBitCounter::OnRelease, this);
}

void BusBitCounter::SetFrameCallback(CanLink::FrameCallback callback, void* user) {
    frameCallback_ = callback;
    frameUser_ = user;
}

void BusBitCounter::SetReleaseObserver(CanLink::ReleaseObserver observer, void* user) {
    releaseObserver_ = observer;
    releaseUser_ = user;
}

void BusBitCounter::CountSent(const CanMessage& message) {
    sent_.fetch_add(CanFrameBits(message), std::memory_order_relaxed);
}

void BusBitCounter::OnFrames(void* self, const RxFrame* frames, size_t count) {
    auto* counter = static_cast<BusBitCounter*>(self);
    uint64_t bits = 0;
    for (size_t i = 0; i < count; ++i)
        bits += CanFrameBits(frames[i].Msg);
    counter->received_.fetch_add(bits, std::memory_order_relaxed);
    if (counter->frameCallback_ != nullptr) counter->frameCallback_(counter->frameUser_, frames, count);
}

void BusBitCounter::OnRelease(void* self, const LinkRelease& release) {
    auto* counter = static_cast<BusBitCounter*>(self);
    // Only a release whose frame went wholly onto the line counts, and release.bits already holds
    // its CanFrameBits value.
    if (release.whole) counter->sent_.fetch_add(release.bits, std::memory_order_relaxed);
    if (counter->releaseObserver_ != nullptr) counter->releaseObserver_(counter->releaseUser_, release);
}
