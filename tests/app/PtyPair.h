#pragma once
// A pseudo-terminal pair in raw mode standing in for the adapter: the program opens the slave
// path, the test writes the adapter's packages on the master side. The slave descriptor stays
// open here, so the master never sees a hang-up while the program's side is closed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "CanMessage.h"

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }

    // Writes every byte (the master is non-blocking; a full buffer is waited out up to
    // timeoutMs). False when the time ran out.
    bool WriteAll(const uint8_t* bytes, size_t count, int timeoutMs = 5000);
    bool WriteFrame(const CanMessage& message, int timeoutMs = 5000);
    // The package of message with its 8-bit sum spoiled: the parser counts one lost package.
    bool WriteSpoiledFrame(const CanMessage& message);

    static CanMessage DataFrame(uint32_t id, uint8_t first);
    static CanMessage RemoteFrame(uint32_t id);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
