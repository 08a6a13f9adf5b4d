#pragma once
// A pseudo-terminal pair in raw mode standing in for the adapter: the link opens the slave by its
// path, the test plays the adapter on the master side. The test keeps its own slave descriptor
// open, so the link's open, close and reopen never hang the pair up.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CanMessage.h"

class PtyPair {
public:
    enum class Mode {
        Raw,
        // As a new pair starts, with the line discipline's translations spelt out: CR to NL on
        // input (ICRNL), XON/XOFF flow control (IXON), echo, canonical lines, NL to CR NL on
        // output (OPOST, ONLCR). Whoever opens the slave must make it raw itself.
        Cooked,
    };

    explicit PtyPair(Mode mode = Mode::Raw);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    // The adapter's end, non-blocking; -1 after CloseMaster.
    int Master() const { return master_; }
    // The test's own descriptor of the link's end.
    int Slave() const { return slave_; }

    // Writes every byte. The master is non-blocking: a full line is waited out, up to `stall`
    // each time it stops taking bytes. False when it stayed full that long or the write failed.
    bool WriteAll(const uint8_t* bytes, size_t count, std::chrono::milliseconds stall = kStall);
    bool WriteAll(const std::vector<uint8_t>& bytes, std::chrono::milliseconds stall = kStall);
    // The package of one record, as the adapter sends it.
    bool WriteFrame(const CanMessage& message, std::chrono::milliseconds stall = kStall);
    // The package of message with its 8-bit sum spoiled, so the parser counts one lost package.
    // Only a package without escapes can be spoiled this way; false for any other.
    bool WriteSpoiledFrame(const CanMessage& message);

    // Bytes arriving on the master until count came or the limit passed; gives what came.
    std::vector<uint8_t> Read(size_t count, std::chrono::milliseconds limit);
    // What is waiting on the master now, at most max bytes; never blocks.
    std::vector<uint8_t> ReadAvailable(size_t max);
    // Everything that arrives until the line has been quiet for `quiet`.
    std::vector<uint8_t> Drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(50));
    // Closes the master: to the link this looks like an unplugged adapter.
    void CloseMaster();

private:
    static constexpr std::chrono::milliseconds kStall{5000};

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
