// SLCAN: the parser over a stream of frame lines (MB/s, frames/s; R5 asks >= 100 MB/s), the
// encoder, and the receive path from a pseudo-terminal through SlcanLink into the hand-over as
// fast as the line takes (frames/s, line bytes/s; no line may be lost).

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "BenchStream.h"
#include "PtyPair.h"
#include "RxHandOver.h"
#include "SlcanCodec.h"
#include "SlcanLink.h"

namespace {

// Frame lines as an adapter sends them: mixed formats and lengths, a few remote frames, every
// other line with the adapter's timestamp.
std::vector<uint8_t> MakeSlcanStream(size_t frames, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> stream;
    stream.reserve(frames * 32);
    uint8_t line[kSlcanFrameMax];
    for (size_t i = 0; i < frames; ++i) {
        const size_t n = EncodeSlcanFrame(RandomFrame(rng), line);
        stream.insert(stream.end(), line, line + n - 1);
        if (i % 2 == 0) {
            static const char kStamp[] = "1A2B";
            stream.insert(stream.end(), kStamp, kStamp + 4);
        }
        stream.push_back('\r');
    }
    return stream;
}

void BM_ParseSlcanStream(benchmark::State& state) {
    const std::vector<uint8_t> stream = MakeSlcanStream(static_cast<size_t>(state.range(0)), 1);
    SlcanParser parser;
    uint64_t frames = 0;
    for (auto _ : state) {
        for (uint8_t b : stream) {
            if (parser.ParseByte(b) == SlcanEvent::Frame) {
                ++frames;
                benchmark::DoNotOptimize(parser.Frame().MsgID);
            }
        }
    }
    if (parser.Unreadable() != 0) state.SkipWithError("lines were unreadable");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseSlcanStream)->Arg(100000);

void BM_EncodeSlcanFrame(benchmark::State& state) {
    CanMessage m{};
    m.MsgID = 0x18FF50E5;
    m.Format = 1;
    m.DataLen = 8;
    uint8_t line[kSlcanFrameMax];
    for (auto _ : state) {
        ++m.Data[0];
        benchmark::DoNotOptimize(EncodeSlcanFrame(m, line));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EncodeSlcanFrame);

// Answers every command line on the adapter's side with CR until stopped, so the link's open
// sequence and Close find an adapter.
class Answerer {
public:
    explicit Answerer(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~Answerer() {
        stop_ = true;
        thread_.join();
    }

private:
    void Run() {
        uint8_t buffer[256];
        while (!stop_) {
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, 10) <= 0) continue;
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\r') continue;
                const uint8_t done = '\r';
                while (write(fd_, &done, 1) != 1 && !stop_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr size_t kFramesPerRound = 200000;

void BM_ReceiveSlcanIntoHandOver(benchmark::State& state) {
    PtyPair pty;
    if (!pty.Ok()) {
        state.SkipWithError("openpty failed");
        return;
    }
    SlcanLink link;
    RxHandOver handOver;
    handOver.Attach(link);
    AdapterDesc adapter;
    adapter.Kind = AdapterKind::Slcan;
    adapter.Port = pty.SlavePath();
    adapter.BaudRate = 3000000;
    adapter.Bitrate = 1000000;
    {
        Answerer answerer(pty.Master());
        if (!link.Open(adapter)) {
            state.SkipWithError(("open failed: " + link.OpenFailure()).c_str());
            return;
        }
    }
    const std::vector<uint8_t> stream = MakeSlcanStream(kFramesPerRound, 2);
    std::vector<RxFrame> taken;
    taken.reserve(kFramesPerRound);
    uint64_t frames = 0;
    uint64_t bytes = 0;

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
        bytes += stream.size();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["line_bytes/s"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
    // What a 3,000,000 baud serial line carries at most: 300,000 bytes/s.
    state.counters["x_3Mbaud_line"] =
        benchmark::Counter(static_cast<double>(bytes) / 300000.0, benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(link.GetLostPackages());
    if (link.GetLostPackages() != 0) state.SkipWithError("lines were lost");
    link.Close();
}
BENCHMARK(BM_ReceiveSlcanIntoHandOver)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
