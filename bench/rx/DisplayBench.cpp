// R2, trace part: the receive area on screen (offscreen platform), a producer thread handing
// over frames at a steady rate as the reader thread would, and the 1 ms receive tick from a
// precise QTimer. Prints frames lost, CPU time of the process and of the user-interface thread,
// the gaps between ticks (event-loop gaps) and the repaints per second.
//   QT_QPA_PLATFORM=offscreen bench_rx_display [seconds, default 60] [frames/s, default 50000]

#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "LoopGaps.h"
#include "QtPrompter.h"
#include "RxArea.h"
#include "RxHandOver.h"
#include "TraceView.h"

namespace {

using Clock = std::chrono::steady_clock;

class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    uint64_t paints = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 50000.0;

    RxHandOver handOver;
    int32_t pending = 0;
    QtPrompter prompter;
    RxArea area(handOver, pending, prompter);
    area.resize(894, 470);
    area.show();
    PaintCounter paints;
    area.View()->viewport()->installEventFilter(&paints);

    LoopGaps gaps(static_cast<size_t>(seconds * 1100) + 16);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        gaps.Tick();
        area.RxPackageTimerTimer();
    });

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
    std::thread producer;
    double cpuProcess0 = 0, cpuUi0 = 0;
    Clock::time_point start;

    QTimer::singleShot(0, [&] {
        cpuProcess0 = CpuSeconds(RUSAGE_SELF);
        cpuUi0 = CpuSeconds(RUSAGE_THREAD);
        start = Clock::now();
        tick.start();
        producer = std::thread([&] {
            // Paced by elapsed time, in the reader thread's manner: one locked append per frame.
            uint64_t n = 0;
            const Clock::time_point t0 = Clock::now();
            while (!stop.load(std::memory_order_relaxed)) {
                const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
                const uint64_t due = static_cast<uint64_t>(elapsed * rate);
                for (; n < due; ++n) {
                    CanMessage m{};
                    m.MsgID = static_cast<uint32_t>(n) & 0x7FF;
                    std::memcpy(m.Data, &n, sizeof m.Data);
                    m.DataLen = 8;
                    RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&m), sizeof m,
                                           1'700'000'000'000'000);
                }
                sent.store(n, std::memory_order_relaxed);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    });
    QTimer::singleShot(static_cast<int>(seconds * 1000), [&] {
        stop = true;
        producer.join();
        // Let the last ticks and the last repaint happen.
        QTimer::singleShot(100, [&] {
            tick.stop();
            area.RxPackageTimerTimer();
            app.quit();
        });
    });
    app.exec();

    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpuProcess = CpuSeconds(RUSAGE_SELF) - cpuProcess0;
    const double cpuUi = CpuSeconds(RUSAGE_THREAD) - cpuUi0;
    const uint64_t total = sent.load();
    const uint64_t held = area.LineCount() + area.DroppedLines();

    std::printf("R2 trace part: %.0f s at %.0f frames/s (wall %.1f s)\n", seconds, rate, wall);
    std::printf("  frames sent %llu, lines held %llu, dropped %llu, still queued %zu, lost %lld\n",
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(area.LineCount()),
                static_cast<unsigned long long>(area.DroppedLines()), handOver.Size(),
                static_cast<long long>(total) - static_cast<long long>(held));
    std::printf("  CPU: process %.1f%% of one core, user-interface thread %.1f%% (target <= 50%%)\n",
                100 * cpuProcess / wall, 100 * cpuUi / wall);
    std::printf(
        "  ticks %zu (%.0f/s); gaps between ticks: p50 %.2f ms, p99 %.2f ms, max %.2f ms "
        "(targets p99 <= 16, max <= 50)\n",
        gaps.Count() + 1, (gaps.Count() + 1) / wall, gaps.PercentileMs(0.5), gaps.PercentileMs(0.99),
        gaps.MaxMs());
    std::printf("  repaints of the text display: %llu (%.1f/s; coalesced to <= 30/s)\n",
                static_cast<unsigned long long>(paints.paints), paints.paints / wall);

    // Copying a huge selection: the lines are formatted on copy, up to the copy limit.
    TraceView* view = area.View();
    view->Refresh();
    view->SelectAll();
    const Clock::time_point copyStart = Clock::now();
    const QString text = view->SelectedText();
    const double copyMs = std::chrono::duration<double, std::milli>(Clock::now() - copyStart).count();
    std::printf(
        "  formatting the selection for Ctrl+C: %llu of %llu lines (limit) in %.0f ms, %.1f MB of text\n",
        static_cast<unsigned long long>(std::min<uint64_t>(view->SelectedCount(), view->CopyLimit())),
        static_cast<unsigned long long>(view->SelectedCount()), copyMs, text.size() * 2 / 1e6);
    return 0;
}
