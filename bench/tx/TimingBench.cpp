// R6: send timing under load. A timed send over rows with delays runs from a real 1 ms
// PreciseTimer with the catch-up rule; every package is timed as it arrives on the far side of
// a pseudo-terminal, while a second thread floods the receive path (the link's reader thread
// parses, the hand-over queue is drained every millisecond). Prints, for each frame, its signed
// lateness on the line against the tick it was due on (the schedule counted from the start of
// the timed send by the delay and interval rules; negative would be early), and the spacing
// error against the gap the rules give it.
//
//   bench_tx_timing [frames=10000] [queued|blocking]
//
// queued (the default) sends as the window does: the send engine only queues and the link's
// writer thread writes. blocking writes on the user-interface thread, as the command-line
// tools do.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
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
    LinkSender sender(can);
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
    auto quantiles = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<double> spacing = quantiles(errors);
    const std::vector<double> late = quantiles(lateness);
    auto at = [](const std::vector<double>& v, double q) {
        return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
    };
    double sum = 0;
    for (double e : spacing)
        sum += e;
    std::printf("sends                  %s\n", blocking ? "blocking" : "queued");
    std::printf("frames measured        %zu\n", spacing.size());
    std::printf("received under load    %llu frames drained (%llu flooded)\n", (unsigned long long)drained,
                (unsigned long long)flooded.load());
    std::printf("lateness min           %.3f ms\n", late.front());
    std::printf("lateness median        %.3f ms\n", at(late, 0.5));
    std::printf("lateness p99           %.3f ms\n", at(late, 0.99));
    std::printf("lateness max           %.3f ms\n", late.back());
    std::printf("spacing error median   %.3f ms\n", at(spacing, 0.5));
    std::printf("spacing error p99      %.3f ms\n", at(spacing, 0.99));
    std::printf("spacing error max      %.3f ms\n", spacing.back());
    std::printf("spacing error mean     %.3f ms\n", sum / double(spacing.size()));
    const bool met = late.front() >= 0.0 && at(late, 0.5) <= 0.1 && at(late, 0.99) < 2.0;
    std::printf("target                 never early, median lateness <= 0.1 ms, p99 < 2 ms: %s\n",
                met ? "met" : "NOT met");
    return 0;
}
