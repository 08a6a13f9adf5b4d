// "打开接收记录…" through the whole main window (offscreen platform, port closed) over a workspace
// with a chart page of four charts with ten Y-T series each: a log of N lines opened, then the
// window left alone. A third of the log's frames are charted (identifiers 0..39). Prints, for the open and
// for each few seconds after it, the CPU time of the user-interface thread and of the process, the event
// loop's turns per second, and the turns whose work took longer than 3 ms (the bursts a user feels as a busy
// idle window).
//   QT_QPA_PLATFORM=offscreen bench_app_open_log [millions of lines, default 10] [seconds after,
//                             default 30] [shown: "trace" (default) or "charts"] [log path, made when
//                             missing]

#include <sys/resource.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchChartPage.h"
#include "CaptureCommands.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "LoopGaps.h"
#include "MainForm.h"
#include "ProcessMemory.h"
#include "RxArea.h"
#include "ScriptedPrompter.h"

namespace {

// A candump -L log of data frames, standard and extended identifiers mixed, 100 µs apart.
bool WriteLog(const QString& path, uint64_t lines) {
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "w");
    if (!f) return false;
    for (uint64_t n = 0; n < lines; ++n) {
        const uint64_t micros = 1'700'000'000'000'000ull + n * 100;
        if (n % 3 == 0)
            std::fprintf(f, "(%llu.%06llu) can0 %03X#%016llX\n", (unsigned long long)(micros / 1000000),
                         (unsigned long long)(micros % 1000000), unsigned((n / 3) % 40),
                         (unsigned long long)n);
        else
            std::fprintf(f, "(%llu.%06llu) can0 %08X#%016llX\n", (unsigned long long)(micros / 1000000),
                         (unsigned long long)(micros % 1000000), unsigned(0x18FF0000u | (n & 0xFFFF)),
                         (unsigned long long)n);
    }
    return std::fclose(f) == 0;
}

// The event loop's turns and the work each did: from waking up to going back to wait.
struct Turns {
    explicit Turns(QAbstractEventDispatcher* d) {
        QObject::connect(d, &QAbstractEventDispatcher::awake, [this] { busy.start(); });
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
            ++count;
            if (!busy.isValid()) return;
            const double ms = busy.nsecsElapsed() / 1e6;
            busy.invalidate();
            if (ms > 3.0) ++bursts;
            maxMs = std::max(maxMs, ms);
        });
    }
    void Reset() { count = bursts = 0, maxMs = 0; }
    uint64_t count = 0;
    uint64_t bursts = 0;
    double maxMs = 0;
    QElapsedTimer busy;
};

struct Phase {
    QElapsedTimer wall;
    double ui0 = CpuSeconds(RUSAGE_THREAD);
    double cpu0 = CpuSeconds(RUSAGE_SELF);
    Phase() { wall.start(); }
    void Print(const char* name, const Turns& turns) const {
        const double s = wall.nsecsElapsed() / 1e9;
        std::printf(
            "  %-14s %6.1f s  UI thread %5.1f %%  process %5.1f %%  turns %8.0f/s  >3 ms: %4llu  max %6.1f "
            "ms\n",
            name, s, 100 * (CpuSeconds(RUSAGE_THREAD) - ui0) / s, 100 * (CpuSeconds(RUSAGE_SELF) - cpu0) / s,
            turns.count / s, static_cast<unsigned long long>(turns.bursts), turns.maxMs);
        std::fflush(stdout);
    }
};

// Runs the event loop for ms milliseconds.
void Run(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const uint64_t lines = uint64_t(argc > 1 ? std::atof(argv[1]) * 1e6 : 10e6);
    const int after = argc > 2 ? std::atoi(argv[2]) : 30;
    QTemporaryDir folder;
    const bool charts = argc > 3 && std::string(argv[3]) == "charts";
    const QString log =
        argc > 4 ? QString::fromLocal8Bit(argv[4]) : folder.filePath(QStringLiteral("open.log"));
    if (!QFile::exists(log)) {
        std::printf("writing %llu lines to %s\n", static_cast<unsigned long long>(lines), qPrintable(log));
        if (!WriteLog(log, lines)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(log));
            return 1;
        }
    }

    QString error;
    {
        std::unique_ptr<ConfigDatabase> db =
            ConfigDatabase::OpenConfigDatabase(folder.path() + QStringLiteral("/data.mdb"), &error);
        if (!db) {
            std::fprintf(stderr, "database: %s\n", qPrintable(error));
            return 1;
        }
        ConfigQuery q(*db);
        WriteBenchChartPage(q);
        db->Close();
    }
    ScriptedPrompter prompter;
    std::unique_ptr<TMainForm> form = TMainForm::Create(folder.path(), prompter, &error);
    if (!form) {
        std::fprintf(stderr, "window: %s\n", qPrintable(error));
        return 1;
    }
    form->show();
    if (charts) form->Rx().PageControl()->setCurrentIndex(1);
    Turns turns(QAbstractEventDispatcher::instance());
    Run(1000);

    std::printf("the main window opening %s (%.0f MB)\n", qPrintable(log), QFile(log).size() / 1e6);
    {
        turns.Reset();
        Phase idle;
        Run(5000);
        idle.Print("idle before", turns);
    }
    {
        turns.Reset();
        Phase open;
        const uint64_t memory0 = ResidentBytes();
        // The end is seen when the loop is about to wait, so watching adds no turn of its own.
        QEventLoop loop;
        bool started = false;
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                         [&] {
                             if (started && !form->Rx().Capture().Busy()) loop.quit();
                         });
        prompter.openFileAnswers.push_back(log);
        form->Rx().OpenRxLogClick();
        started = true;
        loop.exec();
        open.Print("open", turns);
        const double s = open.wall.nsecsElapsed() / 1e9;
        const uint64_t frames = form->Rx().LineCount();
        std::printf("  %llu frames, %.2f M lines/s, resident memory +%.0f MB\n",
                    static_cast<unsigned long long>(frames), frames / s / 1e6,
                    (ResidentBytes() - memory0) / 1e6);
    }
    for (int t = 0; t < after; t += 5) {
        turns.Reset();
        Phase window;
        Run(5000);
        const std::string name = "after +" + std::to_string(t) + " s";
        window.Print(name.c_str(), turns);
    }
    return 0;
}
