// R2, window part: the whole main window on screen (offscreen platform) over a data.mdb in a
// temporary folder, its port open on a pseudo-terminal, and a writer thread playing the adapter
// at a steady rate of data frames. Prints the frames lost, the CPU time of the user-interface
// thread and of the process, and the gaps of the event loop (seen by a 1 ms probe timer).
//   QT_QPA_PLATFORM=offscreen bench_app_window [seconds, default 10] [frames/s, default 50000] [mode]
// mode: "trace" (default) the text display alone, identifiers cycling over 0..0x7FF;
//       "charts" a chart page of four charts with ten Y-T series each is shown and the text
//       display is fed while hidden; "trace+charts" the text display is shown and the same
//       charts are fed while hidden. With charts every frame matches one of the 40 series
//       (identifiers 0..39).
//       "overview" the text display and the dock "ID概览" are shown (sorted by ID), identifiers
//       cycling over 2,000, every frame's data changing; "overview-off" the same traffic with
//       the overview neither shown nor fed: the difference is what the overview adds.

#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchChartPage.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "FrameCodec.h"
#include "IdOverview.h"
#include "IdOverviewModel.h"
#include "LoopGaps.h"
#include "MainForm.h"
#include "PtyPair.h"
#include "QtPrompter.h"
#include "RtCan.h"
#include "RxArea.h"
#include "RxChart.h"
#include "RxChartPages.h"
#include "RxDrainer.h"

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 50000.0;
    const std::string mode = argc > 3 ? argv[3] : "trace";
    const bool overview = mode == "overview" || mode == "overview-off";
    const bool charts = mode != "trace" && !overview;

    PtyPair pty;
    if (!pty.Ok()) {
        std::fprintf(stderr, "pseudo-terminal: cannot open a pair\n");
        return 1;
    }
    QTemporaryDir folder;
    QString error;
    {
        std::unique_ptr<ConfigDatabase> db =
            ConfigDatabase::OpenConfigDatabase(folder.path() + QStringLiteral("/data.mdb"), &error);
        if (!db) {
            std::fprintf(stderr, "database: %s\n", qPrintable(error));
            return 1;
        }
        ConfigQuery q(*db);
        WritePortSettings(q, QString::fromStdString(pty.SlavePath()), 921600);
        if (charts) WriteBenchChartPage(q);
        db->Close();
    }
    QtPrompter prompter;
    std::unique_ptr<TMainForm> form = TMainForm::Create(folder.path(), prompter, &error);
    if (!form) {
        std::fprintf(stderr, "window: %s\n", qPrintable(error));
        return 1;
    }
    form->show();
    if (mode == "charts") form->Rx().PageControl()->setCurrentIndex(1);
    form->OpenPortClick();
    if (!form->CanLink().IsOpen()) return 1;
    if (mode == "overview") {
        if (QAction* show = form->findChild<QAction*>(QStringLiteral("MenuShowOverview"))) show->trigger();
    } else if (mode == "overview-off") {
        form->Rx().Drainer().SetObserve({});
    }

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> written{0};
    std::thread writer([&] {
        std::vector<uint8_t> batch;
        uint8_t one[MaxEncodedLength(sizeof(CanMessage))];
        const auto start = Clock::now();
        uint64_t sent = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const auto due = uint64_t(elapsed * rate);
            batch.clear();
            for (; sent < due; ++sent) {
                CanMessage m{};
                m.MsgID = charts     ? uint32_t(sent % 40)
                          : overview ? uint32_t(sent % 2000)
                                     : uint32_t(sent & 0x7FF);
                for (int i = 0; i < 8; ++i)
                    m.Data[i] = uint8_t(sent >> (i * 8));
                m.DataLen = 8;
                const size_t n = EncodePackage(reinterpret_cast<const uint8_t*>(&m), sizeof m, one);
                batch.insert(batch.end(), one, one + n);
            }
            // The link's reader keeps draining the line, so a full buffer always empties again.
            if (!batch.empty() && !pty.WriteAll(batch)) break;
            written.store(sent, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    LoopGaps gaps(size_t(seconds * 1100));
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] { gaps.Tick(); });
    const double uiCpu0 = CpuSeconds(RUSAGE_THREAD);
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    double wall = 0, uiCpu = 0, cpu = 0;
    uint64_t sent = 0;
    probe.start();
    QTimer::singleShot(int(seconds * 1000), &app, [&] {
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        uiCpu = CpuSeconds(RUSAGE_THREAD) - uiCpu0;
        cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
        probe.stop();
        stop.store(true);
        writer.join();
        sent = written.load();
        // Quitting closes the window (and the port): what is still on its way arrives first,
        // through the window's own receive timer.
        const Clock::time_point settle = Clock::now() + std::chrono::seconds(5);
        while (form->Rx().LineCount() + form->CanLink().GetLostPackages() < sent && Clock::now() < settle)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        app.quit();
    });
    app.exec();
    const uint64_t received = form->CanLink().GetRxPackages();
    const uint64_t lines = form->Rx().LineCount();

    uint64_t points = 0;
    for (RxChart* chart : form->Rx().ChartPages().Charts())
        for (size_t s = 0; s < chart->Core().SeriesCount(); ++s)
            points += chart->Core().Series(s).PointCount();
    std::printf("window receive through a pseudo-terminal (%s): %.1f s at %.0f frames/s\n", mode.c_str(),
                wall, rate);
    std::printf("  chart points       %llu\n", static_cast<unsigned long long>(points));
    std::printf("  overview rows      %zu (frames %llu, table rows %d)\n", form->Rx().Overview().RowCount(),
                static_cast<unsigned long long>(form->Rx().Overview().Total()),
                form->Rx().OverviewModel().rowCount());
    std::printf("  frames written     %llu (%.0f frames/s reached the line)\n",
                static_cast<unsigned long long>(sent), double(sent) / wall);
    std::printf("  frames received    %llu (lost packages %llu, lines %llu, not arrived %lld)\n",
                static_cast<unsigned long long>(received),
                static_cast<unsigned long long>(form->CanLink().GetLostPackages()),
                static_cast<unsigned long long>(lines),
                static_cast<long long>(sent) - static_cast<long long>(lines));
    std::printf("  UI thread CPU      %.1f %% of one core (process %.1f %%)\n", 100 * uiCpu / wall,
                100 * cpu / wall);
    std::printf("  event-loop gaps    p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)\n",
                gaps.PercentileMs(0.5), gaps.PercentileMs(0.99), gaps.MaxMs(), gaps.Count());
    return 0;
}
