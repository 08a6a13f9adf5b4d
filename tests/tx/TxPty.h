#pragma once
// A raw pseudo-terminal pair for the transmit tests: the link opens the slave by its path, the
// test reads what was written on the master. The test keeps the slave open itself so that the
// link's close never hangs the pair up. Also the CanSender over a real RT_CAN.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "CanSender.h"
#include "RtCan.h"

class TxPty {
public:
    TxPty();
    ~TxPty();
    TxPty(const TxPty&) = delete;
    TxPty& operator=(const TxPty&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& path() const { return path_; }
    int master() const { return master_; }

    // Bytes that arrive on the master until count came or the limit passed.
    std::vector<uint8_t> Read(size_t count, std::chrono::milliseconds limit);
    // What is waiting on the master now, at most max bytes; never blocks.
    std::vector<uint8_t> ReadAvailable(size_t max);
    // Everything that arrives until the line has been quiet for `quiet`.
    std::vector<uint8_t> Drain(std::chrono::milliseconds quiet);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// The package of one record exactly as the link must put it on the wire.
std::vector<uint8_t> ExpectedPackage(const CanMessage& m);

class RtCanSender : public CanSender {
public:
    explicit RtCanSender(RT_CAN& can) : can_(can) {}
    int SendMessage(const CanMessage& message) override { return can_.Send(&message, RT_COM::kNoTimeLimit); }

private:
    RT_CAN& can_;
};
