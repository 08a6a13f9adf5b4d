// Chart export: a 10 M-point series written as text from its storage, timed, with the growth of
// the process's peak resident memory while it is written (the export streams, so it should not
// grow with the series).
//   bench_rx_export [folder, default: a temporary folder under $XDG_CACHE_HOME or ~/.cache, not
//                    /tmp, which is often memory] [millions of points, default 10]

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ChartCore.h"
#include "ProcessMemory.h"
#include "SeriesExport.h"

namespace {

void Run(const char* name, const ChartSeries& series, const QString& path) {
    ResetPeakResident();
    const uint64_t before = PeakResident();
    const auto start = std::chrono::steady_clock::now();
    seriesexport::WriteSeriesData(path, series);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t peak = PeakResident();
    const double mb = QFileInfo(path).size() / 1e6;
    std::printf(
        "%s: %llu points in %.2f s (%.1f M points/s, %.0f MB/s, file %.0f MB); peak resident +%.1f MB\n",
        name, static_cast<unsigned long long>(series.PointCount()), seconds,
        series.PointCount() / seconds / 1e6, mb / seconds, mb, (peak - before) / 1e6);
    QFile::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDir().mkpath(cache);
    QTemporaryDir scratch(cache + QStringLiteral("/varnel-bench-XXXXXX"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    const uint64_t points = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10) * 1'000'000;

    ChartSeries whole;  // whole numbers: the storage's 32-bit form
    whole.yt = std::make_unique<TSeriesInfo>();
    ChartSeries reals;  // scaled values: the storage's double form
    reals.yt = std::make_unique<TSeriesInfo>();
    ChartSeries arrows;
    arrows.arrow = std::make_unique<TArrowSeriesInfo>();
    for (uint64_t i = 0; i < points; ++i) {
        whole.ytPoints.Append(double(int64_t(i % 100'000) - 50'000));
        reals.ytPoints.Append(double(i) * 0.37 - 1e5);
        arrows.xyPoints.Append(int64_t(i % 4096), int64_t(i % 65536) - 32768);
    }
    Run("Y-T, whole values", whole, QDir(folder).filePath(QStringLiteral("bench_export_whole.txt")));
    Run("Y-T, real values", reals, QDir(folder).filePath(QStringLiteral("bench_export_reals.txt")));
    Run("X-Y", arrows, QDir(folder).filePath(QStringLiteral("bench_export_xy.txt")));
    return 0;
}
