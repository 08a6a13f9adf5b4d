// The Qt SerialBus adapter's receive path at the bus's maximum: a virtualcan peer on the main
// thread writes frames at a steady rate (default 21,000 frames/s, a 1 Mbit/s bus full of short
// frames), CanBusLink receives them on its device thread and hands them over in batches, and a
// drain thread takes them out every 10 ms as the window's receive timer does. Prints the frames
// per second held, the frames lost (sequence numbers carried in the data), and the CPU share of
// the drain thread and of the whole process. Then 2000 timed sends, one every millisecond: how
// late the device thread handed each over and wrote it after its due moment (never before).
//   bench_canbus_receive [seconds] [frames per second]      (default: 5 s at 21000)

#include <sys/resource.h>

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "CanBusLink.h"
#include "RxHandOver.h"
#include "VirtualCanServer.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

void Spin(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.info=false"));
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 21000.0;

    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    const QString url = QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port);
    std::unique_ptr<QCanBusDevice> peer(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), url));
    // Connected as the link connects its own, on the bus server's thread.
    if (!peer || !ConnectVirtualCanDevice(*peer)) {
        std::fprintf(stderr, "no virtualcan peer\n");
        return 1;
    }
    while (peer->state() != QCanBusDevice::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    CanBusLink link;
    RxHandOver rx;
    rx.Attach(link);
    link.SetSendMode(SendMode::Queued);
    constexpr size_t kTimed = 2000;
    struct Lateness {
        std::vector<double> handed = std::vector<double>(kTimed), written = std::vector<double>(kTimed);
        std::atomic<size_t> count{0};
        static void Observe(void* user, const LinkRelease& r) {
            auto* self = static_cast<Lateness*>(user);
            const size_t i = self->count.load();
            if (i >= kTimed) return;
            self->handed[i] = std::chrono::duration<double, std::micro>(r.handed - r.due).count();
            self->written[i] = std::chrono::duration<double, std::micro>(r.written - r.due).count();
            self->count.store(i + 1);
        }
    } lateness;
    link.SetReleaseObserver(&Lateness::Observe, &lateness);
    AdapterDesc adapter;
    adapter.Kind = AdapterKind::CanBus;
    adapter.Plugin = "virtualcan";
    adapter.Interface = url.toStdString();
    if (!link.Open(adapter)) {
        std::fprintf(stderr, "open failed: %s\n", link.OpenFailure().c_str());
        return 1;
    }
    // The server takes the peer's interface in when it has read the peer's connect line: probe until
    // a frame arrives.
    const QCanBusFrame probe(0x7F0, QByteArray(8, '\xFF'));
    while (rx.Size() == 0) {
        peer->writeFrame(probe);
        Spin(std::chrono::milliseconds(20));
    }
    Spin(std::chrono::milliseconds(100));
    std::vector<RxFrame> scratch;
    rx.TakeAll(scratch);
    link.ClearCounters();

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> received{0}, gaps{0};
    double drainCpu = 0;
    std::thread drain([&] {
        std::vector<RxFrame> frames;
        uint32_t expected = 0;
        const double cpu0 = ThreadCpuSeconds();
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            frames.clear();
            rx.TakeAll(frames);
            for (const RxFrame& f : frames) {
                uint32_t sequence = 0;
                std::memcpy(&sequence, f.Msg.Data, sizeof sequence);
                if (sequence != expected) gaps.fetch_add(1);
                expected = sequence + 1;
            }
            received.fetch_add(frames.size());
        }
        drainCpu = ThreadCpuSeconds() - cpu0;
    });

    const double process0 = ProcessCpuSeconds();
    const auto start = Clock::now();
    uint32_t sent = 0;
    const auto total = static_cast<uint64_t>(seconds * rate);
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const auto due = std::min<uint64_t>(total, static_cast<uint64_t>(elapsed * rate));
        while (sent < due) {
            QByteArray data(8, '\0');
            std::memcpy(data.data(), &sent, sizeof sent);
            peer->writeFrame(QCanBusFrame(0x100 + sent % 0x400, data));
            ++sent;
        }
        if (sent >= total) QCoreApplication::quit();
    });
    pace.start(1);
    QCoreApplication::exec();
    const double sendSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // What is still on its way arrives within a moment.
    const auto settle = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < settle && received.load() + rx.Size() < sent)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Spin(std::chrono::milliseconds(50));
    stop.store(true);
    drain.join();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double processCpu = ProcessCpuSeconds() - process0;

    CanMessage timed{};
    timed.MsgID = 0x321;
    timed.DataLen = 8;
    const auto first = Clock::now() + std::chrono::milliseconds(100);
    for (size_t i = 0; i < kTimed; ++i)
        link.SendAt(&timed, first + std::chrono::milliseconds(i), 1);
    while (lateness.count.load() < kTimed && Clock::now() < first + std::chrono::seconds(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    link.Close();
    auto percentiles = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::array<double, 4>{v.front(), v[v.size() / 2], v[v.size() * 99 / 100], v.back()};
    };

    const uint64_t got = received.load();
    std::printf("canbus receive through virtualcan: %u frames sent in %.1f s (%.0f frames/s asked)\n", sent,
                sendSeconds, rate);
    std::printf("  received %llu (%.0f frames/s held), lost %llu, sequence gaps %llu, link lost count %llu\n",
                static_cast<unsigned long long>(got), double(got) / sendSeconds,
                static_cast<unsigned long long>(sent - got), static_cast<unsigned long long>(gaps.load()),
                static_cast<unsigned long long>(link.GetLostPackages()));
    std::printf(
        "  drain thread CPU %.2f %% of one core; whole process (peer, server, device thread) %.1f %%\n",
        100.0 * drainCpu / wall, 100.0 * processCpu / wall);
    const size_t released = lateness.count.load();
    std::printf("timed sends: %zu of %zu released\n", released, kTimed);
    if (released == kTimed) {
        const auto h = percentiles(lateness.handed);
        const auto w = percentiles(lateness.written);
        std::printf("  handed over after due (us): min %.0f, median %.0f, p99 %.0f, max %.0f\n", h[0], h[1],
                    h[2], h[3]);
        std::printf("  written after due (us):      min %.0f, median %.0f, p99 %.0f, max %.0f\n", w[0], w[1],
                    w[2], w[3]);
    }
    return got == sent && gaps.load() == 0 && released == kTimed && percentiles(lateness.handed)[0] >= 0 ? 0
                                                                                                         : 1;
}
