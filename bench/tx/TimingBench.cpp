// R6: send timing under load. A timed send over rows with delays runs from a real 1 ms
// PreciseTimer with the catch-up rule; every package is timed as it arrives on the far side of
// a pseudo-terminal, while a second thread floods the receive path (the link's reader thread
// parses, the hand-over queue is drained every millisecond). Prints, for each frame, its signed
// lateness on the line against the tick it was due on (the schedule counted from the start of
// the timed send by the delay and interval rules; negative would be early), and the spacing
// error against the gap the rules give it.
//
// In queued mode it also prints the lateness hop by hop, each against the frame's due moment:
// when the engine ran the frame's tick and handed the frame to the link (negative: prepared
// ahead), when the send queue handed it to the writer thread, when the write that put it in the
// kernel returned (the figure R6 judges), and when the peer read it.
//
//   bench_tx_timing [frames=10000] [queued|blocking]
//
// queued (the default) sends as the window does: the send engine prepares ticks ahead and the
// link's writer thread writes each frame at its moment. blocking writes on the user-interface
// thread, as the command-line tools do.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "LinkSender.h"
#include "PackageClock.h"
#include "PlainSendBox.h"
#include "PtyPair.h"
#include "RowFrame.h"
#include "RtCan.h"
#include "RxHandOver.h"
#include "ScriptedPrompter.h"
#include "SendEngine.h"
#include "TestFrames.h"
#include "TxGridModel.h"

