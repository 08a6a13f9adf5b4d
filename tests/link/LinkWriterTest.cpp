// Queued sends: the send queue, the link's writer thread, packages held until their moment and
// taken back before it, a peer that stops reading, a line that hangs up, and a pseudo-terminal
// left cooked.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PtyPair.h"
#include "RtCan.h"
#include "RxHandOver.h"
#include "SendQueue.h"
#include "TestFrames.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

long long Millis(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

Bytes Filled(size_t size, uint8_t first) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

Bytes PopOne(SendQueue& q) {
    Bytes out(q.MaxPackageBytes());
    out.resize(q.Pop(out.data()));
    return out;
}

TEST(SendQueue, HoldsPackagesInOrderWithinBothBounds) {
    struct Case {
        const char* what;
        size_t maxPackages, maxBytes;
        std::vector<size_t> sizes;   // pushed in order
        std::vector<bool> accepted;  // what each push gives
    };
    const Case cases[] = {
        {"package bound", 3, 100, {5, 5, 5, 5}, {true, true, true, false}},
        {"byte bound", 10, 12, {5, 5, 5, 2}, {true, true, false, true}},
        {"empty and oversized packages", 10, 100, {0, 9, 8}, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SendQueue q(c.maxPackages, c.maxBytes, 8);
        std::vector<Bytes> kept;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const Bytes p = Filled(c.sizes[i], static_cast<uint8_t>(16 * i));
            EXPECT_EQ(q.Push(p.data(), p.size()), c.accepted[i]) << "push " << i;
            if (c.accepted[i]) kept.push_back(p);
        }
        EXPECT_EQ(q.Size(), kept.size());
        for (const Bytes& p : kept)
            EXPECT_EQ(PopOne(q), p);
        EXPECT_EQ(q.Size(), 0u);
    }
}

TEST(SendQueue, TryPopHandsOverOnlyWhatIsDueAndSaysWhenTheNextIs) {
    using namespace std::chrono_literals;
    SendQueue q(4, 64, 8);
    Bytes out(8);
    SendQueue::TimePoint next;
    EXPECT_EQ(q.TryPop(out.data(), nullptr, next), 0u);
    EXPECT_EQ(next, SendQueue::TimePoint::max());

    const auto now = SendQueue::Clock::now();
    const Bytes later = Filled(3, 1), soon = Filled(2, 9);
    ASSERT_TRUE(q.Push(later.data(), later.size(), now + 1h, 5));
    ASSERT_TRUE(q.Push(soon.data(), soon.size(), now + 30ms, 6));
    EXPECT_EQ(q.TryPop(out.data(), nullptr, next), 0u);
    EXPECT_EQ(next, now + 30ms);

    std::this_thread::sleep_until(now + 30ms);
    SendQueue::Released released;
    ASSERT_EQ(q.TryPop(out.data(), &released, next), soon.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 2), soon);
    EXPECT_EQ(released.owner, 6u);
    EXPECT_GE(released.handed, released.due);
    EXPECT_EQ(q.TryPop(out.data(), nullptr, next), 0u);
    EXPECT_EQ(next, now + 1h);
    q.Stop();
    EXPECT_EQ(q.TryPop(out.data(), nullptr, next), 0u);
    EXPECT_EQ(next, SendQueue::TimePoint::max());
}

TEST(SendQueue, PackagesWrapAroundTheRingUnchanged) {
    // 7-byte packages in a 16-byte ring: every third package straddles the ring's end.
    SendQueue q(4, 16, 7);
    for (int i = 0; i < 50; ++i) {
        const Bytes a = Filled(7, static_cast<uint8_t>(i));
        const Bytes b = Filled(7, static_cast<uint8_t>(100 + i));
        ASSERT_TRUE(q.Push(a.data(), a.size()));
        ASSERT_TRUE(q.Push(b.data(), b.size()));
        ASSERT_EQ(PopOne(q), a) << i;
        ASSERT_EQ(PopOne(q), b) << i;
    }
}

