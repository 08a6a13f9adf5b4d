#pragma once
// What the send engine needs of the link: send one record, now or at a given moment. LinkSender
// is the one over the CanLink; unit tests record the frames of each tick.
//
// Threads: called on the thread that runs the send engine (the user-interface thread) only; a
// sender never calls back into the engine from another thread.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "CanMessage.h"

class CanSender {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~CanSender() = default;
    // Result as CanLink::Send gives it (0 not sent, 1 sent, 3/4 refused); senders do not look
    // at it.
    virtual int SendMessage(const CanMessage& message) = 0;
    // True when a send may wait for the line (a blocking link): only then is the time a send
    // took forgiven to a timed send's schedule. A send that only queues never waits, so a
    // moment in it is the machine's, and the schedule keeps it.
    virtual bool WaitsForLine() const { return false; }

    // True when SendMessageAt holds a frame until its moment and never lets it out before: only
    // then may the engine prepare ticks ahead of their time.
    virtual bool ReleasesOnTime() const { return false; }
    // Hands the frame over to go out at `due` (the engine's clock), tagged with its owner (a
    // page's key). Same result as SendMessage. A sender that does not release on time sends now.
    virtual int SendMessageAt(const CanMessage& message, TimePoint due, uint64_t owner) {
        (void)due;
        (void)owner;
        return SendMessage(message);
    }
    // Takes back owner's frames due after `after` that have not gone out yet; gives how many.
    // The owner's frames go out in the order they were handed over, so these are its last ones.
    virtual size_t Withdraw(uint64_t owner, TimePoint after) {
        (void)owner;
        (void)after;
        return 0;
    }
};
