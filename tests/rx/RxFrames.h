#pragma once
// Frames for the receive tests.

#include <QDir>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CanMessage.h"
#include "FrameText.h"
#include "RxHandOver.h"
#include "TestFrames.h"

// A numbered data frame: its number in the identifier and in D0..D3, so each record is unique.
inline CanMessage Numbered(uint32_t n, uint8_t type = 0) {
    CanMessage m = MakeFrame(n, 1, type);
    std::memcpy(m.Data, &n, sizeof n);
    return m;
}

// Queues records the way the reader thread does: through the package callback.
inline void Receive(RxHandOver& handOver, const std::vector<CanMessage>& frames) {
    for (const CanMessage& m : frames) {
        RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&m), sizeof m);
    }
}
