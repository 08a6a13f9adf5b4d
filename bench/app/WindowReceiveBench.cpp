// R2, window part: the whole main window on screen (offscreen platform) over a data.mdb in a
// temporary folder, its port open on a pseudo-terminal, and a writer thread playing the adapter
// at a steady rate of data frames. Prints the frames lost, the CPU time of the user-interface
// thread and of the process, and the gaps of the event loop (seen by a 1 ms probe timer).
//   QT_QPA_PLATFORM=offscreen bench_app_window [seconds, default 10] [frames/s, default 50000]

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ConfigDatabase.h"
#include "ConfigStore.h"
#include "FrameCodec.h"
#include "MainForm.h"
#include "Prompter.h"
#include "PseudoTerminal.h"
#include "RtCan.h"
#include "RxArea.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The link's reader keeps draining the pseudo-terminal, so a full buffer always empties again.
bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
    return done == count;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 50000.0;

    PseudoTerminal pty;
    std::string ptyError;
    if (!pty.Open(ptyError)) {
        std::fprintf(stderr, "pseudo-terminal: %s\n", ptyError.c_str());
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
        db->Close();
    }
    QtPrompter prompter;
    std::unique_ptr<TMainForm> form = TMainForm::Create(folder.path(), prompter, &error);
    if (!form) {
        std::fprintf(stderr, "window: %s\n", qPrintable(error));
        return 1;
    }
    form->show();
    form->OpenPortClick();
    if (!form->CanLink().IsOpen()) return 1;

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
                m.MsgID = uint32_t(sent & 0x7FF);
                for (int i = 0; i < 8; ++i)
                    m.Data[i] = uint8_t(sent >> (i * 8));
                m.DataLen = 8;
                const size_t n = EncodePackage(reinterpret_cast<const uint8_t*>(&m), sizeof m, one);
                batch.insert(batch.end(), one, one + n);
            }
            if (!batch.empty() && !WriteAll(pty.Master(), batch.data(), batch.size())) break;
            written.store(sent, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    std::vector<double> gapsMs;
    gapsMs.reserve(size_t(seconds * 1100));
    Clock::time_point last = Clock::now();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        gapsMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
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

    std::printf("window receive through a pseudo-terminal: %.1f s at %.0f frames/s\n", wall, rate);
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
                Percentile(gapsMs, 0.5), Percentile(gapsMs, 0.99),
                gapsMs.empty() ? 0.0 : *std::max_element(gapsMs.begin(), gapsMs.end()), gapsMs.size());
    return 0;
}
