#pragma once
// The adapter's side of the serial link, as the simulator plays it: it cuts what the program
// sends into packages, answers CAN frames (echo, adapter replies, answers to remote frames),
// generates periodic traffic, replays candump logs and injects faults (wrong checksums, noise
// between packages). It speaks through one non-blocking descriptor, normally a pseudo-terminal's
// master, so tests can run it in-process on a pair of their own.
//
// Threads: Run runs on one thread; RequestStop and Stats may be called from any thread (and
// RequestStop from a signal handler). The frame observer runs on Run's thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "CanMessage.h"
#include "CaptureLog.h"
#include "FrameCodec.h"
#include "FrameGenerator.h"

struct AdapterConfig {
    bool echo = false;          // every received frame comes back as a received frame
    bool reply = false;         // every received frame is acknowledged (byte 13 = 0xFF)
    bool answerRemote = false;  // a remote frame is answered by a data frame of zeros
    int64_t baud = 0;           // paces sending at baud/10 bytes per second; 0: as fast as taken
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
    uint64_t framesReceived = 0;  // 16-byte packages from the program
    uint64_t otherPackages = 0;   // packages of another length
    uint64_t lostPackages = 0;    // counted by the package parser
    uint64_t packagesQueued = 0;  // packages put on the way to the program
    uint64_t bytesSent = 0;
    uint64_t framesDropped = 0;  // generated or replayed frames dropped because nobody reads
};

class AdapterEngine {
public:
    using FrameObserver = std::function<void(const CanMessage&)>;

    // fd stays owned by the caller and must be non-blocking.
    AdapterEngine(int fd, AdapterConfig config);
    ~AdapterEngine();
    AdapterEngine(const AdapterEngine&) = delete;
    AdapterEngine& operator=(const AdapterEngine&) = delete;

    // Before Run: called for every CAN frame received from the program.
    void SetFrameObserver(FrameObserver observer) { observer_ = std::move(observer); }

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
    void Queue(const CanMessage& m);
    void AppendNoise();
    int Flush(Clock::time_point now);
    void Refill(Clock::time_point now);
    size_t Backlog() const { return out_.size() - outHead_; }
    Clock::time_point NextDeadline(Clock::time_point now) const;

    int fd_;
    AdapterConfig config_;
    FrameObserver observer_;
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
};
