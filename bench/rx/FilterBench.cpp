// A display filter changed over a long trace: the scan of every line held (memory window and
// scratch file) on the filter's own thread, taken in by the window's thread in short updates.
// Prints, per filter: the window thread's cost of setting it and its longest update, the time to
// the first shown line and to completion, the shown lines' list in bytes per shown line, and the
// resident memory the change adds at most.
//   bench_rx_filter [millions of lines, default 10]

#include <time.h>
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "DisplayFilter.h"
#include "ProcessMemory.h"
#include "TraceFilter.h"
#include "TraceStore.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// This thread's processor time in ms: on a busy machine an update's wall-clock time also counts
// the time other processes had the core.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A third standard frames (identifiers 000-7FF), the rest extended 18FFxxxx.
void Fill(TraceStore& trace, uint64_t lines) {
    std::vector<RxFrame> tick(1000);
    for (uint64_t done = 0; done < lines; done += tick.size()) {
        for (size_t i = 0; i < tick.size(); ++i) {
            const uint32_t n = static_cast<uint32_t>(done + i);
            RxFrame& f = tick[i];
            f = RxFrame{};
            f.Msg.MsgID = n % 3 == 0 ? (n & 0x7FF) : (0x18FF0000u | (n & 0xFFFF));
            f.Msg.Format = n % 3 == 0 ? 0 : 1;
            f.Msg.DataLen = 8;
            std::memcpy(f.Msg.Data, &n, sizeof n);
            f.Stamp = RxFrame::MakeStamp(1'700'000'000'000'000 + int64_t(done + i) * 100, false);
        }
        trace.Append(tick.data(), tick.size());
        while (trace.Backlogged())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    trace.Settle();
}

void Run(TraceFilter& lines, const TraceStore& trace, const char* text) {
    auto filter = std::make_shared<const DisplayFilter>(*DisplayFilter::Parse(QString::fromUtf8(text)));
    // The previous filter's list goes first, so the figures are this filter's own.
    lines.SetFilter(nullptr);
    ResetPeakResident();
    const uint64_t before = ResidentBytes();
    const Clock::time_point start = Clock::now();
    lines.SetFilter(filter);
    const double set = Ms(Clock::now() - start);
    double first = -1;
    double longest = 0;
    double longestCpu = 0;
    int updates = 0;
    // The view refreshes about every 33 ms while a scan runs; polled finer here to see when the
    // first line could be shown.
    while (lines.Scanning()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const Clock::time_point u = Clock::now();
        const double cpu = CpuMs();
        lines.Update();
        longest = std::max(longest, Ms(Clock::now() - u));
        longestCpu = std::max(longestCpu, CpuMs() - cpu);
        ++updates;
        if (first < 0 && lines.Count() > 0) first = Ms(Clock::now() - start);
    }
    const double done = Ms(Clock::now() - start);
    const uint64_t shown = lines.Count();
    std::printf(
        "filter \"%s\": %llu shown, %llu hidden; set %.2f ms, first line %.1f ms, complete %.0f ms, "
        "longest update %.2f ms (%.2f ms processor time; %d updates); list %.2f bytes/shown line (%.1f MB), "
        "resident +%.1f MB "
        "at most\n",
        text, static_cast<unsigned long long>(shown), static_cast<unsigned long long>(lines.Hidden()), set,
        first, done, longest, longestCpu, updates,
        shown > 0 ? double(lines.IndexBytes()) / double(shown) : 0.0, lines.IndexBytes() / 1e6,
        (std::max(PeakResident(), before) - before) / 1e6);
    if (shown + lines.Hidden() != trace.Count()) std::printf("  MISMATCH: lines examined != lines held\n");
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t count = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10) * 1'000'000;
    TraceStore trace;  // the program's limits: 4 Mi records in memory, the rest in the scratch file
    Fill(trace, count);
    std::printf("trace: %llu lines (%llu in memory, %llu in the scratch file)\n",
                static_cast<unsigned long long>(trace.Count()),
                static_cast<unsigned long long>(trace.MemoryRecords()),
                static_cast<unsigned long long>(trace.ScratchRecords()));
    TraceFilter lines(trace);
    for (const char* text : {"!7DF", "100-1FF, 18FF0000-18FF0FFF", "18FF50E5", "!000-7FF"})
        Run(lines, trace, text);
    return 0;
}