TEST(SendQueue, StopWakesAWaitingPopAndDropCountsWhatWasLeft) {
    SendQueue q(8, 64, 8);
    std::atomic<size_t> popped{99};
    std::thread writer([&] {
        uint8_t out[8];
        popped = q.Pop(out);
    });
    std::this_thread::sleep_for(20ms);
    q.Stop();
    writer.join();
    EXPECT_EQ(popped.load(), 0u);

    // Stopped: nothing goes in or out until restarted.
    const Bytes p = Filled(4, 1);
    EXPECT_FALSE(q.Push(p.data(), p.size()));
    q.Restart();
    ASSERT_TRUE(q.Push(p.data(), p.size()));
    ASSERT_TRUE(q.Push(p.data(), p.size()));
    q.Stop();
    uint8_t out[8];
    EXPECT_EQ(q.Pop(out), 0u);
    EXPECT_EQ(q.Drop(), 2u);
    EXPECT_EQ(q.Size(), 0u);
    q.Restart();
    ASSERT_TRUE(q.Push(p.data(), p.size()));
    EXPECT_EQ(PopOne(q), p);
}

TEST(SendQueue, OneProducerOneConsumerLoseNothing) {
    SendQueue q(16, 16 * 5, 5);
    constexpr int kPackages = 20000;
    std::vector<Bytes> got;
    got.reserve(kPackages);
    std::thread writer([&] {
        while (got.size() < size_t(kPackages)) {
            Bytes p = PopOne(q);
            if (p.empty()) return;
            got.push_back(std::move(p));
        }
    });
    for (int i = 0; i < kPackages;) {
        const Bytes p = Filled(1 + i % 5, static_cast<uint8_t>(i));
        if (q.Push(p.data(), p.size()))
            ++i;
        else
            std::this_thread::yield();
    }
    writer.join();
    ASSERT_EQ(got.size(), size_t(kPackages));
    for (int i = 0; i < kPackages; ++i)
        ASSERT_EQ(got[size_t(i)], Filled(1 + i % 5, static_cast<uint8_t>(i))) << i;
}

// Packages with a moment: none is handed over before it, the one due first goes first, the ones
// due together keep their order, and one queued without a moment is not held.
TEST(SendQueue, TimedPackagesLeaveAtTheirMomentDueFirstAndInOrder) {
    SendQueue q(8, 64, 8);
    const Clock::time_point t0 = Clock::now();
    struct Pushed {
        uint8_t mark;
        Clock::duration in;  // due this long after t0; negative: queued without a moment
        uint64_t owner;
    };
    const Pushed pushed[] = {{'A', 30ms, 1}, {'B', 10ms, 2}, {'C', 10ms, 1}, {'D', -1ms, 0}, {'E', 10ms, 2}};
    for (const Pushed& p : pushed) {
        const uint8_t byte = p.mark;
        ASSERT_TRUE(p.in < 0ms ? q.Push(&byte, 1) : q.Push(&byte, 1, t0 + p.in, p.owner));
    }
    std::string order;
    for (size_t i = 0; i < std::size(pushed); ++i) {
        uint8_t out[8];
        SendQueue::Released r;
        ASSERT_EQ(q.Pop(out, &r), 1u);
        const Clock::time_point after = Clock::now();
        order += char(out[0]);
        EXPECT_GE(r.handed, r.due) << out[0];
        EXPECT_GE(after, r.due) << out[0];
        for (const Pushed& p : pushed) {
            if (p.mark == out[0] && p.in >= 0ms) {
                EXPECT_EQ(r.due, t0 + p.in) << out[0];
                EXPECT_EQ(r.owner, p.owner) << out[0];
            }
        }
    }
    EXPECT_EQ(order, "DBCEA");
}

