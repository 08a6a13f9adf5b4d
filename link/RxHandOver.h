#pragma once
// The hand-over of received frames from the link's reader thread to the user-interface thread.
// RxCallback runs on the reader thread and holds RxQueueLock only to append one record; the
// user-interface thread takes records out under the same lock and does everything else without
// it. Besides the link's own send-queue lock, RxQueueLock is the only lock in the system; nothing
// takes another lock while holding either.

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "CanMessage.h"

class RT_COM;

struct RxHandOver {
    std::deque<RxFrame> RxQueue;
    std::mutex RxQueueLock;

    // The package callback; user is the RxHandOver. Appends a copy of a 16-byte payload with
    // its time.
    static void RxCallback(void* user, const uint8_t* payload, uint32_t length, int64_t micros);
    // Registers RxCallback on the link with this hand-over as user pointer.
    void Attach(RT_COM& link);

    // User-interface thread: take the first record; false when the queue is empty.
    bool TakeOne(RxFrame& out);
    // User-interface thread: move every queued record to the end of out, in arrival order;
    // gives how many were moved.
    size_t TakeAll(std::vector<RxFrame>& out);
    size_t Size();

private:
    // User-interface thread only: the queue swapped out by TakeAll.
    std::deque<RxFrame> taken_;
};
