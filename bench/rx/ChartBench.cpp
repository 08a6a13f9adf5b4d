// Chart feeding and drawing; prints its figures.
//   R1: records queued as the reader thread does, drained by the receive tick into the trace and
//       fed to 40 Y-T series (four charts of ten; every frame matches one series), frames/s.
//   R3: the cost of appending a point and of redrawing a chart (decimation and replot, offscreen)
//       with 100 k and with 10 M points per series.
//   R4: bytes per stored point, and memory with nothing added.
//   QT_QPA_PLATFORM=offscreen bench_rx_charts [seconds per R1 run, default 3]

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChartFeeder.h"
#include "RxChart.h"
#include "RxDrainer.h"
#include "RxHandOver.h"
#include "TraceStore.h"

namespace {
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

size_t RssBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return size_t(std::atoll(line.c_str() + 6)) * 1024;
    return 0;
}

std::unique_ptr<TSeriesInfo> Record(int id) {
    auto r = std::make_unique<TSeriesInfo>();
    r->SeriesName = QStringLiteral("S%1").arg(id);
    r->YID = QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0'));
    r->YFormat = QStringLiteral("标准帧");
    r->YDataType = QStringLiteral("u16");
    r->YItems = ByteList{0, 1};
    r->K = QStringLiteral("0.5");
    r->B = QStringLiteral("1");
    return r;
}

void R1(double seconds) {
    std::vector<std::unique_ptr<ChartCore>> charts;
    std::vector<ChartCore*> cores;
    for (int c = 0; c < 4; ++c) {
        charts.push_back(std::make_unique<ChartCore>(false));
        for (int s = 0; s < 10; ++s)
            charts.back()->AddSeries(Record(c * 10 + s));
        cores.push_back(charts.back().get());
    }
    ChartFeeder feeder;
    feeder.Rebuild(cores);
    RxHandOver handOver;
    int32_t pending = 0;
    TraceStore trace;
    RxDrainer drainer(handOver, pending, trace);
    drainer.SetFeed([&feeder](const CanMessage& m) { feeder.FeedChartPages(m); });
    constexpr int kBurst = 1000;
    std::vector<CanMessage> frames(kBurst);
    uint64_t n = 0, points = 0;
    const auto start = Clock::now();
    while (Since(start) < seconds) {
        for (CanMessage& m : frames) {
            m = CanMessage{};
            m.MsgID = uint32_t(n % 40);
            std::memcpy(m.Data, &n, sizeof n);
            m.DataLen = 8;
            ++n;
            RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&m), sizeof m,
                                   1'700'000'000'000'000);
        }
        drainer.Tick();
        feeder.EndBatch();
        if (trace.Count() > 2'000'000) trace.Clear();  // the path, not the scratch file
        if (n % 2'000'000 == 0) {
            for (ChartCore* c : cores) {
                for (size_t s = 0; s < c->SeriesCount(); ++s)
                    points += c->Series(s).PointCount();
                c->Clear();
            }
        }
    }
    const double wall = Since(start);
    for (ChartCore* c : cores)
        for (size_t s = 0; s < c->SeriesCount(); ++s)
            points += c->Series(s).PointCount();
    std::printf("R1 queue -> drain -> trace -> 40 series: %.0f frames/s (%llu frames, %llu points, %.1f s)\n",
                double(n) / wall, static_cast<unsigned long long>(n), static_cast<unsigned long long>(points),
                wall);
}

void R3R4() {
    for (uint64_t history : {uint64_t(100'000), uint64_t(10'000'000)}) {
        RxChart chart(false, QStringLiteral("RxPage1Chart1"));
        chart.ApplyChartLook();
        chart.CreateChartToolStrip();
        chart.resize(800, 500);
        for (int s = 0; s < 4; ++s)
            chart.AddSeries(Record(s), ChartSeries::kNoColor);
        chart.show();
        ChartCore& core = chart.Core();
        const size_t rss0 = RssBytes();
        uint8_t data[8] = {};
        for (uint64_t i = 0; i < history; ++i) {
            const uint16_t v = uint16_t((i * 37) % 5000);
            std::memcpy(data, &v, 2);
            for (size_t s = 0; s < 4; ++s)
                core.AddYTPoint(core.Series(s), data);
        }
        const size_t rss1 = RssBytes();
        size_t bytes = 0;
        for (size_t s = 0; s < 4; ++s)
            bytes += core.Series(s).ytPoints.MemoryBytes();
        // Appending: 1 M more points per series, timed.
        constexpr int kAppend = 1'000'000;
        auto t = Clock::now();
        for (int i = 0; i < kAppend; ++i) {
            const uint16_t v = uint16_t(i % 5000);
            std::memcpy(data, &v, 2);
            core.AddYTPoint(core.Series(0), data);
        }
        const double appendNs = Since(t) * 1e9 / kAppend;
        // Redrawing the whole history (automatic scaling), then the last 100 points (scroll display).
        chart.Refresh();
        constexpr int kDraws = 20;
        t = Clock::now();
        for (int i = 0; i < kDraws; ++i)
            chart.Refresh();
        const double fullMs = Since(t) * 1e3 / kDraws;
        core.DisplayWidthChanged(100, false);
        t = Clock::now();
        for (int i = 0; i < kDraws; ++i)
            chart.Refresh();
        const double scrollMs = Since(t) * 1e3 / kDraws;
        // Nothing added: memory stays where it is.
        const size_t rssIdle0 = RssBytes();
        for (int i = 0; i < 50; ++i)
            chart.Refresh();
        const size_t rssIdle1 = RssBytes();
        std::printf(
            "history %8llu points x 4 series: append %.1f ns/point, redraw all %.2f ms, redraw last 100 %.2f "
            "ms\n",
            static_cast<unsigned long long>(history), appendNs, fullMs, scrollMs);
        std::printf("  storage %.3f bytes/point (RSS growth %.3f bytes/point), idle RSS change %+lld bytes\n",
                    double(bytes) / double(4 * history), double(rss1 - rss0) / double(4 * history),
                    static_cast<long long>(rssIdle1) - static_cast<long long>(rssIdle0));
    }
    // The worst case of the Y-T storage: values beyond 32 bits, kept as doubles.
    YtStore wide;
    for (uint64_t i = 0; i < 10'000'000; ++i)
        wide.Append(double(int64_t(i) << 33));
    std::printf("values beyond 32 bits: storage %.3f bytes/point\n",
                double(wide.MemoryBytes()) / double(wide.Size()));
    XyStore xy;
    for (int64_t i = 0; i < 10'000'000; ++i)
        xy.Append(i, -i);
    std::printf("X-Y arrows: storage %.3f bytes/point\n", double(xy.MemoryBytes()) / double(xy.Size()));
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    R1(seconds);
    R3R4();
    return 0;
}
