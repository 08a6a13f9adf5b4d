// The bits the window's link counts for the bus load: received frames as they arrive, before
// anyone drains them; sent frames only once they are wholly on the line.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "AdapterLink.h"
#include "FrameBits.h"
#include "PtyPair.h"
#include "RxHandOver.h"
#include "TestFrames.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Releases {
    std::mutex lock;
    std::vector<LinkRelease> seen;
    static void Observe(void* user, const LinkRelease& r) {
        auto* self = static_cast<Releases*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->seen.push_back(r);
    }
    size_t Size() {
        std::lock_guard<std::mutex> guard(lock);
        return seen.size();
    }
};

TEST(BusBits, ReceivedBitsCountOnArrivalAndSentBitsOnlyForFramesThatReachTheLine) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    AdapterLink link{AdapterLink::Factory{}};
    // The window's hand-over takes the frames; nobody drains it here, as while the window's
    // receive tick is held up.
    RxHandOver handOver;
    handOver.Attach(link);
    Releases releases;
    ASSERT_TRUE(link.SetReleaseObserver(&Releases::Observe, &releases));
    ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
    AdapterDesc adapter;
    adapter.Port = pty.SlavePath();
    adapter.BaudRate = 921600;
    ASSERT_TRUE(link.Open(adapter)) << "errno " << link.LastError();
    // Registered pairs stay while the adapter runs.
    EXPECT_FALSE(link.SetReleaseObserver(nullptr, nullptr));

    const CanMessage received[] = {MakeFrame(0x100), MakeFrame(0x1ABCDE, 1, 0, 2), RemoteFrame(0x7FF)};
    uint64_t receivedBits = 0;
    for (const CanMessage& m : received) {
        ASSERT_TRUE(pty.WriteFrame(m));
        receivedBits += CanFrameBits(m);
    }
    ASSERT_TRUE(WaitUntil([&] { return link.GetRxPackages() == std::size(received); }));
    EXPECT_EQ(link.ReceivedBits(), receivedBits);
    EXPECT_EQ(handOver.Size(), std::size(received));

    // One frame goes out at its moment; one is withdrawn before its moment and never counts.
    const CanMessage sent = SeededFrame(0x321, 7);
    const CanMessage withdrawn = MakeFrame(0x1FFFFFFF, 1);
    ASSERT_EQ(link.SendAt(&withdrawn, Clock::now() + 10s, 2), kCanSent);
    ASSERT_EQ(link.SendAt(&sent, Clock::now() + 5ms, 1), kCanSent);
    EXPECT_EQ(link.SentBits(), 0u) << "counted when queued";
    EXPECT_EQ(link.WithdrawQueued(2, Clock::now()), 1u);
    ASSERT_EQ(pty.Read(EncodeRecord(sent).size(), 5s), EncodeRecord(sent));
    ASSERT_TRUE(WaitUntil([&] { return releases.Size() == 1; }));
    EXPECT_EQ(link.SentBits(), CanFrameBits(sent));
    {
        // The observer registered with the link still sees each release, with its bits.
        std::lock_guard<std::mutex> guard(releases.lock);
        EXPECT_TRUE(releases.seen[0].whole);
        EXPECT_EQ(releases.seen[0].bits, CanFrameBits(sent));
    }
    // Queued and dropped at Close: never on the line, never counted.
    ASSERT_EQ(link.SendAt(&withdrawn, Clock::now() + 10s, 3), kCanSent);
    link.Close();
    EXPECT_EQ(link.SentBits(), CanFrameBits(sent));

    // A blocking send counts once the frame is written; the totals run on across an open.
    ASSERT_TRUE(link.SetSendMode(SendMode::Blocking));
    ASSERT_TRUE(link.Open(adapter));
    const CanMessage blocking = RemoteFrame(0x12);
    ASSERT_EQ(link.Send(&blocking, CanLink::kNoTimeLimit), kCanSent);
    EXPECT_EQ(link.SentBits(), CanFrameBits(sent) + CanFrameBits(blocking));
    EXPECT_EQ(link.ReceivedBits(), receivedBits);
    link.Close();
}

}  // namespace
