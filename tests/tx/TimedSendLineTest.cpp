// A timed send on the real link over a pseudo-terminal: the engine prepares its ticks ahead and
// the link's writer thread lets each frame out at its tick's moment. The far side reads the
// frames in order, never before their moment, and after "定时发送" is unticked nothing more.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "FrameCodec.h"
#include "LinkSender.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "ScriptedPrompter.h"
#include "SendEngine.h"
#include "TxTestSupport.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The link's sender, noting the moment each frame was handed over for.
class MomentSender : public LinkSender {
public:
    using LinkSender::LinkSender;
    int SendMessageAt(const CanMessage& message, TimePoint due, uint64_t owner) override {
        const int result = LinkSender::SendMessageAt(message, due, owner);
        if (result == kCanSent) {
            std::lock_guard<std::mutex> guard(lock);
            dues.push_back(due);
        }
        return result;
    }
    size_t Withdraw(uint64_t owner, TimePoint after) override {
        const size_t n = LinkSender::Withdraw(owner, after);
        std::lock_guard<std::mutex> guard(lock);
        dues.resize(dues.size() - n);
        withdrawn += n;
        return n;
    }
    bool Waiting() {
        std::lock_guard<std::mutex> guard(lock);
        return !dues.empty() && dues.back() > Clock::now() + 300us;
    }
    std::mutex lock;
    std::vector<TimePoint> dues;  // of the frames not taken back, in order
    size_t withdrawn = 0;
};

// The adapter's side: each complete record's identifier and the moment it was read.
class FarSide {
public:
    struct Arrival {
        uint32_t id;
        Clock::time_point at;
    };
    explicit FarSide(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~FarSide() {
        stop_ = true;
        thread_.join();
    }
    std::vector<Arrival> Arrivals() {
        std::lock_guard<std::mutex> guard(lock_);
        return arrivals_;
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock_);
        return arrivals_.size();
    }

private:
    void Run() {
        std::atomic<uint64_t> lost{0};
        PackageParser parser(lost, 8194);
        uint8_t buf[1024];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = read(fd_, buf, sizeof buf);
            const Clock::time_point at = Clock::now();
            for (ssize_t i = 0; i < n; ++i) {
                if (!parser.ParseByte(buf[i]) || parser.PackageLength() != sizeof(CanMessage)) continue;
                CanMessage m;
                std::memcpy(&m, parser.Payload(), sizeof m);
                std::lock_guard<std::mutex> guard(lock_);
                arrivals_.push_back({m.MsgID, at});
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<Arrival> arrivals_;
    std::thread thread_;
};

TEST(TimedSendLine, RowDelaysOf0_1_5ArriveInOrderNeverBeforeTheirMomentAndStopAtOnce) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    RT_CAN link;
    ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
    ASSERT_TRUE(link.Open(pty.SlavePath(), 921600)) << "errno " << link.LastError();
    FarSide far(pty.Master());

    TxGridModel grid(BasicTxColumns());
    LoadRows(grid, {{"1", "A", "0"}, {"1", "B", "1"}, {"1", "C", "5"}});
    MomentSender sender(link);
    int32_t pending = 0;
    ScriptedPrompter prompter;
    FakeSendBox box;
    box.enabled = true;
    box.autoSend = true;
    box.interval = QStringLiteral("2");
    QTimer timer;
    SendEngine engine(sender, pending, prompter);
    SendControl& sc = engine.RegisterBasicSendControl(
        std::make_unique<SendControl>(nullptr, &box, &timer, &grid, BasicRowFrame));
    engine.cxCheckBoxAutoSendDefaultClick(sc);
    const Clock::time_point start = sc.LastTick;

    // The window's timer, played by hand: late and uneven, as a busy window is.
    constexpr size_t kFrames = 30;
    const Clock::time_point limit = Clock::now() + 10s;
    while (far.Count() < kFrames && Clock::now() < limit) {
        engine.AutoSendTimerDefaultTimer(sc);
        std::this_thread::sleep_for(std::chrono::microseconds(300 + 500 * (far.Count() % 3)));
    }
    // Unticked while the next frame waits for its moment in the link.
    while (!sender.Waiting() && Clock::now() < limit) {
        std::this_thread::sleep_for(100us);
        engine.AutoSendTimerDefaultTimer(sc);
    }
    box.autoSend = false;
    engine.cxCheckBoxAutoSendDefaultClick(sc);
    const Clock::time_point stopped = Clock::now();
    std::this_thread::sleep_for(50ms);
    link.Close();

    const std::vector<FarSide::Arrival> arrivals = far.Arrivals();
    std::vector<Clock::time_point> dues;
    {
        std::lock_guard<std::mutex> guard(sender.lock);
        dues = sender.dues;
    }
    ASSERT_GE(arrivals.size(), kFrames);
    EXPECT_GE(sender.withdrawn, 1u);
    ASSERT_EQ(arrivals.size(), dues.size()) << "a frame handed over never arrived, or one taken back did";
    EXPECT_EQ(link.GetTxPackages(), arrivals.size());
    const uint32_t ids[] = {0xA, 0xB, 0xC};
    for (size_t i = 0; i < arrivals.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(arrivals[i].id, ids[i % 3]);
        EXPECT_GE(arrivals[i].at, dues[i]) << "arrived before its moment";
        EXPECT_LE(dues[i], stopped) << "went out after 定时发送 was unticked although not yet due";
        EXPECT_EQ((dues[i] - start) % 1ms, 0us) << "a moment between ticks";
        // B one tick after A, C five after B, and A again after the pause of 2 (counted down on
        // two ticks, reloaded on a third).
        const std::chrono::milliseconds gap[] = {4ms, 1ms, 5ms};
        if (i > 0) {
            EXPECT_EQ(dues[i] - dues[i - 1], gap[i % 3]);
        }
    }
}

}  // namespace
