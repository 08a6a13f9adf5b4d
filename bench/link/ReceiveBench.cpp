// R1 (link part): frames per second from a writer thread pushing framed records into a
// pseudo-terminal as fast as it can, read by RT_CAN and queued in the hand-over, counted as the
// user-interface thread takes them out on its 1 ms tick.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BenchStream.h"
#include "RtCan.h"
#include "RxHandOver.h"

namespace {

constexpr size_t kFramesPerRound = 200000;

void WriteAll(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd{fd, POLLOUT, 0};
            poll(&pfd, 1, 100);
        } else {
            return;
        }
    }
}

void BM_ReceiveIntoHandOver(benchmark::State& state) {
    struct termios raw {};
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        state.SkipWithError("openpty failed");
        return;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    RT_CAN link;
    RxHandOver handOver;
    handOver.Attach(link);
    if (!link.Open(name, 3000000)) {
        state.SkipWithError("open failed");
        return;
    }
    const std::vector<uint8_t> stream = MakeCanStream(kFramesPerRound, 2);
    std::vector<CanMessage> taken;
    taken.reserve(kFramesPerRound);
    uint64_t frames = 0;

    for (auto _ : state) {
        taken.clear();
        std::thread writer([&] { WriteAll(master, stream.data(), stream.size()); });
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
    close(master);
    close(slave);
}
BENCHMARK(BM_ReceiveIntoHandOver)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
