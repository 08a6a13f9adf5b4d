#pragma once
// The simulator's adapter engine in SLCAN mode on its own thread, over the master of a
// pseudo-terminal the test made: it records every command line and every frame it receives from
// the program, with the moment it saw the frame.
//
// Threads: the engine runs on a thread of its own, started by the constructor and ended by the
// destructor; Commands and Frames may be called from any thread.

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AdapterEngine.h"

class SlcanAdapter {
public:
    // fd stays owned by the caller and must be non-blocking; config's protocol is set to SLCAN.
    SlcanAdapter(int fd, AdapterConfig config);
    ~SlcanAdapter();
    SlcanAdapter(const SlcanAdapter&) = delete;
    SlcanAdapter& operator=(const SlcanAdapter&) = delete;

    struct Arrival {
        CanMessage message;
        std::chrono::steady_clock::time_point at;
    };
    // The command lines received so far (without their CR), frames included.
    std::vector<std::string> Commands();
    std::vector<Arrival> Frames();
    AdapterEngine& engine() { return engine_; }

private:
    AdapterEngine engine_;
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> commands_;
    std::vector<Arrival> frames_;
};
