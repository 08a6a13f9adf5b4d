#pragma once
// The serial port specialised for the adapter's 16-byte CanMessage packages.

#include "CanMessage.h"
#include "RtCom.h"

enum CanSendResult : int {
    kCanNotSent = 0,  // port closed, or the package was not wholly written
    kCanSent = 1,
    kCanRefusedReply = 3,  // the record's ReplyFlag is 0xFF
    kCanRefusedNull = 4,   // no record given
};

class RT_CAN : public RT_COM {
public:
    RT_CAN();
    ~RT_CAN() override;

    // Controlling thread. RT_COM::kNoTimeLimit waits until the write completes.
    CanSendResult Send(const CanMessage* message, uint32_t timeLimitMs);

protected:
    // Keeps 16-byte packages that are not adapter replies; a reply is dropped after a 1 ms
    // pause and not counted.
    void OnPackage(const uint8_t* payload, uint32_t length) override;
};
