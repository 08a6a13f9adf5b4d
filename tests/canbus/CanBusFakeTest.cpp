// CanBusLink against the fake Qt SerialBus plugin: the bus events a real interface gives only now
// and then (error frames, bus-off, a refused bit rate, an interface that goes away, a full
// kernel transmit queue) and the bounds of the send queue.

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "CanBusLink.h"
#include "CanBusTestKit.h"
#include "FakeCanCommands.h"
#include "RxHandOver.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

AdapterDesc Fake(const char* interface, uint32_t bitrate = 0) {
    AdapterDesc d;
    d.Kind = AdapterKind::CanBus;
    d.Plugin = "fakecan";
    d.Interface = interface;
    d.Bitrate = bitrate;
    return d;
}

class CanBusFake : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
        rx.Attach(link);
        ASSERT_TRUE(link.Open(Fake("fake0"))) << link.OpenFailure();
    }
    void Command(FakeCanCommand command, uint8_t argument = 0) {
        const CanMessage m = MakeMessage(kFakeCommandId, {command, argument});
        ASSERT_EQ(link.Send(&m, 0), kCanSent);
    }

    CanBusLink link;
    RxHandOver rx;
};

TEST_F(CanBusFake, ErrorFramesAreCountedByKindAndNeverHandedOver) {
    Command(kFakeErrorFrames);
    ASSERT_TRUE(WaitUntil([&] {
        const LinkHealth h = link.Health();
        return h.ArbitrationErrors == 1 && h.ErrorPassiveErrors == 1 && h.ControllerErrors == 2;
    }));
    const LinkHealth h = link.Health();
    EXPECT_EQ(h.BusOffErrors, 0u);
    EXPECT_FALSE(h.BusOff);
    EXPECT_EQ(rx.Size(), 0u);
    EXPECT_EQ(link.GetRxPackages(), 0u);
    link.ClearCounters();
    const LinkHealth cleared = link.Health();
    EXPECT_EQ(cleared.ArbitrationErrors + cleared.ErrorPassiveErrors + cleared.ControllerErrors, 0u);
}

TEST_F(CanBusFake, BusOffIsSetAndClearedByErrorFramesAndByTheBusStatus) {
    Command(kFakeBusOff);
    ASSERT_TRUE(WaitUntil([&] { return link.Health().BusOff; }));
    EXPECT_EQ(link.Health().BusOffErrors, 1u);
    Command(kFakeRestart);
    ASSERT_TRUE(WaitUntil([&] { return !link.Health().BusOff; }));

    // No error frame at all: the bus status the plugin reads says it.
    Command(kFakeStatusBusOff);
    ASSERT_TRUE(WaitUntil([&] { return link.Health().BusOff; }));
    EXPECT_EQ(link.Health().BusOffErrors, 1u);
    Command(kFakeStatusGood);
    ASSERT_TRUE(WaitUntil([&] { return !link.Health().BusOff; }));
}

TEST_F(CanBusFake, AnInterfaceThatGoesAwayHangsUpAndRefusesSendsUntilClosed) {
    Command(kFakeUnplug);
    ASSERT_TRUE(WaitUntil([&] { return link.Health().HungUp; }));
    const CanMessage m = MakeMessage(0x100, {1});
    EXPECT_EQ(link.Send(&m, 0), kCanRefusedLinkDown);
    EXPECT_EQ(link.GetRefusedSends(), 1u);
    link.Close();
    EXPECT_FALSE(link.Health().HungUp);
}

