#pragma once
// The hand-over of received frames to the user-interface thread: from the link's reader thread,
// and from the window's own opening of a capture log. RxCallback and PutAll hold RxQueueLock
// only to append; the user-interface thread takes records out under the same lock and does
// everything else without it. Nothing takes another lock while holding RxQueueLock.
//
// Threads: RxCallback and RxFrames run on the adapter's own thread (the serial link's reader
// thread, the Qt SerialBus device's thread); every other function belongs to the user-interface
// thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "CanMessage.h"

class CanLink;

struct RxHandOver {
    // The package callback; user is the RxHandOver. Appends a copy of a 16-byte payload with
    // its time.
    static void RxCallback(void* user, const uint8_t* payload, uint32_t length, int64_t micros);
    // The frame callback of CanLink; user is the RxHandOver. Appends the frames in order, under
    // one lock.
    static void RxFrames(void* user, const RxFrame* frames, size_t count);
    // Registers RxFrames on the link with this hand-over as user pointer.
    void Attach(CanLink& link);

    // Appends count records, in order, under one lock.
    void PutAll(const RxFrame* records, size_t count);
    // Takes the first record; false when the queue is empty.
    bool TakeOne(RxFrame& out);
    // Moves every queued record to the end of out, in arrival order; gives how many were moved.
    size_t TakeAll(std::vector<RxFrame>& out);
    size_t Size();

private:
    std::deque<RxFrame> RxQueue;
    std::mutex RxQueueLock;
    // The queue swapped out by TakeAll.
    std::deque<RxFrame> taken_;
};
