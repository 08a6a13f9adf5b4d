#pragma once
// The window's sender: hands every frame on to the link's sender and adds the bits of each frame
// the link took (CanFrameBits) to the count the bus load is worked out from. A frame is counted
// when it is handed over, not when the writer thread puts it on the line: a frame dropped from the
// send queue afterwards (the port closed) or taken back before its moment (a timed send stopped
// with frames prepared ahead) was counted all the same, which is at most a few milliseconds'
// worth of frames.
//
// Threads: as the sender it wraps (the user-interface thread).

#include <cstdint>

#include "CanSender.h"

class BitCountingSender : public CanSender {
public:
    explicit BitCountingSender(CanSender& inner) : inner_(inner) {}
    int SendMessage(const CanMessage& message) override;
    bool WaitsForLine() const override { return inner_.WaitsForLine(); }
    bool ReleasesOnTime() const override { return inner_.ReleasesOnTime(); }
    int SendMessageAt(const CanMessage& message, TimePoint due, uint64_t owner) override;
    size_t Withdraw(uint64_t owner, TimePoint after) override { return inner_.Withdraw(owner, after); }

    // Bits of the frames the link took; never reset (the status bar works with differences).
    uint64_t SentBits() const { return sentBits_; }

private:
    int Count(const CanMessage& message, int result);

    CanSender& inner_;
    uint64_t sentBits_ = 0;
};
