#pragma once
// Reads the master side of a pseudo-terminal on its own thread and records each complete
// package: its MsgID and arrival time.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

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
