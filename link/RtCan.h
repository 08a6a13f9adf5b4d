#pragma once
// The serial port specialised for the adapter's 16-byte CanMessage packages.

#include "CanMessage.h"
#include "RtCom.h"

enum CanSendResult : int {
    kCanNotSent = 0,       // port closed, or (blocking) the package was not wholly written
    kCanSent = 1,          // blocking: on the line; queued: in the send queue
    kCanRefusedReply = 3,  // the record's ReplyFlag is 0xFF
    kCanRefusedNull = 4,   // no record given
    // Queued sends only; both are counted in RefusedSends.
    kCanRefusedQueueFull = 5,  // the adapter takes no bytes and the send queue is full
    kCanRefusedLinkDown = 6,   // the line hung up or failed three times in a row
};

class RT_CAN : public RT_COM {
public:
    RT_CAN();
    ~RT_CAN() override;

    // Controlling thread. Blocking mode: writes, waiting up to the limit (RT_COM::kNoTimeLimit:
    // until the write completes). Queued mode: queues and returns at once; the limit is not used.
    CanSendResult Send(const CanMessage* message, uint32_t timeLimitMs);
    // Controlling thread. Queued mode: queues the record to reach the line at `due` (monotonic
    // clock), never before, withdrawable by owner (not 0) until then (WithdrawQueued). Blocking
    // mode: writes at once, as Send with no time limit.
    CanSendResult SendAt(const CanMessage* message, TimePoint due, uint64_t owner);

protected:
    // Keeps 16-byte packages that are not adapter replies; a reply is dropped after a 1 ms
    // pause and not counted.
    void OnPackage(const uint8_t* payload, uint32_t length, int64_t micros) override;

private:
    static CanSendResult Queued(QueueResult result);
};
