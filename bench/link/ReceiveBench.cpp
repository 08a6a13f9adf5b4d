// R1 (link part): frames per second from a writer thread pushing framed records into a
// pseudo-terminal as fast as it can, read by RT_CAN and queued in the hand-over, counted as the
// user-interface thread takes them out on its 1 ms tick.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "BenchStream.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "RxHandOver.h"

namespace {

constexpr size_t kFramesPerRound = 200000;

void BM_ReceiveIntoHandOver(benchmark::State& state) {
    PtyPair pty;
    if (!pty.Ok()) {
        state.SkipWithError("openpty failed");
        return;
    }

    RT_CAN link;
    RxHandOver handOver;
    handOver.Attach(link);
    if (!link.Open(pty.SlavePath(), 3000000)) {
        state.SkipWithError("open failed");
        return;
    }
    const std::vector<uint8_t> stream = MakeCanStream(kFramesPerRound, 2);
    std::vector<RxFrame> taken;
    taken.reserve(kFramesPerRound);
    uint64_t frames = 0;

    for (auto _ : state) {
        taken.clear();
        std::thread writer([&] { pty.WriteAll(stream); });
        // The user-interface thread's share: take out whatever has been queued.
        while (taken.size() < kFramesPerRound) {
            handOver.TakeAll(taken);
            if (taken.size() < kFramesPerRound) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writer.join();
        frames += taken.size();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(link.GetLostPackages());
    link.Close();
}
BENCHMARK(BM_ReceiveIntoHandOver)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
