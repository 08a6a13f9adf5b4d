#pragma once
// The bits the frames of one link took on the bus, for the bus load (CanFrameBits): received
// frames as the adapter hands them over, before anything above the link holds them, and sent
// frames as the writer puts them wholly on the line. A frame queued and then withdrawn, dropped
// at Close, cut short on the line or refused never counts. The counter stands between an adapter
// and whoever registered the frame callback and release observer: it counts each call, then
// passes it on.
//
// Threads: SetFrameCallback, SetReleaseObserver and AttachTo on the controlling thread while
// the adapter is closed (its threads read the registered pair without a lock); OnFrames and
// OnRelease on the adapter's threads; CountSent on the controlling thread; Received and Sent on
// any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "CanLink.h"

class BusBitCounter {
public:
    BusBitCounter() = default;
    BusBitCounter(const BusBitCounter&) = delete;
    BusBitCounter& operator=(const BusBitCounter&) = delete;

    // Registers the counter as the adapter's frame callback and release observer; false while
    // the adapter is open (it refuses them then).
    bool AttachTo(CanLink& adapter);
    // Where the counted calls go on to.
    void SetFrameCallback(CanLink::FrameCallback callback, void* user);
    void SetReleaseObserver(CanLink::ReleaseObserver observer, void* user);

    // A blocking send put this frame on the line (no writer thread reports it then).
    void CountSent(const CanMessage& message);

    // Totals since the counter was made; never reset (readers work with differences).
    uint64_t Received() const { return received_.load(std::memory_order_relaxed); }
    uint64_t Sent() const { return sent_.load(std::memory_order_relaxed); }

    static void OnFrames(void* self, const RxFrame* frames, size_t count);
    static void OnRelease(void* self, const LinkRelease& release);

private:
    std::atomic<uint64_t> received_{0};
    std::atomic<uint64_t> sent_{0};
    CanLink::FrameCallback frameCallback_ = nullptr;
    void* frameUser_ = nullptr;
    CanLink::ReleaseObserver releaseObserver_ = nullptr;
    void* releaseUser_ = nullptr;
};