TEST(SendQueue, WithdrawTakesBackExactlyTheOwnersPackagesNotYetDue) {
    SendQueue q(8, 64, 8);
    const Clock::time_point t0 = Clock::now();
    auto push = [&](uint8_t mark, Clock::time_point due, uint64_t owner) {
        ASSERT_TRUE(q.Push(&mark, 1, due, owner));
    };
    push('p', t0 - 1ms, 1);  // owner 1, already due: stays
    push('f', t0 + 40ms, 1);
    push('g', t0 + 40ms, 2);  // another owner: stays
    push('h', t0 + 50ms, 1);
    const uint8_t now = 'i';
    ASSERT_TRUE(q.Push(&now, 1));
    EXPECT_EQ(q.Withdraw(1, t0), 2u);
    EXPECT_EQ(q.Withdraw(1, t0), 0u);
    EXPECT_EQ(q.Size(), 3u);
    std::string order;
    for (int i = 0; i < 3; ++i)
        order += char(PopOne(q).at(0));
    EXPECT_EQ(order, "pig");

    // A writer waiting for a package's moment looks again when it is withdrawn: it takes what is
    // due next, never the withdrawn one.
    push('w', Clock::now() + 10s, 3);
    std::atomic<int> got{0};
    std::thread writer([&] {
        uint8_t out[8];
        if (q.Pop(out) == 1) got = out[0];
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(q.Withdraw(3, Clock::now()), 1u);
    push('x', Clock::now() + 5ms, 3);
    writer.join();
    EXPECT_EQ(got.load(), int('x'));

    // Closing drops what is queued but counts only what was due.
    push('y', Clock::now(), 4);
    push('z', Clock::now() + 10s, 4);
    q.Stop();
    EXPECT_EQ(q.Drop(), 1u);
    EXPECT_EQ(q.Size(), 0u);
}

struct QueuedLink : ::testing::Test {
    PtyPair pty;
    RT_CAN link;
    RxHandOver handOver;

    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        handOver.Attach(link);
        ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
        ASSERT_TRUE(link.Open(pty.SlavePath(), 921600)) << "errno " << link.LastError();
    }
};

TEST_F(QueuedLink, SendsQueueAndReachTheLineInOrder) {
    EXPECT_FALSE(link.SetSendMode(SendMode::Blocking)) << "the mode changed while open";
    constexpr int kFrames = 500;
    Bytes expected;
    for (int i = 0; i < kFrames; ++i) {
        const CanMessage m = SeededFrame(static_cast<uint32_t>(i), static_cast<uint8_t>(i));
        ASSERT_EQ(link.Send(&m, RT_COM::kNoTimeLimit), kCanSent) << i;
        const Bytes w = EncodeRecord(m);
        expected.insert(expected.end(), w.begin(), w.end());
    }
    EXPECT_EQ(pty.Read(expected.size(), 5s), expected);
    ASSERT_TRUE(WaitUntil([&] { return link.GetTxPackages() == uint64_t(kFrames); }));
    EXPECT_EQ(link.GetTxBytes(), expected.size());
    EXPECT_EQ(link.GetRefusedSends() + link.GetDroppedSends(), 0u);
    EXPECT_EQ(link.QueuedPackages(), 0u);

    // Only the writer thread writes the line: a plain write is refused, and so is a reply.
    const uint8_t raw[] = {1, 2, 3};
    EXPECT_EQ(link.Write(raw, 3, 100), 0u);
    CanMessage reply = SeededFrame(1, 1);
    reply.ReplyFlag = kAdapterReplyFlag;
    EXPECT_EQ(link.Send(&reply, 0), kCanRefusedReply);
    EXPECT_EQ(link.Send(nullptr, 0), kCanRefusedNull);
    EXPECT_TRUE(pty.Drain(30ms).empty());

    // Closed: not sent and not counted, as on a blocking link.
    link.Close();
    const CanMessage m = SeededFrame(0x7FF, 0);
    EXPECT_EQ(link.Send(&m, RT_COM::kNoTimeLimit), kCanNotSent);
    EXPECT_EQ(link.GetRefusedSends(), 0u);
    EXPECT_TRUE(link.SetSendMode(SendMode::Blocking));
}

// Records given a moment reach the kernel at it, never before, in order; a withdrawn one never
// reaches the line and is counted nowhere.
TEST(TimedLink, RecordsReachTheLineAtTheirMomentAndWithdrawnOnesNever) {
    PtyPair pty;
    RT_CAN link;
    struct Log {
        std::mutex lock;
        std::vector<RT_COM::Release> releases;
    } log;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
    ASSERT_TRUE(link.SetReleaseObserver(
        [](void* user, const RT_COM::Release& r) {
            auto* l = static_cast<Log*>(user);
            std::lock_guard<std::mutex> guard(l->lock);
            l->releases.push_back(r);
        },
        &log));
    ASSERT_TRUE(link.Open(pty.SlavePath(), 921600)) << "errno " << link.LastError();

    const Clock::time_point t0 = Clock::now() + 5ms;
    Bytes expected;
    const int delays[] = {0, 1, 5, 5, 2};  // ms after the previous one
    Clock::time_point due = t0;
    std::vector<Clock::time_point> dues;
    for (int i = 0; i < int(std::size(delays)); ++i) {
        due += std::chrono::milliseconds(delays[i]);
        dues.push_back(due);
        const CanMessage m = SeededFrame(static_cast<uint32_t>(i), static_cast<uint8_t>(i));
        ASSERT_EQ(link.SendAt(&m, due, 7), kCanSent) << i;
        const Bytes w = EncodeRecord(m);
        expected.insert(expected.end(), w.begin(), w.end());
    }
    const CanMessage late = SeededFrame(0x55, 0x55);
    ASSERT_EQ(link.SendAt(&late, Clock::now() + 200ms, 8), kCanSent);
    EXPECT_EQ(link.WithdrawQueued(8, Clock::now()), 1u);

    EXPECT_EQ(pty.Read(expected.size(), 5s), expected);
    EXPECT_TRUE(pty.Drain(250ms).empty());
    link.Close();
    EXPECT_EQ(link.GetTxPackages(), std::size(delays));
    EXPECT_EQ(link.GetDroppedSends() + link.GetRefusedSends(), 0u);
    std::lock_guard<std::mutex> guard(log.lock);
    ASSERT_EQ(log.releases.size(), std::size(delays));
    for (size_t i = 0; i < log.releases.size(); ++i) {
        const RT_COM::Release& r = log.releases[i];
        EXPECT_EQ(r.due, dues[i]) << i;
        EXPECT_EQ(r.owner, 7u) << i;
        EXPECT_TRUE(r.whole) << i;
        EXPECT_GE(r.handed, r.due) << i;
        EXPECT_GE(r.written, r.handed) << i;
    }
}

// The adapter stops taking bytes: sends never wait, the refused ones are counted, closing is at
// once, and every frame is accounted for as on the line, refused or dropped.
TEST_F(QueuedLink, AStoppedPeerNeverHoldsASenderOrTheClose) {
    const CanMessage m = SeededFrame(0x123, 0xA5);
    uint64_t attempts = 0;
    Clock::duration longest{};
    auto send = [&] {
        const auto start = Clock::now();
        const CanSendResult r = link.Send(&m, RT_COM::kNoTimeLimit);
        longest = std::max(longest, Clock::now() - start);
        ++attempts;
        return r;
    };
    // Nobody reads the master side: the line fills, then the queue. The kernel moves bytes
    // between its own buffers a little longer, so the queue is filled again once the line has
    // stopped taking any.
    uint64_t refused = 0;
    for (uint64_t lastTx = ~0ull; lastTx != link.GetTxPackages();) {
        lastTx = link.GetTxPackages();
        CanSendResult r = kCanSent;
        while (r == kCanSent && attempts < 1'000'000)
            r = send();
        ASSERT_EQ(r, kCanRefusedQueueFull) << "the queue never filled";
        ++refused;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GE(attempts, RT_COM::kSendQueuePackages);
    EXPECT_TRUE(link.Health().SendStalled);
    EXPECT_FALSE(link.Health().Down());

    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(send(), kCanRefusedQueueFull) << i;
    const auto thousand = Clock::now() - start;
    // A send that waited for the line would wait until the line's bound (over a minute); these
    // bounds only leave room for a busy machine's scheduling.
    EXPECT_LT(Millis(longest), 500);
    EXPECT_LT(Millis(thousand), 2000);
    EXPECT_EQ(link.GetRefusedSends(), refused + 1000);
    const uint64_t sentBefore = link.GetTxPackages();
    const uint64_t queued = link.QueuedPackages();
    EXPECT_GE(queued, RT_COM::kSendQueuePackages - 1);  // the writer may hold one of them

    const auto closeStart = Clock::now();
    link.Close();
    // A close that waited for the stopped peer would wait for the driver's closing wait (30 s on
    // serial ports) or the write's bound; this bound leaves room for a busy machine under the
    // sanitizers (128 ms seen once).
    EXPECT_LE(Millis(Clock::now() - closeStart), 500);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.Health().SendStalled);
    // The queued packages, and the one stuck halfway on the line, are dropped; on a busy machine
    // the kernel may still have taken a few of them before the close.
    EXPECT_GE(link.GetDroppedSends() + (link.GetTxPackages() - sentBefore), queued);
    EXPECT_LE(link.GetDroppedSends(), queued + 1);
    EXPECT_EQ(link.GetTxPackages() + link.GetRefusedSends() + link.GetDroppedSends(), attempts);

    link.ClearCounters();
    EXPECT_EQ(link.GetRefusedSends() + link.GetDroppedSends(), 0u);
}

TEST_F(QueuedLink, AnAdapterTakingBytesAgainEndsTheStall) {
    const CanMessage m = SeededFrame(0x321, 7);
    uint64_t accepted = 0;
    while (link.Send(&m, RT_COM::kNoTimeLimit) == kCanSent)
        ++accepted;
    ASSERT_TRUE(link.Health().SendStalled);

    std::atomic<bool> reading{true};
    std::atomic<size_t> arrived{0};
    std::thread adapter([&] {
        while (reading)
            arrived += pty.Drain(20ms).size();
    });
    EXPECT_TRUE(WaitUntil([&] { return !link.Health().SendStalled; }));
    EXPECT_TRUE(WaitUntil([&] { return link.GetTxPackages() == accepted; }, 10s));
    EXPECT_EQ(link.Send(&m, RT_COM::kNoTimeLimit), kCanSent);
    EXPECT_TRUE(WaitUntil([&] { return arrived.load() == (accepted + 1) * EncodeRecord(m).size(); }, 10s));
    reading = false;
    adapter.join();
    EXPECT_EQ(link.GetRefusedSends(), 1u);
    EXPECT_EQ(link.GetDroppedSends(), 0u);
}

// The peer goes away (an unplugged adapter, a killed simulator): the link says so at once and
// refuses sends, counted, until the port is closed; a fresh line is healthy.
TEST_F(QueuedLink, AHangUpIsReportedAtOnceAndRefusesSends) {
    const CanMessage m = SeededFrame(0x55, 1);
    ASSERT_EQ(link.Send(&m, 0), kCanSent);
    pty.Read(EncodeRecord(m).size(), 2s);
    EXPECT_FALSE(link.Health().Down());

    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return link.Health().HungUp; }));
    EXPECT_TRUE(link.Health().Down());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(link.Send(&m, 0), kCanRefusedLinkDown);
    EXPECT_EQ(link.GetRefusedSends(), 5u);
    // The writer may count the package only after the reader saw the hang-up: the late count
    // must not bring the link back up.
    EXPECT_TRUE(WaitUntil([&] { return link.GetTxPackages() == 1u; }));
    EXPECT_TRUE(link.Health().HungUp);

    link.Close();
    EXPECT_FALSE(link.Health().Down());
    EXPECT_EQ(link.Health().ErrorsInARow, 0u);
    EXPECT_EQ(link.GetRefusedSends(), 5u);  // a count, kept until cleared

    PtyPair fresh;
    ASSERT_TRUE(fresh.Ok());
    ASSERT_TRUE(link.Open(fresh.SlavePath(), 921600));
    ASSERT_TRUE(fresh.WriteFrame(m));
    ASSERT_TRUE(WaitUntil([&] { return handOver.Size() == 1; }));
    EXPECT_EQ(link.Send(&m, 0), kCanSent);
    EXPECT_EQ(fresh.Read(EncodeRecord(m).size(), 2s), EncodeRecord(m));
    EXPECT_FALSE(link.Health().Down());
}

