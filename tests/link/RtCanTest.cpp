/*
 * Tests the RxHandOver queue on its own, then RT_CAN driven through a PtyPair with the test acting
 * as the adapter. The queue tests feed records through the static RxCallback and PutAll, then
 * check the order, stamps and FromLog flag that TakeOne and TakeAll return. The RtCanOnPty fixture
 * attaches a hand-over to the link before opening it on the slave side. Its tests then check send
 * results and exact wire bytes, which incoming packages are kept, the wire order of frames sent in
 * one write, and counters cleared while data is still arriving.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "PtyPair.h"
#include "RtCan.h"
#include "RxHandOver.h"
#include "TestFrames.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Used to compare records byte for byte, beyond what SameRecord checks.
Bytes RecordBytes(const CanMessage& m) {
    const auto* p = reinterpret_cast<const uint8_t*>(&m);
    return Bytes(p, p + sizeof m);
}

TEST(RxHandOver, QueuesCanRecordsInOrder) {
    RxHandOver handOver;
    const CanMessage a = SeededFrame(0x100, 1);
    const CanMessage b = SeededFrame(0x200, 2, 1, 1);
    const CanMessage c = SeededFrame(0x300, 3);
    RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&a), 16, 1'700'000'000'000'001);
    // A length of 15 is not a record, so it is not queued and Size counts only the three 16-byte
    // calls.
    RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&b), 15, 5);  // not a record
    RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&b), 16, 1'700'000'000'000'002);
    RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&c), 16, 1'700'000'000'000'003);
    EXPECT_EQ(handOver.Size(), 3u);

    RxFrame out{};
    ASSERT_TRUE(handOver.TakeOne(out));
    EXPECT_TRUE(SameRecord(out.Msg, a));
    EXPECT_EQ(out.Micros(), 1'700'000'000'000'001);
    EXPECT_FALSE(out.FromLog());
    // rest already holds one frame: TakeAll appends after it and returns only the number it took.
    std::vector<RxFrame> rest = {RxFrame{SeededFrame(0x1, 9), 0}};
    EXPECT_EQ(handOver.TakeAll(rest), 2u);
    ASSERT_EQ(rest.size(), 3u);  // appended after what was there
    EXPECT_TRUE(SameRecord(rest[1].Msg, b));
    EXPECT_TRUE(SameRecord(rest[2].Msg, c));
    EXPECT_EQ(rest[2].Micros(), 1'700'000'000'000'003);
    EXPECT_EQ(handOver.Size(), 0u);
    EXPECT_FALSE(handOver.TakeOne(out));
    EXPECT_EQ(handOver.TakeAll(rest), 0u);
}

TEST(RxHandOver, PutAllAppendsABatchAfterWhatIsQueued) {
    RxHandOver handOver;
    const CanMessage a = SeededFrame(0x100, 1);
    RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&a), 16, 1'700'000'000'000'001);
    const std::vector<RxFrame> batch = {
        RxFrame{SeededFrame(0x200, 2), RxFrame::MakeStamp(1'600'000'000'000'002, true)},
        RxFrame{SeededFrame(0x300, 3, 1, 1), RxFrame::MakeStamp(0, true)},
    };
    handOver.PutAll(batch.data(), batch.size());
    handOver.PutAll(batch.data(), 0);  // an empty batch adds nothing
    EXPECT_EQ(handOver.Size(), 3u);

    std::vector<RxFrame> out;
    ASSERT_EQ(handOver.TakeAll(out), 3u);
    EXPECT_TRUE(SameRecord(out[0].Msg, a));
    EXPECT_FALSE(out[0].FromLog());
    for (size_t i = 0; i < batch.size(); ++i) {
        EXPECT_TRUE(SameRecord(out[i + 1].Msg, batch[i].Msg)) << i;
        EXPECT_EQ(out[i + 1].Stamp, batch[i].Stamp) << i;
    }
}

struct RtCanOnPty : ::testing::Test {
    PtyPair pty;
    RT_CAN link;
    RxHandOver handOver;

    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        // The hand-over is attached while the link is still closed, before Open starts reading.
        handOver.Attach(link);
        ASSERT_TRUE(link.Open(pty.SlavePath(), 921600)) << "errno " << link.LastError();
    }
};

TEST(RtCan, SendOnClosedLinkGivesNotSent) {
    RT_CAN link;
    const CanMessage m = SeededFrame(0x123, 0);
    // On a closed link, a real record reports not sent, but a null pointer still gets its own
    // refusal code.
    EXPECT_EQ(link.Send(&m, RT_COM::kNoTimeLimit), kCanNotSent);
    EXPECT_EQ(link.Send(nullptr, RT_COM::kNoTimeLimit), kCanRefusedNull);
    EXPECT_EQ(link.GetTxBytes(), 0u);
    EXPECT_EQ(link.GetTxPackages(), 0u);
}

TEST_F(RtCanOnPty, SendResultsAndBytesOnTheWire) {
    CanMessage m{};
    m.MsgID = 0x123;
    m.DataLen = 8;
    CanMessage reply = m;
    reply.ReplyFlag = kAdapterReplyFlag;

    EXPECT_EQ(link.Send(nullptr, RT_COM::kNoTimeLimit), kCanRefusedNull);
    EXPECT_EQ(link.Send(&reply, RT_COM::kNoTimeLimit), kCanRefusedReply);
    // Refused records put nothing on the wire within 30 ms and leave the package count at zero.
    EXPECT_TRUE(pty.Drain(30ms).empty()) << "a refused record went out";
    EXPECT_EQ(link.GetTxPackages(), 0u);

    EXPECT_EQ(link.Send(&m, RT_COM::kNoTimeLimit), kCanSent);
    // The 0xAA 0xAA header, the record bytes, the checksum and the 0x55 0x55 trailer; 0x2C is 0x23
    // + 0x01 + 0x08, the sum of the record's nonzero bytes.
    const Bytes expected = {0xAA, 0xAA, 0x23, 0x01, 0x00, 0x00, 0,    0,    0,    0,   0,
                            0,    0,    0,    0x08, 0x00, 0x00, 0x00, 0x2C, 0x55, 0x55};
    // Asking for one byte more than expected makes any extra byte sent show up as a mismatch; Read
    // gives up after 300 ms.
    EXPECT_EQ(pty.Read(expected.size() + 1, 300ms), expected);
    EXPECT_EQ(link.GetTxPackages(), 1u);
    EXPECT_EQ(link.GetTxBytes(), expected.size());

    link.Close();
    EXPECT_EQ(link.Send(&m, RT_COM::kNoTimeLimit), kCanNotSent);
    EXPECT_EQ(link.GetTxPackages(), 1u);
}

TEST_F(RtCanOnPty, KeepsOnlyCanFramesOfOtherStations) {
    CanMessage reply = SeededFrame(0x55, 0xA5);
    reply.ReplyFlag = kAdapterReplyFlag;
    const CanMessage frame = SeededFrame(0x7FF, 0x10, 0, 1);
    Bytes stream;
    // The stream holds an adapter reply, a 15-byte and a 17-byte package, and one real frame. Only
    // the last should be queued and counted as a package, while every byte counts in RxBytes.
    for (const Bytes& w : {EncodeRecord(reply), EncodeBytes(Bytes(15, 0x01)), EncodeBytes(Bytes(17, 0x02)),
                           EncodeRecord(frame)}) {
        stream.insert(stream.end(), w.begin(), w.end());
    }
    pty.WriteAll(stream);
    ASSERT_TRUE(WaitUntil([&] { return link.GetRxBytes() == stream.size() && handOver.Size() == 1; }));
    // Wait a little longer so that a late, wrongly queued entry would still be caught.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(handOver.Size(), 1u);
    RxFrame out{};
    ASSERT_TRUE(handOver.TakeOne(out));
    EXPECT_TRUE(SameRecord(out.Msg, frame));
    EXPECT_EQ(link.GetRxPackages(), 1u);
    EXPECT_EQ(link.GetRxBytes(), stream.size());
}

TEST_F(RtCanOnPty, FramesOfOneWriteQueueInWireOrder) {
    const CanMessage frames[] = {SeededFrame(0x1, 0xAA), SeededFrame(0x18FF50E5, 0x55, 1, 0),
                                 SeededFrame(0x3, 0xA5)};
    Bytes stream;
    for (const CanMessage& f : frames) {
        const Bytes w = EncodeRecord(f);
        stream.insert(stream.end(), w.begin(), w.end());
    }
    // All three packages arrive in one write, so the reader must split them and queue them in wire
    // order.
    pty.WriteAll(stream);  // one write
    ASSERT_TRUE(WaitUntil([&] { return handOver.Size() == 3; }));
    std::vector<RxFrame> got;
    EXPECT_EQ(handOver.TakeAll(got), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameRecord(got[i].Msg, frames[i])) << i;
    // The extended-ID frame, sent with format 1, must come through identical byte for byte.
    EXPECT_EQ(RecordBytes(got[1].Msg), RecordBytes(frames[1]));
    EXPECT_EQ(link.GetRxPackages(), 3u);
    EXPECT_EQ(link.GetLostPackages(), 0u);
}

TEST_F(RtCanOnPty, ClearCountersWhileDataArrives) {
    // 3000 frames, with a 1 ms pause every 50, so that the clear lands in the middle of the
    // stream.
    constexpr int kFrames = 3000;
    const int64_t before = WallMicros();
    std::atomic<int> written{0};
    std::thread adapter([&] {
        for (int i = 0; i < kFrames; ++i) {
            pty.WriteFrame(SeededFrame(static_cast<uint32_t>(i), static_cast<uint8_t>(i)));
            written.fetch_add(1);
            if (i % 50 == 0) std::this_thread::sleep_for(1ms);
        }
    });
    // More than 100 frames have been counted before the clear, while the adapter thread is still
    // writing.
    ASSERT_TRUE(WaitUntil([&] { return link.GetRxPackages() > 100; }));
    link.ClearCounters();
    adapter.join();

    std::vector<RxFrame> all;
    // Each poll appends newly queued frames to all until all 3000 are gathered.
    ASSERT_TRUE(WaitUntil([&] {
        handOver.TakeAll(all);
        return all.size() == kFrames;
    }));
    const int64_t after = WallMicros();
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(all[static_cast<size_t>(i)].Msg.MsgID, static_cast<uint32_t>(i));
    // Every frame carries the wall-clock time it arrived, in the order it arrived.
    EXPECT_GE(all.front().Micros(), before);
    // Allows 1000 µs of slack between the link's stamp and WallMicros read afterwards.
    EXPECT_LE(all.back().Micros(), after + 1000);
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_LE(all[i - 1].Micros(), all[i].Micros()) << i;
    // Counting went on from zero: only what arrived after the clear is in the counters.
    EXPECT_GT(link.GetRxPackages(), 0u);
    // Strictly fewer than kFrames, because the first 100 or more were counted before the clear.
    EXPECT_LT(link.GetRxPackages(), static_cast<uint64_t>(kFrames));
    EXPECT_LT(link.GetRxBytes(),
              static_cast<uint64_t>(kFrames) * EncodeRecord(all[0].Msg).size() + 40 * kFrames);
    EXPECT_EQ(link.GetLostPackages(), 0u);
}

}  // namespace
