// R5: the package parser over a stream of framed CAN records, in MB/s.

#include <benchmark/benchmark.h>

#include <atomic>

#include "BenchStream.h"
#include "FrameCodec.h"

namespace {

// The stream is built once, outside the timed loop. Each iteration feeds all of it to one parser
// whose state carries across iterations. Any lost package marks the run as failed.
void BM_ParseCanStream(benchmark::State& state) {
    const std::vector<uint8_t> stream = MakeCanStream(static_cast<size_t>(state.range(0)), 1);
    std::atomic<uint64_t> lost{0};
    PackageParser parser(lost, 8194);
    uint64_t packages = 0;
    for (auto _ : state) {
        for (uint8_t b : stream) {
            if (parser.ParseByte(b)) {
                ++packages;
                benchmark::DoNotOptimize(parser.Payload()[0]);
            }
        }
    }
    if (lost.load() != 0) state.SkipWithError("packages were lost");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(packages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseCanStream)->Arg(100000);

void BM_EncodeCanRecord(benchmark::State& state) {
    // Byte 4 changes on every pass so the input is never the same twice. ClobberMemory keeps the
    // writes into wire from being dropped.
    uint8_t record[16] = {0x23, 0x01, 0, 0, 0xAA, 0x55, 0xA5, 3, 4, 5, 6, 7, 8, 0, 0, 0};
    uint8_t wire[MaxEncodedLength(16)];
    for (auto _ : state) {
        ++record[4];
        benchmark::DoNotOptimize(EncodePackage(record, 16, wire));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EncodeCanRecord);

}  // namespace

BENCHMARK_MAIN();