TEST_F(CanBusFake, AFullKernelQueueIsRetriedNotCounted) {
    Command(kFakeKernelQueueFull, 3);
    const CanMessage m = MakeMessage(0x100, {1, 2});
    EXPECT_EQ(link.Send(&m, 0), kCanSent);
    ASSERT_TRUE(WaitUntil([&] { return rx.Size() == 1; }));
    RxFrame echo{};
    ASSERT_TRUE(rx.TakeOne(echo));
    EXPECT_EQ(echo.Msg.MsgID, 0x101u);
    EXPECT_EQ(echo.Msg.DataLen, 2);
    EXPECT_EQ(link.GetTxPackages(), 2u);
    EXPECT_EQ(link.GetRefusedSends(), 0u);
    EXPECT_EQ(link.GetDroppedSends(), 0u);
    EXPECT_EQ(link.Health().ErrorsInARow, 0u);
}

TEST(CanBusFakeBlocking, ASendWaitsOutAFullKernelQueue) {
    CanBusLink link;
    RxHandOver rx;
    rx.Attach(link);
    ASSERT_TRUE(link.Open(Fake("fake0"))) << link.OpenFailure();
    const CanMessage full = MakeMessage(kFakeCommandId, {kFakeKernelQueueFull, 5});
    ASSERT_EQ(link.Send(&full, 1000), kCanSent);
    const CanMessage m = MakeMessage(0x300, {4});
    EXPECT_EQ(link.Send(&m, 1000), kCanSent);
    EXPECT_EQ(link.GetTxPackages(), 2u);
    ASSERT_TRUE(WaitUntil([&] { return rx.Size() == 1; }));
    // The kernel queue stays full past the limit: the send gives up, says why, and the frame
    // never goes out later.
    const CanMessage longer = MakeMessage(kFakeCommandId, {kFakeKernelQueueFull, 200});
    ASSERT_EQ(link.Send(&longer, 1000), kCanSent);
    EXPECT_EQ(link.Send(&m, 30), kCanNotSent);
    EXPECT_EQ(link.LastError(), ETIMEDOUT);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(rx.Size(), 1u);
    EXPECT_EQ(link.GetTxPackages(), 3u);
}

TEST_F(CanBusFake, AFullSendQueueRefusesAndCounts) {
    const CanMessage m = MakeMessage(0x200, {1});
    const auto later = Clock::now() + 60s;
    for (size_t i = 0; i < CanBusLink::kSendQueueFrames; ++i)
        ASSERT_EQ(link.SendAt(&m, later, 9), kCanSent) << i;
    EXPECT_EQ(link.SendAt(&m, later, 9), kCanRefusedQueueFull);
    EXPECT_EQ(link.GetRefusedSends(), 1u);
    EXPECT_TRUE(link.Health().SendStalled);
    EXPECT_EQ(link.WithdrawQueued(9, Clock::now()), CanBusLink::kSendQueueFrames);
    link.Close();
    // None of them was due: nothing was dropped.
    EXPECT_EQ(link.GetDroppedSends(), 0u);
}

TEST(CanBusFakeOpen, BitRatesAndUnknownInterfaces) {
    struct Case {
        AdapterDesc adapter;
        bool opens;
        uint32_t configured;
        std::vector<std::string> failureHas;
    } cases[] = {
        {Fake("fake0"), true, 500000, {}},
        {Fake("fake0", 250000), true, 250000, {}},
        {Fake("fake-bitrate"), true, 500000, {}},
        {Fake("fake-bitrate", 250000),
         false,
         0,
         {"Cannot set bitrate to 250000.", "ip link set fake-bitrate type can bitrate 250000"}},
        {Fake("fake9"), false, 0, {"No such fake interface: fake9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter.Interface + " " + std::to_string(c.adapter.Bitrate));
        CanBusLink link;
        EXPECT_EQ(link.Open(c.adapter), c.opens) << link.OpenFailure();
        EXPECT_EQ(link.IsOpen(), c.opens);
        if (c.opens) {
            EXPECT_EQ(link.BusBitrate(), c.configured);
        }
        for (const std::string& words : c.failureHas)
            EXPECT_NE(link.OpenFailure().find(words), std::string::npos) << link.OpenFailure();
        EXPECT_EQ(link.Adapter().Bitrate, c.adapter.Bitrate);
    }
}

}  // namespace
