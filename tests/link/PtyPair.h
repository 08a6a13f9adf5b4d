#pragma once
// A pseudo-terminal pair in raw mode. The test plays the adapter on the master side and keeps the
// slave open itself, so the link's own open and close never hang the pair up.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CanMessage.h"

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& path() const { return path_; }
    int master() const { return master_; }
    int slave() const { return slave_; }

    void WriteAll(const std::vector<uint8_t>& bytes);
    // Reads until count bytes came or the time is up; gives what came.
    std::vector<uint8_t> Read(size_t count, std::chrono::milliseconds limit);
    // Bytes waiting on the master side after a short quiet spell.
    std::vector<uint8_t> Drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(50));
    // Closes the master: to the link this looks like an unplugged adapter.
    void CloseMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// The framed package of one record, as the adapter sends it.
std::vector<uint8_t> EncodeRecord(const CanMessage& m);
std::vector<uint8_t> EncodeBytes(const std::vector<uint8_t>& payload);
CanMessage MakeRecord(uint32_t id, uint8_t seed, uint8_t format = 0, uint8_t type = 0);

// Polls pred every millisecond until it holds or the limit passes.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(5));
