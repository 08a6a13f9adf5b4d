/*
 * Runs a reader thread from construction until destruction. The thread polls the descriptor, feeds
 * each byte to a package parser and records the MsgID and read time of every package that is
 * exactly CanMessage-sized. Count can be read at any time, and Take hands over what has been
 * recorded so far.
 */
#include "PackageClock.h"

#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "CanMessage.h"
#include "FrameCodec.h"

PackageClock::PackageClock(int fd) : fd_(fd), thread_([this] { Run(); }) {}

PackageClock::~PackageClock() {
    stop_ = true;
    thread_.join();
}

std::vector<PackageClock::Arrival> PackageClock::Take() {
    std::lock_guard<std::mutex> guard(lock_);
    return std::move(arrivals_);
}

void PackageClock::Run() {
    std::atomic<uint64_t> lost{0};
    PackageParser parser(lost, 8194);
    uint8_t buf[4096];
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) continue;
        // The stamp is taken once per read, so every package completed within the same read gets
        // the same arrival time.
        const auto now = std::chrono::steady_clock::now();
        for (ssize_t i = 0; i < n; ++i) {
            if (!parser.ParseByte(buf[i]) || parser.PackageLength() != sizeof(CanMessage)) continue;
            CanMessage m;
            std::memcpy(&m, parser.Payload(), sizeof m);
            std::lock_guard<std::mutex> guard(lock_);
            arrivals_.push_back({m.MsgID, now});
            ++count_;
        }
    }
}
