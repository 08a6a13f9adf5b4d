// The SLCAN link on a pseudo-terminal against the simulator's adapter engine in SLCAN mode,
// in-process: the open sequence, refusals and silence, frames both ways, timed release, Close.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PseudoTerminal.h"
#include "RxHandOver.h"
#include "SlcanAdapter.h"
#include "SlcanLink.h"
#include "TestFrames.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test gets a fresh pseudo-terminal. The simulated adapter serves the master side, and the
// link opens the slave path.
class SlcanLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(pty.Open(error)) << error;
    }
    // Bitrate 0 asks the link for its default bus rate. BaudRate is the serial line speed,
    // separate from the CAN bitrate.
    AdapterDesc Desc(uint32_t bitrate = 0, bool listenOnly = false) const {
        AdapterDesc d;
        d.Kind = AdapterKind::Slcan;
        d.Port = pty.SlavePath();
        d.BaudRate = 115200;
        d.Bitrate = bitrate;
        d.ListenOnly = listenOnly;
        return d;
    }
    PseudoTerminal pty;
};

TEST_F(SlcanLinkTest, OpensWithTheCommandSequenceAndClosesTheChannel) {
    struct Case {
        uint32_t bitrate;
        bool listenOnly;
        std::vector<std::string> commands;
    };
    // The rate commands these cases expect are 10000 → S0, 125000 → S4, 500000 → S6 and 1000000 →
    // S8. Listen-only opens with L instead of O, and each sequence begins with C.
    const Case cases[] = {
        {0, false, {"C", "S6", "O"}},  // 0: 500 kbit/s
        {10000, false, {"C", "S0", "O"}},
        {125000, true, {"C", "S4", "L"}},
        {1000000, false, {"C", "S8", "O"}},
    };
    // Queued, as the window sends: Close drains the line before it lets go of the port, and the
    // closing "C" must survive that.
    for (const SendMode mode : {SendMode::Blocking, SendMode::Queued}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bitrate);
            SCOPED_TRACE(mode == SendMode::Queued ? "queued" : "blocking");
            // The adapter is built before Open, so it is already answering when the open commands
            // arrive.
            SlcanAdapter adapter(pty.Master(), {});
            SlcanLink link;
            ASSERT_TRUE(link.SetSendMode(mode));
            ASSERT_TRUE(link.Open(Desc(c.bitrate, c.listenOnly))) << link.OpenFailure();
            EXPECT_TRUE(link.IsOpen());
            EXPECT_EQ(link.OpenFailure(), "");
            EXPECT_EQ(link.Kind(), AdapterKind::Slcan);
            EXPECT_EQ(link.InterfaceName(), pty.SlavePath());
            // The bus runs at the rate asked for, or the default when none was.
            EXPECT_EQ(link.BusBitrate(), c.bitrate == 0 ? SlcanLink::kDefaultBitrate : c.bitrate);
            EXPECT_EQ(adapter.Commands(), c.commands);
            // The same settings change nothing.
            ASSERT_TRUE(link.Open(Desc(c.bitrate, c.listenOnly)));
            EXPECT_EQ(adapter.Commands().size(), 3u);
            link.Close();
            EXPECT_FALSE(link.IsOpen());
            EXPECT_EQ(link.BusBitrate(), 0u);
            std::vector<std::string> closed = c.commands;
            closed.push_back("C");
            // The closing C can arrive after Close returns, so the test waits for it instead of
            // checking at once.
            ASSERT_TRUE(WaitUntil([&] { return adapter.Commands() == closed; }, 5s));
        }
    }
}

// The adapter answers S6 with BEL. The failure text must name the command, BEL and the rate. The
// second link opening at 250000 shows that the failed open released the port.
TEST_F(SlcanLinkTest, ARefusedBitrateOrSilenceFailsTheOpenAndLeavesThePortClosed) {
    {
        AdapterConfig config;
        config.refuseBitrate = 500000;
        SlcanAdapter adapter(pty.Master(), config);
        SlcanLink link;
        EXPECT_FALSE(link.Open(Desc(0)));
        EXPECT_FALSE(link.IsOpen());
        const std::string why = link.OpenFailure();
        EXPECT_NE(why.find("\"S6\""), std::string::npos) << why;
        EXPECT_NE(why.find("BEL"), std::string::npos) << why;
        EXPECT_NE(why.find("500000 bit/s"), std::string::npos) << why;
        // The port is free again: another rate opens it at once.
        SlcanLink other;
        EXPECT_TRUE(other.Open(Desc(250000))) << other.OpenFailure();
    }
    {
        // A rate SLCAN has no command for is refused before the port is touched.
        SlcanLink link;
        // No adapter is attached here, so this failure has to come from the rate check alone.
        EXPECT_FALSE(link.Open(Desc(33333)));
        EXPECT_NE(link.OpenFailure().find("33333 bit/s"), std::string::npos) << link.OpenFailure();
        EXPECT_FALSE(link.IsOpen());
    }
    {
        // Nobody answers on the other side.
        SlcanLink link;
        const auto start = Clock::now();
        // Nothing serves the master side, so Open must give up on its 500 ms answer wait well
        // within 3 s.
        EXPECT_FALSE(link.Open(Desc(250000)));
        EXPECT_LT(Clock::now() - start, 3s);
        EXPECT_FALSE(link.IsOpen());
        EXPECT_NE(link.OpenFailure().find("did not answer \"S5\" within 500 ms"), std::string::npos)
            << link.OpenFailure();
    }
}