// The blocking link, which the command-line tools use, sees the hang-up the same way.
TEST(BlockingLink, AHangUpIsReportedAtOnce) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    RT_CAN link;
    ASSERT_EQ(link.GetSendMode(), SendMode::Blocking);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return link.Health().HungUp; }));
    const CanMessage m = SeededFrame(0x55, 1);
    EXPECT_EQ(link.Send(&m, 100), kCanNotSent);
    link.Close();
    EXPECT_FALSE(link.Health().HungUp);
}

// The link makes the line raw itself, whatever the last user of the port left: carriage return,
// line feed, XON and XOFF travel unchanged both ways and nothing is echoed.
TEST(RawLine, ACookedLineCarriesControlBytesUnchanged) {
    for (SendMode mode : {SendMode::Blocking, SendMode::Queued}) {
        SCOPED_TRACE(mode == SendMode::Queued ? "queued" : "blocking");
        PtyPair pty(PtyPair::Mode::Cooked);
        ASSERT_TRUE(pty.Ok());
        RT_CAN link;
        RxHandOver handOver;
        handOver.Attach(link);
        ASSERT_TRUE(link.SetSendMode(mode));
        ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));

        const CanMessage m = MakeFrame(0x0D0A, 0, 0, 8, {0x0D, 0x0A, 0x11, 0x13, 0x0D, 0x0D, 0x0A, 0x04});
        const Bytes wire = EncodeRecord(m);

        // Adapter to link.
        ASSERT_TRUE(pty.WriteFrame(m));
        ASSERT_TRUE(WaitUntil([&] { return handOver.Size() == 1; }));
        RxFrame got{};
        ASSERT_TRUE(handOver.TakeOne(got));
        EXPECT_TRUE(SameRecord(got.Msg, m));
        EXPECT_EQ(link.GetLostPackages(), 0u);

        // Link to adapter: exactly the package, no echo of what the adapter sent before it.
        ASSERT_EQ(link.Send(&m, 1000), kCanSent);
        EXPECT_EQ(pty.Read(wire.size(), 2s), wire);
        EXPECT_TRUE(pty.Drain(50ms).empty());
    }
}

}  // namespace
