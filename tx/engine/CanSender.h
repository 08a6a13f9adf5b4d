#pragma once
// What the send engine needs of the link: send one record. LinkSender is the one over RT_CAN;
// unit tests record the frames of each tick.

#include "CanMessage.h"

class CanSender {
public:
    virtual ~CanSender() = default;
    // Result as RT_CAN::Send gives it (0 not sent, 1 sent, 3/4 refused); senders do not look
    // at it.
    virtual int SendMessage(const CanMessage& message) = 0;
    // True when a send may wait for the line (a blocking link): only then is the time a send
    // took forgiven to a timed send's schedule. A send that only queues never waits, so a
    // moment in it is the machine's, and the schedule keeps it.
    virtual bool WaitsForLine() const { return false; }
};