// With echo on, every sent frame comes back as a received frame. With answerRemote on, a remote
// frame is answered with a data frame of the same ID and length. Status flags 0x25 are what the
// adapter reports to F.
TEST_F(SlcanLinkTest, FramesBothWaysWithAcknowledgementsAndStatusFlags) {
    AdapterConfig config;
    config.echo = true;
    config.answerRemote = true;
    config.statusFlags = 0x25;
    SlcanAdapter adapter(pty.Master(), config);
    SlcanLink link;
    RxHandOver handOver;
    handOver.Attach(link);
    ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
    ASSERT_TRUE(link.Open(Desc(250000))) << link.OpenFailure();
    const uint64_t commandBytes = link.GetTxBytes();
    // The open commands count as transmitted bytes: "C\rS5\rO\r" is 7 bytes.
    EXPECT_EQ(commandBytes, std::string("C\rS5\rO\r").size());

    const std::vector<CanMessage> sent = {
        MakeFrame(0x123, 0, 0, 4, {0xDE, 0xAD, 0xBE, 0xEF}),
        MakeFrame(0x18FF50E5, 1, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}),
        MakeFrame(0x7FF, 0, 1, 2),
        MakeFrame(0x000, 0, 0, 0),
    };
    // In queued mode Send returns kCanSent once the frame is queued, and the line is written
    // later.
    for (const CanMessage& m : sent)
        ASSERT_EQ(link.Send(&m, 0), kCanSent);
    // Four echoes and the answer to the remote frame.
    ASSERT_TRUE(WaitUntil([&] { return handOver.Size() >= 5; }, 10s));
    std::vector<RxFrame> got;
    handOver.TakeAll(got);
    ASSERT_EQ(got.size(), 5u);
    // Each received frame's timestamp must fall within the last 10 s and not after now.
    const int64_t now = WallMicros();
    // The answer to the remote frame follows its echo.
    const std::vector<CanMessage> expected = {sent[0], sent[1], sent[2], MakeFrame(0x7FF, 0, 0, 2), sent[3]};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(SameRecord(got[i].Msg, expected[i])) << i;
        EXPECT_GT(got[i].Micros(), now - 10'000'000);
        EXPECT_LE(got[i].Micros(), now);
    }
    ASSERT_EQ(adapter.Frames().size(), 4u);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(SameRecord(adapter.Frames()[i].message, sent[i])) << i;

    EXPECT_EQ(link.GetTxPackages(), 4u);
    // Each frame adds its ASCII line to the byte count. For example, "t1234DEADBEEF\r" is t, a
    // 3-digit ID, a length digit, 8 data digits and CR, 14 bytes in all. Extended IDs use T with 8
    // digits, and remote frames use r.
    EXPECT_EQ(link.GetTxBytes(),
              commandBytes + std::string("t1234DEADBEEF\rT18FF50E580102030405060708\rr7FF2\rt0000\r").size());
    EXPECT_EQ(link.GetRxPackages(), 5u);
    EXPECT_EQ(link.GetLostPackages(), 0u);
    // Acknowledgements arrive after the sends return, so the test waits for all four.
    ASSERT_TRUE(WaitUntil([&] { return link.AcknowledgedSends() == 4; }, 5s));
    EXPECT_EQ(link.GetRefusedSends(), 0u);
    // The flags are asked once a second.
    ASSERT_TRUE(WaitUntil([&] { return link.Health().StatusFlags == 0x25; }, 5s));
    EXPECT_FALSE(link.Health().Down());
    // Polls are commands: they are neither frames sent nor lines lost.
    EXPECT_EQ(link.GetTxPackages(), 4u);
    EXPECT_EQ(link.GetLostPackages(), 0u);
}

