// Capture logs: a trace of N frames saved as a log and the log opened into a fresh trace, as
// "保存接收记录…" and "打开接收记录…" do it (the window's share on this thread, the writer or
// reader on its own). Prints lines per second each way and the resident memory they add.
//   bench_rx_capture [millions of lines, default 10] [folder, default the trace's cache folder]

#include <unistd.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CaptureLoad.h"
#include "CaptureSave.h"
#include "ProcessMemory.h"
#include "TraceStore.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t lines = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10) * 1'000'000;
    TraceStore trace;  // the program's limits: 4 Mi records in memory, the rest in the scratch file
    const std::string folder = argc > 2 ? argv[2] : trace.ScratchFolder();
    const QString path = QString::fromStdString(folder + "/bench-capture.log");

    {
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
            // Far faster than any bus: let the scratch file keep up, as a log being opened does.
            while (trace.Backlogged())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        trace.Settle();
    }
    std::printf("trace: %llu lines (%llu in memory, %llu in the scratch file, %llu dropped)\n",
                static_cast<unsigned long long>(trace.Count()),
                static_cast<unsigned long long>(trace.MemoryRecords()),
                static_cast<unsigned long long>(trace.ScratchRecords()),
                static_cast<unsigned long long>(trace.Dropped()));

    {
        const uint64_t before = ResidentBytes();
        uint64_t peak = before;
        const auto start = std::chrono::steady_clock::now();
        CaptureSave save(trace, path, "ttyUSB0");
        while (!save.Done()) {
            const uint64_t handed = save.Handed();
            save.Step(CaptureSave::kBlockRecords * 4);
            peak = std::max(peak, ResidentBytes());
            if (save.Handed() == handed) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double s = Seconds(std::chrono::steady_clock::now() - start);
        std::printf("save: %s, %.2f s, %.2f M lines/s, %.0f MB file, resident memory +%.1f MB at most\n",
                    save.Succeeded() ? "ok" : save.Error().toStdString().c_str(), s, lines / s / 1e6,
                    QFile(path).size() / 1e6, (peak - before) / 1e6);
    }

    {
        TraceStore opened;
        const uint64_t before = ResidentBytes();
        uint64_t peak = before;
        const auto start = std::chrono::steady_clock::now();
        CaptureLoad load(path);
        std::vector<RxFrame> batch;
        uint64_t frames = 0;
        while (!load.Finished()) {
            if (!opened.Backlogged() && load.Take(batch)) {
                opened.Append(batch.data(), batch.size());
                frames += batch.size();
                peak = std::max(peak, ResidentBytes());
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        const double s = Seconds(std::chrono::steady_clock::now() - start);
        std::printf(
            "open: %llu frames, %llu lines skipped, error %d, %.2f s, %.2f M lines/s, "
            "resident memory +%.1f MB at most (the new trace's own window included); "
            "trace holds %llu, dropped %llu\n",
            static_cast<unsigned long long>(frames), static_cast<unsigned long long>(load.SkippedLines()),
            load.Error(), s, frames / s / 1e6, (peak - before) / 1e6,
            static_cast<unsigned long long>(opened.Count()),
            static_cast<unsigned long long>(opened.Dropped()));
    }
    QFile::remove(path);
    return 0;
}
