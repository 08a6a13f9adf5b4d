// R5 for the transmit page: a page of 1,000 ticked rows of delay 0 goes out in one tick, and a
// posted edit rewrites the whole page in data.mdb (one transaction) in at most 50 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <thread>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "LinkSender.h"
#include "PackageClock.h"
#include "PlainSendBox.h"
#include "PtyPair.h"
#include "RowFrame.h"
#include "RtCan.h"
#include "ScriptedPrompter.h"
#include "SendEngine.h"
#include "TxGridModel.h"
#include "TxPageStore.h"

namespace {
constexpr int kRows = 1000;

// Counts each frame and reports success without writing anywhere, so BM_OneTickBurst times the
// engine alone.
class CountingSender : public CanSender {
public:
    int SendMessage(const CanMessage&) override {
        ++frames;
        return 1;
    }
    size_t frames = 0;
};

// Builds kRows ticked extended data frames with delay 0 and consecutive identifiers from
// 0x18FF0000 (row 2 is 18FF0002 with bytes 2..9). With delay 0 everywhere, a single tick can send
// the whole page.
void FillPage(TxGridModel& grid) {
    std::vector<StoredTxRecord> rows;
    for (int i = 0; i < kRows; ++i) {
        StoredTxRecord r;
        r.Checked = QStringLiteral("1");
        r.MsgID = QString::number(0x18FF0000 + i, 16).toUpper();
        r.DataLen = QStringLiteral("8");
        for (int b = 0; b < 8; ++b)
            r.Data[size_t(b)] = QString::number((i + b) & 0xFF, 16);
        r.Format = QStringLiteral("扩展帧");
        r.Type = QStringLiteral("数据帧");
        r.Remark = QStringLiteral("第%1行").arg(i);
        r.TxInterval = QStringLiteral("0");
        rows.push_back(r);
    }
    grid.LoadRows(rows);
}

// One tick of the engine over the page, sending through `sender`.
void RunBurst(benchmark::State& state, CanSender& sender, const std::function<size_t()>& delivered) {
    TxGridModel grid(BasicTxColumns());
    FillPage(grid);
    int32_t pending = 0;
    ScriptedPrompter prompter;
    PlainSendBox box;
    QTimer timer;
    SendEngine engine(sender, pending, prompter);
    SendControl& sc = engine.RegisterBasicSendControl(
        std::make_unique<SendControl>(nullptr, &box, &timer, &grid, BasicRowFrame));
    int64_t frames = 0;
    // Each iteration clicks send and runs one timer tick by hand. That tick must send all kRows
    // frames and end the pass, or the run is reported as failed.
    for (auto _ : state) {
        engine.cxButtonSendDefaultClick(sc);
        const TickResult r = engine.OnTimerSendMessage(sc);
        if (r.framesSent != kRows || !r.passEnded) state.SkipWithError("the page did not go out in one tick");
        frames += r.framesSent;
    }
    timer.stop();
    state.counters["frames_per_tick"] = double(frames) / double(state.iterations());
    // kIsRate divides the total by the elapsed time, so this counter is frames per second.
    state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // Only the pseudo-terminal variant passes a count; it is called once, after timing ends, so
    // waiting for the line is not timed.
    if (delivered) state.counters["delivered"] = double(delivered());
}

void BM_OneTickBurst(benchmark::State& state) {
    CountingSender sender;
    RunBurst(state, sender, nullptr);
}

void BM_OneTickBurstOnPty(benchmark::State& state) {
    PtyPair pty;
    RT_CAN can;
    // The run is skipped when no pseudo-terminal pair exists or the link cannot open its slave
    // side.
    if (!pty.Ok() || !can.Open(pty.SlavePath(), 921600)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    // Reads the master side during the whole run, so the frames the link wrote can be counted
    // there.
    PackageClock line(pty.Master());
    LinkSender sender(can);
    RunBurst(state, sender, [&] {
        // Let the far side read what is still in flight.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // For example, 20 iterations expect 20,000 packages. The wait polls every 5 ms for at most
        // 2 s and reports whatever count was reached.
        const size_t expected = size_t(state.iterations()) * kRows;
        while (line.Count() < expected && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return line.Count();
    });
    can.Close();
}

void BM_RewriteAfterEdit(benchmark::State& state) {
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<ConfigDatabase> db = ConfigDatabase::OpenConfigDatabase(dir.filePath("data.mdb"), &error);
    if (!db) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    ScriptedPrompter prompter;
    TxGridModel grid(BasicTxColumns());
    TxPageStore store(db.get(), prompter, grid, kBasicTxPageId);
    store.Load();  // a page is only stored once it has been read
    // Each posted row rewrites the whole page, so every setData inside the timed loop includes a
    // full rewrite of the 1,000 rows.
    QObject::connect(&grid, &TxGridModel::RowPosted, &store, [&store](int) { store.RewriteTxPage(); });
    FillPage(grid);
    // Stores the filled page once before timing, so the iterations time rewrites of a page that
    // already exists.
    store.RewriteTxPage();
    int n = 0;
    for (auto _ : state) {
        // A user edit posts the row; the page's storage rewrites all 1,000 rows.
        grid.setData(grid.index(kRows / 2, 14), QStringLiteral("编辑 %1").arg(++n));
    }
    // Any prompt the scripted prompter was asked to show is taken as a failed rewrite.
    if (!prompter.shown.empty()) state.SkipWithError("the rewrite failed");
    ConfigQuery q(*db);
    state.counters["stored_rows"] = double(CountTxRecords(q, kBasicTxPageId));
    db->Close();
}
}  // namespace

BENCHMARK(BM_OneTickBurst)->Unit(benchmark::kMillisecond);
// Fixed counts keep the slow runs bounded: 20 bursts of 1,000 frames over the line and 30
// rewrites.
BENCHMARK(BM_OneTickBurstOnPty)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RewriteAfterEdit)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // timers and the SQLite driver plugin
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