TEST_F(SlcanLinkTest, RefusalsAndUnreadableLinesAreCounted) {
    // Listen only: the adapter refuses every frame given to send.
    {
        AdapterConfig config;
        // A statusFlags of -1 makes the adapter refuse F, and the link then keeps showing -1.
        config.statusFlags = -1;
        SlcanAdapter adapter(pty.Master(), config);
        SlcanLink link;
        ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
        ASSERT_TRUE(link.Open(Desc(125000, true))) << link.OpenFailure();
        const CanMessage m = MakeFrame(0x321, 0, 0, 1, {7});
        ASSERT_EQ(link.Send(&m, 0), kCanSent);
        ASSERT_EQ(link.Send(&m, 0), kCanSent);
        // In listen-only mode both queued frames are refused asynchronously, and neither reaches
        // the adapter's frame list.
        ASSERT_TRUE(WaitUntil([&] { return link.GetRefusedSends() == 2; }, 5s));
        EXPECT_EQ(link.Health().RefusedSends, 2u);
        EXPECT_TRUE(adapter.Frames().empty());
        // An adapter that refuses "F" is asked once and shows no flags.
        std::this_thread::sleep_for(2500ms);
        std::vector<std::string> commands = adapter.Commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "F"), 1) << commands.size();
        EXPECT_EQ(link.Health().StatusFlags, -1);
        EXPECT_EQ(link.GetLostPackages(), 0u);
        link.ClearCounters();
        EXPECT_EQ(link.GetRefusedSends(), 0u);
    }
    // Every third frame with a digit that is not hex, a line of noise after every fourth.
    {
        AdapterConfig config;
        config.flood = 12;
        config.corruptEvery = 3;
        config.noiseEvery = 4;
        config.seed = 3;
        SlcanAdapter adapter(pty.Master(), config);
        SlcanLink link;
        RxHandOver handOver;
        handOver.Attach(link);
        ASSERT_TRUE(link.Open(Desc(1000000))) << link.OpenFailure();
        ASSERT_TRUE(WaitUntil([&] { return link.GetRxPackages() == 8 && link.GetLostPackages() == 7; }, 5s))
            << link.GetRxPackages() << " " << link.GetLostPackages();
        std::vector<RxFrame> got;
        handOver.TakeAll(got);
        std::vector<uint32_t> counters;
        for (const RxFrame& f : got) {
            uint32_t v = 0;
            std::memcpy(&v, f.Msg.Data, 4);
            counters.push_back(v);
        }
        EXPECT_EQ(counters, (std::vector<uint32_t>{0, 1, 3, 4, 6, 7, 9, 10}));
        EXPECT_EQ(link.GetRxBytes(), adapter.engine().Stats().bytesSent);
    }
}

// Each SendAt carries a due time and an owner. WithdrawQueued(7, start + 200ms) removes only owner
// 7's frame due after that moment, which is the second one. The first frame (at 150 ms) and the
// third (owner 8) stay queued.
TEST_F(SlcanLinkTest, TimedSendsLeaveAtTheirMomentAndCanBeWithdrawn) {
    SlcanAdapter adapter(pty.Master(), {});
    SlcanLink link;
    struct Releases {
        std::mutex lock;
        std::vector<LinkRelease> list;
        // The static function is handed &releases as user and casts it back. The mutex makes each
        // append to the list one step.
        static void Observe(void* user, const LinkRelease& r) {
            auto* self = static_cast<Releases*>(user);
            std::lock_guard<std::mutex> guard(self->lock);
            self->list.push_back(r);
        }
    } releases;
    ASSERT_TRUE(link.SetReleaseObserver(&Releases::Observe, &releases));
    ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
    ASSERT_TRUE(link.Open(Desc(500000))) << link.OpenFailure();

    const auto start = Clock::now();
    const CanMessage first = MakeFrame(0x101, 0, 0, 1, {1});
    const CanMessage second = MakeFrame(0x102, 0, 0, 1, {2});
    const CanMessage third = MakeFrame(0x103, 0, 0, 1, {3});
    ASSERT_EQ(link.SendAt(&first, start + 150ms, 7), kCanSent);
    ASSERT_EQ(link.SendAt(&second, start + 400ms, 7), kCanSent);
    ASSERT_EQ(link.SendAt(&third, start + 400ms, 8), kCanSent);
    EXPECT_EQ(link.QueuedPackages(), 3u);
    // Owner 7 changes its mind about what is due after 200 ms.
    EXPECT_EQ(link.WithdrawQueued(7, start + 200ms), 1u);
    ASSERT_TRUE(WaitUntil([&] { return adapter.Frames().size() >= 2; }, 5s));
    // The extra 100 ms gives a withdrawn frame time to show up if it were sent anyway.
    std::this_thread::sleep_for(100ms);
    const std::vector<SlcanAdapter::Arrival> frames = adapter.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(SameRecord(frames[0].message, first));
    EXPECT_TRUE(SameRecord(frames[1].message, third));
    // A timed frame must not arrive before its due time.
    EXPECT_GE(frames[0].at - start, 150ms);
    EXPECT_GE(frames[1].at - start, 400ms);
    EXPECT_EQ(link.GetTxPackages(), 2u);
    link.Close();
    // Only the two frames actually sent are reported, in the order they left, each whole and
    // handed out no earlier than it was due.
    ASSERT_EQ(releases.list.size(), 2u);
    for (const LinkRelease& r : releases.list) {
        EXPECT_TRUE(r.whole);
        EXPECT_GE(r.handed, r.due);
    }
    EXPECT_EQ(releases.list[0].owner, 7u);
    EXPECT_EQ(releases.list[1].owner, 8u);
}

}  // namespace
