// R1, receive path without a window: records handed over as the reader thread does (one locked
// append each), drained by the receive tick and stored in the trace. Items/s is frames/s.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "RxDrainer.h"
#include "RxHandOver.h"
#include "TraceStore.h"

namespace {

CanMessage Frame(uint32_t n) {
    CanMessage m{};
    m.MsgID = n & 0x7FF;
    std::memcpy(m.Data, &n, sizeof n);
    m.DataLen = 8;
    m.Type = (n % 16 == 0) ? 1 : 0;
    return m;
}

// One thread: a burst of frames queued, then one tick drains it.
void BM_QueueDrainStore(benchmark::State& state) {
    const int burst = static_cast<int>(state.range(0));
    RxHandOver handOver;
    int32_t pending = 0;
    TraceStore trace;
    RxDrainer drainer(handOver, pending, trace);
    std::vector<CanMessage> frames;
    for (int i = 0; i < burst; ++i)
        frames.push_back(Frame(static_cast<uint32_t>(i)));
    for (auto _ : state) {
        for (const CanMessage& m : frames) {
            RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&m), sizeof m,
                                   1'700'000'000'000'000);
        }
        benchmark::DoNotOptimize(drainer.Tick());
        if (trace.Count() > 2'000'000) trace.Clear();  // stay in memory: the path, not the disk
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_QueueDrainStore)->Arg(50)->Arg(1000)->Arg(100000);

// Same, with the chart feeding hook set (empty), as when chart pages exist.
void BM_QueueDrainStoreFeed(benchmark::State& state) {
    const int burst = static_cast<int>(state.range(0));
    RxHandOver handOver;
    int32_t pending = 0;
    TraceStore trace;
    RxDrainer drainer(handOver, pending, trace);
    uint64_t fed = 0;
    drainer.SetFeed([&fed](const CanMessage& m) { fed += m.DataLen; });
    std::vector<CanMessage> frames;
    for (int i = 0; i < burst; ++i)
        frames.push_back(Frame(static_cast<uint32_t>(i)));
    for (auto _ : state) {
        for (const CanMessage& m : frames) {
            RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&m), sizeof m,
                                   1'700'000'000'000'000);
        }
        benchmark::DoNotOptimize(drainer.Tick());
        if (trace.Count() > 2'000'000) trace.Clear();
    }
    benchmark::DoNotOptimize(fed);
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_QueueDrainStoreFeed)->Arg(1000);

// Two threads: a producer appends as fast as it can while the consumer ticks; the figure is the
// frames stored per second of wall time, with the default trace limits (scratch file included).
void BM_ProducerAndTicks(benchmark::State& state) {
    constexpr uint64_t kFrames = 5'000'000;
    for (auto _ : state) {
        RxHandOver handOver;
        int32_t pending = 0;
        TraceStore trace;
        RxDrainer drainer(handOver, pending, trace);
        std::thread producer([&handOver] {
            for (uint64_t i = 0; i < kFrames; ++i) {
                const CanMessage m = Frame(static_cast<uint32_t>(i));
                RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&m), sizeof m,
                                       1'700'000'000'000'000);
            }
        });
        while (trace.Count() + trace.Dropped() < kFrames)
            drainer.Tick();
        producer.join();
        if (trace.Dropped() != 0) state.SkipWithError("frames dropped");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFrames));
}
BENCHMARK(BM_ProducerAndTicks)->Unit(benchmark::kMillisecond)->UseRealTime();

// An idle tick: nothing queued.
void BM_IdleTick(benchmark::State& state) {
    RxHandOver handOver;
    int32_t pending = 0;
    TraceStore trace;
    RxDrainer drainer(handOver, pending, trace);
    for (auto _ : state)
        benchmark::DoNotOptimize(drainer.Tick());
}
BENCHMARK(BM_IdleTick);

}  // namespace

BENCHMARK_MAIN();
