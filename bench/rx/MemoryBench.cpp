// R4, trace memory: bytes of resident memory per line held in memory, and resident memory once
// the memory window is full (the scratch file takes the older records).
//   bench_rx_memory [millions of lines for the flat-memory run, default 40]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "ProcessMemory.h"
#include "TraceStore.h"

namespace {

// Appends count frames in ticks of 50 (50,000 frames/s at 1 ms), calling probe every step.
template <typename Probe>
void Feed(TraceStore& trace, uint64_t count, uint64_t step, Probe probe) {
    std::vector<RxFrame> tick(50);
    for (uint64_t done = 0; done < count; done += tick.size()) {
        for (size_t i = 0; i < tick.size(); ++i) {
            const uint32_t n = static_cast<uint32_t>(done + i);
            tick[i] = RxFrame{};
            tick[i].Msg.MsgID = n & 0x7FF;
            std::memcpy(tick[i].Msg.Data, &n, sizeof n);
            tick[i].Msg.DataLen = 8;
            tick[i].Stamp = RxFrame::MakeStamp(1'700'000'000'000'000 + int64_t(done + i) * 20, false);
        }
        trace.Append(tick.data(), tick.size());
        // Hundreds of times faster than a saturated bus: give the scratch file's writer the time
        // a bus would, so the figures show memory, not a disk outrun.
        while (trace.Backlogged())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if ((done + tick.size()) % step == 0) probe(done + tick.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t flatMillions = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 40;

    {
        constexpr uint64_t kLines = 10'000'000;
        TraceStore::Limits limits;
        limits.memoryRecords = 16'000'000;  // all of them in memory
        TraceStore trace(limits);
        const uint64_t before = ResidentBytes();
        Feed(trace, kLines, kLines, [](uint64_t) {});
        const uint64_t after = ResidentBytes();
        std::printf("R4 bytes per line in memory: %.2f (RSS +%.1f MB for %llu lines; target <= 32)\n",
                    static_cast<double>(after - before) / kLines, (after - before) / 1e6,
                    static_cast<unsigned long long>(kLines));
    }

    {
        TraceStore trace;  // the program's limits: 4 Mi records in memory, 4 GiB scratch file
        const uint64_t lines = flatMillions * 1'000'000;
        const uint64_t step = 2'000'000;
        uint64_t windowFull = 0, minRss = ~0ull, maxRss = 0;
        const auto start = std::chrono::steady_clock::now();
        std::printf("R4 flat memory, default window, %llu M lines:\n",
                    static_cast<unsigned long long>(flatMillions));
        Feed(trace, lines, step, [&](uint64_t done) {
            const uint64_t rss = ResidentBytes();
            std::printf("  %6.0f M lines: RSS %7.1f MB, in memory %llu, in scratch file %llu, dropped %llu\n",
                        done / 1e6, rss / 1e6, static_cast<unsigned long long>(trace.MemoryRecords()),
                        static_cast<unsigned long long>(trace.ScratchRecords()),
                        static_cast<unsigned long long>(trace.Dropped()));
            if (trace.ScratchRecords() > 0) {
                if (windowFull == 0) windowFull = done;
                if (done > windowFull) {
                    minRss = std::min(minRss, rss);
                    maxRss = std::max(maxRss, rss);
                }
            }
        });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (maxRss > 0) {
            std::printf(
                "R4 after the window filled: RSS %.1f .. %.1f MB (spread %.1f%%; target within 10%%)\n",
                minRss / 1e6, maxRss / 1e6, 100.0 * (maxRss - minRss) / minRss);
        }
        std::printf("  appended %.1f M lines/s including the scratch file writes\n", lines / seconds / 1e6);
        // Reading back the oldest lines comes from the scratch file.
        std::vector<RxFrame> back(1000);
        const size_t got = trace.Read(0, back.size(), back.data());
        uint32_t first = 0;
        std::memcpy(&first, back[0].Msg.Data, sizeof first);
        std::printf("  read back %zu of the oldest lines, first is number %u\n", got, first);
    }
    return 0;
}
