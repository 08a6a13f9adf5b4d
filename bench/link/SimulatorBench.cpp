// The adapter simulator's line as fast as it goes: its flood and a replay at speed 0, on both
// protocols, into a reader that keeps up (the link's own parsers reading the pseudo-terminal's
// program side). Prints frames/s and line bytes/s for each, and the frames that arrived
// unreadable or out of order (both must be 0).
//   bench_link_simulator [seconds per run]   (default 3)

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AdapterEngine.h"
#include "FrameCodec.h"
#include "PseudoTerminal.h"
#include "SlcanCodec.h"

namespace {

using Clock = std::chrono::steady_clock;

// A replayed log as a bus gives it: standard and extended identifiers, every length.
std::vector<ReplayFrame> BusLog() {
    // There are 10000 frames, 700 apart: every third is extended, lengths cycle from 0 to 8, and
    // byte b is i + b. For example, i = 3 gives id 0x18FF0003, length 3 and data 3, 4, 5.
    std::vector<ReplayFrame> log;
    for (uint32_t i = 0; i < 10000; ++i) {
        CanMessage m{};
        m.Format = static_cast<uint8_t>(i % 3 == 0);
        m.MsgID = m.Format != 0 ? 0x18FF0000u + i % 4096 : i % 0x800;
        m.DataLen = static_cast<uint8_t>(i % 9);
        for (uint8_t b = 0; b < m.DataLen; ++b)
            m.Data[b] = static_cast<uint8_t>(i + b);
        log.push_back({static_cast<int64_t>(i) * 700, m});
    }
    return log;
}

// Totals for one run: frames checked, line bytes read, frames the parser could not read or lost,
// frames that failed the order check, and the seconds measured.
struct Result {
    uint64_t frames = 0;
    uint64_t bytes = 0;
    uint64_t unreadable = 0;
    uint64_t outOfOrder = 0;
    double seconds = 0;
};

// The engine writes to the master side on its own thread, while this thread reads the slave side
// until the time is up. Any failure to open the line ends the process.
Result Run(AdapterProtocol protocol, bool replay, double seconds) {
    Result r;
    PseudoTerminal line;
    std::string error;
    if (!line.Open(error)) {
        std::fprintf(stderr, "bench_link_simulator: %s\n", error.c_str());
        std::exit(1);
    }
    AdapterConfig config;
    config.protocol = protocol;
    const std::vector<ReplayFrame> log = BusLog();
    if (replay) {
        config.replay = log;
        config.replaySpeed = 0;
        config.replayLoop = true;
    } else {
        config.flood = UINT64_MAX;
    }
    AdapterEngine engine(line.Master(), config);
    std::thread adapter([&] { engine.Run(); });

    const int fd = line.Slave();
    if (protocol == AdapterProtocol::Slcan) {
        // An SLCAN reader first sends the bitrate and open commands, each ended by CR. A short
        // write ends the process.
        const char open[] = "S6\rO\r";
        if (write(fd, open, sizeof open - 1) != static_cast<ssize_t>(sizeof open - 1)) std::exit(1);
    }
    std::atomic<uint64_t> lost{0};
    PackageParser packages(lost, 8194);
    SlcanParser lines;
    uint64_t next = 0;
    // Frame number next must match log entry next modulo its size in id, length and data, but not
    // format. In a flood, the first four data bytes are compared with next instead. Since next
    // advances anyway, one dropped frame makes every later frame a mismatch.
    auto check = [&](const CanMessage& m) {
        if (replay) {
            const CanMessage& want = log[next % log.size()].message;
            if (m.MsgID != want.MsgID || m.DataLen != want.DataLen ||
                std::memcmp(m.Data, want.Data, want.DataLen) != 0)
                ++r.outOfOrder;
        } else {
            uint32_t counter = 0;
            // The counter is read in the host's byte order.
            std::memcpy(&counter, m.Data, 4);
            if (counter != static_cast<uint32_t>(next)) ++r.outOfOrder;
        }
        ++next;
    };

    std::vector<uint8_t> buffer(64 * 1024);
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        pollfd pfd{fd, POLLIN, 0};
        // The 100 ms timeout lets the loop recheck the deadline on a quiet line; timeouts and
        // errors simply retry.
        if (poll(&pfd, 1, 100) <= 0) continue;
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) continue;
        r.bytes += static_cast<uint64_t>(n);
        for (ssize_t i = 0; i < n; ++i) {
            if (protocol == AdapterProtocol::Slcan) {
                if (lines.ParseByte(buffer[i]) == SlcanEvent::Frame) check(lines.Frame());
            } else if (packages.ParseByte(buffer[i])) {
                CanMessage m;
                // The package payload is copied into the message by size, one record per package.
                std::memcpy(&m, packages.Payload(), sizeof m);
                check(m);
            }
        }
    }
    // The measured time can exceed the requested time by up to one poll timeout plus one read's
    // parsing.
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The engine is stopped and its thread joined before the line and config go out of scope.
    engine.RequestStop();
    adapter.join();
    r.frames = next;
    // For SLCAN this is the parser's count of unreadable lines; for packages it is the parser's
    // lost counter.
    r.unreadable = protocol == AdapterProtocol::Slcan ? lines.Unreadable() : lost.load();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // atof gives 0 for text that is not a number, and the negated test also rejects NaN.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_link_simulator [seconds per run]\n");
        return 2;
    }
    std::printf("%-26s %14s %12s %11s %13s\n", "simulator line", "frames/s", "MB/s", "unreadable",
                "out of order");
    // Four runs in all: package, then SLCAN, each as a flood and then as a replay.
    for (const AdapterProtocol protocol : {AdapterProtocol::Package, AdapterProtocol::Slcan}) {
        for (const bool replay : {false, true}) {
            const Result r = Run(protocol, replay, seconds);
            const std::string name = std::string(protocol == AdapterProtocol::Slcan ? "slcan" : "package") +
                                     (replay ? " replay --speed 0" : " flood");
            std::printf(
                "%-26s %14.0f %12.1f %11llu %13llu\n", name.c_str(),
                static_cast<double>(r.frames) / r.seconds, static_cast<double>(r.bytes) / r.seconds / 1e6,
                static_cast<unsigned long long>(r.unreadable), static_cast<unsigned long long>(r.outOfOrder));
        }
    }
    return 0;
}