namespace {
const int kDelays[] = {1, 2, 1, 3, 1, 2, 5, 1, 4, 2};
constexpr int kRowCount = int(std::size(kDelays));
constexpr int kInterval = 5;

using Clock = std::chrono::steady_clock;

// The link's sender, noting when each frame was handed over and for which moment.
class HopSender : public LinkSender {
public:
    using LinkSender::LinkSender;
    int SendMessageAt(const CanMessage& message, TimePoint due, uint64_t owner) override {
        handed.push_back({due, Clock::now()});
        return LinkSender::SendMessageAt(message, due, owner);
    }
    struct Handed {
        TimePoint due, at;
    };
    std::vector<Handed> handed;  // user-interface thread only
};

// What the writer thread did with each package, noted on the writer thread.
struct WriterLog {
    std::mutex lock;
    std::vector<RT_COM::Release> releases;
    static void Note(void* user, const RT_COM::Release& r) {
        auto* log = static_cast<WriterLog*>(user);
        std::lock_guard<std::mutex> guard(log->lock);
        log->releases.push_back(r);
    }
};

std::vector<double> Sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

double At(const std::vector<double>& v, double q) {
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void PrintHop(const char* name, const std::vector<double>& unsorted) {
    if (unsorted.empty()) return;
    const std::vector<double> v = Sorted(unsorted);
    std::printf("%-30s min %8.3f  median %8.3f  p99 %8.3f  max %8.3f ms\n", name, v.front(), At(v, 0.5),
                At(v, 0.99), v.back());
}

// The gap the rules give between the frame of row `prev` and the next one, of row `row`.
int IntendedGapMs(int prev, int row) {
    if (row == prev + 1) return kDelays[row];
    // Last row -> first row: the pause counts the interval down, one tick reloads it, and the
    // next pass counts the first row's delay from its first tick.
    return kInterval + 2 + kDelays[row];
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const size_t frames = argc > 1 ? size_t(std::strtoul(argv[1], nullptr, 10)) : 10000;

    const bool blocking = argc > 2 && std::strcmp(argv[2], "blocking") == 0;

    PtyPair pty;
    RT_CAN can;
    can.SetSendMode(blocking ? SendMode::Blocking : SendMode::Queued);
    WriterLog writer;
    can.SetReleaseObserver(&WriterLog::Note, &writer);
    RxHandOver rx;
    rx.Attach(can);
    if (!pty.Ok() || !can.Open(pty.SlavePath(), 921600)) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    PackageClock line(pty.Master());

    // The flood: adapter frames written into the receive path as fast as it takes them.
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> flooded{0};
    std::thread flood([&] {
        std::vector<uint8_t> burst;
        for (uint32_t i = 0; i < 256; ++i) {
            const std::vector<uint8_t> package = EncodeRecord(SeededFrame(0x100 + i, uint8_t(i)));
            burst.insert(burst.end(), package.begin(), package.end());
        }
        // The link's reader keeps taking bytes until it is closed after the flood stopped.
        while (!stop && pty.WriteAll(burst))
            flooded += 256;
    });

    // The user-interface thread drains the hand-over queue every millisecond, as the receive
    // timer does.
    uint64_t drained = 0;
    std::vector<RxFrame> taken;
    QTimer rxTimer;
    rxTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&rxTimer, &QTimer::timeout, [&] {
        drained += rx.TakeAll(taken);
        taken.clear();
    });
    rxTimer.start(1);

    TxGridModel grid(BasicTxColumns());
    std::vector<StoredTxRecord> rows;
    for (int i = 0; i < kRowCount; ++i) {
        StoredTxRecord r;
        r.Checked = QStringLiteral("1");
        r.MsgID = QString::number(i, 16);
        r.DataLen = QStringLiteral("8");
        r.Format = QStringLiteral("扩展帧");
        r.Type = QStringLiteral("数据帧");
        r.TxInterval = QString::number(kDelays[i]);
        rows.push_back(r);
    }
    grid.LoadRows(rows);
    HopSender sender(can);
    sender.handed.reserve(frames + 1000);
    writer.releases.reserve(frames + 1000);
    int32_t pending = 0;
    ScriptedPrompter prompter;
    PlainSendBox box;
    box.autoSend = true;
    box.interval = QString::number(kInterval);
    QTimer sendTimer;
    SendEngine engine(sender, pending, prompter);
    SendControl& sc = engine.RegisterBasicSendControl(
        std::make_unique<SendControl>(nullptr, &box, &sendTimer, &grid, BasicRowFrame));
    QObject::connect(&sendTimer, &QTimer::timeout, [&] { engine.AutoSendTimerDefaultTimer(sc); });
    engine.cxCheckBoxAutoSendDefaultClick(sc);
    // Tick k of the timed send is due k ms after this moment.
    const std::chrono::steady_clock::time_point start = sc.LastTick;

    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (line.Count() > frames) app.quit();
    });
    done.start(20);
    QTimer::singleShot(std::chrono::minutes(3), &app, [&] { app.quit(); });
    app.exec();

    sendTimer.stop();
    stop = true;
    flood.join();
    can.Close();

    const std::vector<PackageClock::Arrival> arrivals = line.Take();
    std::vector<double> errors;
    std::vector<double> lateness;
    using Ms = std::chrono::duration<double, std::milli>;
    // Row 0 (delay d) goes out on tick d + 1; every later frame its intended gap after the one
    // before it.
    double dueMs = kDelays[0] + 1;
    if (!arrivals.empty() && arrivals[0].id == 0)
        lateness.push_back(Ms(arrivals[0].at - start).count() - dueMs);
    for (size_t i = 1; i < arrivals.size() && errors.size() < frames; ++i) {
        const int prev = int(arrivals[i - 1].id), row = int(arrivals[i].id);
        const double gap = Ms(arrivals[i].at - arrivals[i - 1].at).count();
        errors.push_back(std::abs(gap - IntendedGapMs(prev, row)));
        dueMs += IntendedGapMs(prev, row);
        lateness.push_back(Ms(arrivals[i].at - start).count() - dueMs);
    }
    if (errors.empty()) {
        std::fprintf(stderr, "no frames arrived\n");
        return 1;
    }
    const std::vector<double> spacing = Sorted(errors);
    const std::vector<double> late = Sorted(lateness);
    double sum = 0;
    for (double e : spacing)
        sum += e;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("sends                  %s\n", blocking ? "blocking" : "queued");
    std::printf("load average           %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("frames measured        %zu\n", spacing.size());
    std::printf("received under load    %llu frames drained (%llu flooded)\n", (unsigned long long)drained,
                (unsigned long long)flooded.load());
    std::printf("lateness min           %.3f ms\n", late.front());
    std::printf("lateness median        %.3f ms\n", At(late, 0.5));
    std::printf("lateness p99           %.3f ms\n", At(late, 0.99));
    std::printf("lateness max           %.3f ms\n", late.back());
    std::printf("spacing error median   %.3f ms\n", At(spacing, 0.5));
    std::printf("spacing error p99      %.3f ms\n", At(spacing, 0.99));
    std::printf("spacing error max      %.3f ms\n", spacing.back());
    std::printf("spacing error mean     %.3f ms\n", sum / double(spacing.size()));

    // Hop by hop, each frame against its own due moment. The writer releases the frames in the
    // order they were handed over (one page), and the peer reads them in that order.
    std::vector<RT_COM::Release> releases;
    {
        std::lock_guard<std::mutex> guard(writer.lock);
        releases = writer.releases;
    }
    const size_t hops = std::min({sender.handed.size(), releases.size(), arrivals.size(), frames});
    std::vector<double> ran, handed, kernel, peer, kernelToPeer;
    size_t early = 0;
    for (size_t i = 0; i < hops; ++i) {
        const Clock::time_point due = releases[i].due;
        if (sender.handed[i].due != due) {
            std::fprintf(stderr, "frame %zu: the writer released another frame than was handed over\n", i);
            return 1;
        }
        ran.push_back(Ms(sender.handed[i].at - due).count());
        handed.push_back(Ms(releases[i].handed - due).count());
        kernel.push_back(Ms(releases[i].written - due).count());
        peer.push_back(Ms(arrivals[i].at - due).count());
        kernelToPeer.push_back(Ms(arrivals[i].at - releases[i].written).count());
        if (releases[i].handed < due) ++early;
    }
    bool met = late.front() >= 0.0 && At(late, 0.5) <= 0.1 && At(late, 0.99) < 2.0;
    if (hops > 0) {
        std::printf("\nhop by hop, against each frame's due moment (%zu frames):\n", hops);
        PrintHop("engine ran the tick", ran);
        PrintHop("queue handed to the writer", handed);
        PrintHop("write into the kernel", kernel);
        PrintHop("peer read it", peer);
        PrintHop("kernel to peer (not ours)", kernelToPeer);
        std::printf("frames handed to the writer before their moment: %zu\n", early);
        std::printf(
            "note: the last hop is the kernel waking the peer's reading thread on a loaded machine;\n"
            "      the program has no hand in it, so R6 judges the write into the kernel.\n");
        const std::vector<double> k = Sorted(kernel);
        met = early == 0 && k.front() >= 0.0 && At(k, 0.5) <= 0.1 && At(k, 0.99) < 2.0;
        std::printf("target (at the kernel)  never early, median lateness <= 0.1 ms, p99 < 2 ms: %s\n",
                    met ? "met" : "NOT met");
    } else {
        std::printf("target                 never early, median lateness <= 0.1 ms, p99 < 2 ms: %s\n",
                    met ? "met" : "NOT met");
    }
    return 0;
}
