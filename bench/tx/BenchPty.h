#pragma once
// Pieces of the transmit benchmarks: a raw pseudo-terminal pair (the link opens the slave), a
// thread that times every package arriving on the master, the CanSender over RT_CAN, and a
// send box over plain fields.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CanSender.h"
#include "RtCan.h"
#include "SendControl.h"

class BenchPty {
public:
    BenchPty();
    ~BenchPty();
    bool ok() const { return master_ >= 0; }
    const std::string& path() const { return path_; }
    int master() const { return master_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Reads the master side and records each complete package: its MsgID and arrival time.
class PackageClock {
public:
    struct Arrival {
        uint32_t id;
        std::chrono::steady_clock::time_point at;
    };
    explicit PackageClock(int fd);
    ~PackageClock();
    size_t Count() const { return count_.load(); }
    std::vector<Arrival> Take();

private:
    void Run();
    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> count_{0};
    std::mutex lock_;
    std::vector<Arrival> arrivals_;
    std::thread thread_;
};

class RtCanSender : public CanSender {
public:
    explicit RtCanSender(RT_CAN& can) : can_(can) {}
    int SendMessage(const CanMessage& message) override { return can_.Send(&message, RT_COM::kNoTimeLimit); }

private:
    RT_CAN& can_;
};

class PlainSendBox : public SendBox {
public:
    bool AutoSendChecked() const override { return autoSend; }
    QString IntervalText() const override { return interval; }
    bool SendButtonEnabled() const override { return true; }
    void SetSendEnabled(bool) override {}
    bool autoSend = false;
    QString interval = QStringLiteral("1000");
};
