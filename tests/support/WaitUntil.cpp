/*
 * A polling wait for tests, and the wall clock in microseconds.
 */
#include "WaitUntil.h"

#include <ctime>
#include <thread>

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // pred is tested before the deadline, so a pred that already holds returns true even with a
    // zero limit.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int64_t WallMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // 2 s and 1500 ns give 2000001.
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
