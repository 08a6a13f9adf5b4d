#pragma once
// The adapter's side of the serial link, as the simulator plays it: it cuts what the program
// sends into packages, answers CAN frames (echo, adapter replies, answers to remote frames),
// generates periodic traffic, replays candump logs and injects faults (wrong checksums, noise
// between packages). It speaks either the 16-byte packages or SLCAN: then it answers the
// commands that open and close the channel ("C", "Sn", "O", "L"), the status flags ("F"), the
// version ("V": "V1013") and the serial number ("N": "NA123"), and acknowledges each frame ("z",
// "Z"); bus traffic flows only while the channel is open, and its
// faults are unreadable lines (a frame with a digit that is not hex, a line of noise). It speaks through one
// non-blocking descriptor, normally a pseudo-terminal's master, so tests can run it in-process on a pair of
// their own.
//
// Threads: Run runs on one thread; RequestStop and Stats may be called from any thread (and
// RequestStop from a signal handler). The frame observer runs on Run's thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CanMessage.h"
#include "CaptureLog.h"
#include "FrameCodec.h"
#include "FrameGenerator.h"

enum class AdapterProtocol {
    Package,  // 16-byte CanMessage packages
    Slcan,    // SLCAN's ASCII lines
};

struct AdapterConfig {
    AdapterProtocol protocol = AdapterProtocol::Package;
    uint32_t refuseBitrate = 0;  // SLCAN: "Sn" for this bit rate is refused (BEL); 0: none is
    int32_t statusFlags = 0;     // SLCAN: what "F" answers (0-255); -1: "F" is refused
    bool echo = false;           // every received frame comes back as a received frame
    bool reply = false;          // packages: every received frame is acknowledged (byte 13 = 0xFF)
    bool answerRemote = false;   // a remote frame is answered by a data frame of zeros
    int64_t baud = 0;            // paces sending at baud/10 bytes per second; 0: as fast as taken
    std::vector<GeneratorSetup> generators;
    std::vector<ReplayFrame> replay;
    double replaySpeed = 1.0;  // 0: as fast as the line takes
    bool replayLoop = false;
    uint64_t flood = 0;         // frames sent as fast as the line takes, once
    uint64_t corruptEvery = 0;  // every N-th package gets a wrong checksum; 0 off
    uint64_t noiseEvery = 0;    // random bytes (never 0xAA) after every N-th package; 0 off
    uint64_t seed = 0;          // noise and random data
};

struct AdapterStats {
    uint64_t framesReceived = 0;  // frames from the program (16-byte packages, SLCAN frame lines)
    uint64_t otherPackages = 0;   // packages of another length; SLCAN: commands refused
    uint64_t lostPackages = 0;    // counted by the package parser; SLCAN: unreadable frame lines
    uint64_t packagesQueued = 0;  // packages put on the way to the program
    uint64_t bytesSent = 0;
    uint64_t framesDropped = 0;  // generated or replayed frames dropped because nobody reads
};

class AdapterEngine {
public:
    using FrameObserver = std::function<void(const CanMessage&)>;
    using CommandObserver = std::function<void(const std::string&)>;

    // fd stays owned by the caller and must be non-blocking.
    AdapterEngine(int fd, AdapterConfig config);
    ~AdapterEngine();
    AdapterEngine(const AdapterEngine&) = delete;
    AdapterEngine& operator=(const AdapterEngine&) = delete;

    // Before Run: called for every CAN frame received from the program.
    void SetFrameObserver(FrameObserver observer) { observer_ = std::move(observer); }
    // Before Run: SLCAN, called for every command line received (without its CR), frames too.
    void SetCommandObserver(CommandObserver observer) { commandObserver_ = std::move(observer); }

    // Runs until RequestStop. Gives 0, or the errno of a failure of the descriptor.
    int Run();
    void RequestStop();
    AdapterStats Stats() const;

private:
    using Clock = std::chrono::steady_clock;

    void Produce(Clock::time_point now);
    void ProduceReplay(Clock::time_point now);
    // Moves to the next replayed frame, into the next round of a looped log.
    void AdvanceReplay();
    // Drops every replayed frame due before now, counting it as dropped.
    void SkipReplay(Clock::time_point now);
    // When frame pos falls due, from the start of its round; and the length of one round.
    Clock::duration ReplayOffset(size_t pos) const;
    Clock::duration ReplayCycle() const;
    void HandlePackage(const uint8_t* payload, uint32_t length);
    void HandleFrame(const CanMessage& m);
    void HandleSlcanByte(uint8_t b);
    void HandleSlcanLine(std::string_view line);
    // Restarts the generators, the replay and the flood from now (SLCAN: the channel opened).
    void StartTraffic(Clock::time_point now);
    void Queue(const CanMessage& m);
    void QueueText(std::string_view text);
    void AppendNoise();
    int Flush(Clock::time_point now);
    void Refill(Clock::time_point now);
    size_t Backlog() const { return out_.size() - outHead_; }
    // Frames are waiting to go out as fast as the line takes them (the flood, a replay at speed 0).
    bool AsFastAsTaken() const { return floodLeft_ > 0 || (!replayDone_ && config_.replaySpeed <= 0); }
    Clock::time_point NextDeadline(Clock::time_point now) const;

    int fd_;
    AdapterConfig config_;
    FrameObserver observer_;
    CommandObserver commandObserver_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::mt19937_64 rng_;

    std::atomic<uint64_t> lost_{0};
    PackageParser parser_;
    std::atomic<uint64_t> framesReceived_{0};
    std::atomic<uint64_t> otherPackages_{0};
    std::atomic<uint64_t> packagesQueued_{0};
    std::atomic<uint64_t> bytesSent_{0};
    std::atomic<uint64_t> framesDropped_{0};

    std::vector<uint8_t> out_;
    size_t outHead_ = 0;
    bool writeBlocked_ = false;
    double credit_ = 0;  // bytes the pacing allows now
    Clock::time_point creditTime_;

    Clock::time_point start_;
    std::vector<Clock::time_point> genNext_;
    std::vector<uint64_t> genIndex_;
    size_t replayPos_ = 0;
    bool replayDone_ = true;
    Clock::time_point replayCycleStart_;
    uint64_t floodLeft_ = 0;
    uint64_t floodIndex_ = 0;

    // SLCAN: the command line being read and the channel's state.
    char command_[64] = {};
    size_t commandLength_ = 0;
    bool commandOverlong_ = false;
    bool channelOpen_ = false;
    bool listenOnly_ = false;
    uint32_t bitrate_ = 0;
};
