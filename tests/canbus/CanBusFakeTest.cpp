// CanBusLink against the fake Qt SerialBus plugin: the bus events a real interface gives only now
// and then (error frames, bus-off, a refused bit rate, an interface that goes away, a full
// kernel transmit queue, an interface taken down and its control mode, read through a reader the
// test sets) and the bounds of the send queue.

#include <gtest/gtest.h>

#include <atomic>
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

// Builds the description of an adapter on the fake plugin. A bitrate of 0 asks for no rate: the
// open-failure table shows fake0 and fake-bitrate opening with 0 and running at 500000.
AdapterDesc Fake(const char* interface, uint32_t bitrate = 0) {
    AdapterDesc d;
    d.Kind = AdapterKind::CanBus;
    d.Plugin = "fakecan";
    d.Interface = interface;
    d.Bitrate = bitrate;
    return d;
}

// Each test starts with a link in queued send mode, its frames handed to rx, opened on fake0. The
// send mode and the handover are set before Open, as every test here that sets them does.
class CanBusFake : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
        rx.Attach(link);
        ASSERT_TRUE(link.Open(Fake("fake0"))) << link.OpenFailure();
    }
    // Drives the fake plugin: a frame with kFakeCommandId carries the command and its argument.
    // The frame goes through the link's own Send with no wait, so it counts as a sent package like
    // any other.
    void Command(FakeCanCommand command, uint8_t argument = 0) {
        const CanMessage m = MakeMessage(kFakeCommandId, {command, argument});
        ASSERT_EQ(link.Send(&m, 0), kCanSent);
    }

    // The link under test. rx collects what the link hands over once SetUp attaches it.
    CanBusLink link;
    RxHandOver rx;
};

// Only error frames are counted here: ArbitrationErrors, ErrorPassiveErrors and ControllerErrors,
// with BusOff untouched. rx and GetRxPackages stay at 0, so error frames are not received frames.
// ClearCounters brings the three counts back to 0.
TEST_F(CanBusFake, ErrorFramesAreCountedByKindAndNeverHandedOver) {
    Command(kFakeErrorFrames);
    // The fake answers on the link's device thread, so the test polls until the counts arrive.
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

// An error frame sets BusOff and counts one BusOffErrors, and a restart clears it. The bus status
// can also set BusOff without any error frame.
TEST_F(CanBusFake, BusOffIsSetAndClearedByErrorFramesAndByTheBusStatus) {
    Command(kFakeBusOff);
    ASSERT_TRUE(WaitUntil([&] { return link.Health().BusOff; }));
    EXPECT_EQ(link.Health().BusOffErrors, 1u);
    Command(kFakeRestart);
    ASSERT_TRUE(WaitUntil([&] { return !link.Health().BusOff; }));

    // No error frame at all: the bus status the plugin reads says it.
    Command(kFakeStatusBusOff);
    ASSERT_TRUE(WaitUntil([&] { return link.Health().BusOff; }));
    // Still 1: the bus-off read from the status counted no error frame.
    EXPECT_EQ(link.Health().BusOffErrors, 1u);
    Command(kFakeStatusGood);
    ASSERT_TRUE(WaitUntil([&] { return !link.Health().BusOff; }));
}

// Once the interface is gone, Health().HungUp is set. A send is then refused with
// kCanRefusedLinkDown and counted. Close clears HungUp.
TEST_F(CanBusFake, AnInterfaceThatGoesAwayHangsUpAndRefusesSendsUntilClosed) {
    Command(kFakeUnplug);
    ASSERT_TRUE(WaitUntil([&] { return link.Health().HungUp; }));
    const CanMessage m = MakeMessage(0x100, {1});
    EXPECT_EQ(link.Send(&m, 0), kCanRefusedLinkDown);
    EXPECT_EQ(link.GetRefusedSends(), 1u);
    link.Close();
    EXPECT_FALSE(link.Health().HungUp);
}

// The command fills the kernel's transmit queue for a while. The queued send is still taken
// (kCanSent) and goes out once there is room. Because of that retry, the refused and dropped
// counts stay 0 and ErrorsInARow stays 0.
TEST_F(CanBusFake, AFullKernelQueueIsRetriedNotCounted) {
    Command(kFakeKernelQueueFull, 3);
    const CanMessage m = MakeMessage(0x100, {1, 2});
    EXPECT_EQ(link.Send(&m, 0), kCanSent);
    ASSERT_TRUE(WaitUntil([&] { return rx.Size() == 1; }));
    RxFrame echo{};
    ASSERT_TRUE(rx.TakeOne(echo));
    // The fake echoes a frame one id higher: 0x100 sent, 0x101 read back with the same length.
    EXPECT_EQ(echo.Msg.MsgID, 0x101u);
    EXPECT_EQ(echo.Msg.DataLen, 2);
    // Two packages: the command frame and the message.
    EXPECT_EQ(link.GetTxPackages(), 2u);
    EXPECT_EQ(link.GetRefusedSends(), 0u);
    EXPECT_EQ(link.GetDroppedSends(), 0u);
    EXPECT_EQ(link.Health().ErrorsInARow, 0u);
}

// Without SetSendMode, Send here waits up to its limit in milliseconds for the device. Inside that
// limit it waits out the full queue and returns kCanSent.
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
    // With the queue held longer and only 30 as the limit, the send returns kCanNotSent and
    // LastError is ETIMEDOUT.
    EXPECT_EQ(link.Send(&m, 30), kCanNotSent);
    EXPECT_EQ(link.LastError(), ETIMEDOUT);
    // Long enough for the queue to clear. rx still holds one echo, so the frame that timed out was
    // never sent after all.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(rx.Size(), 1u);
    // Three packages: the two command frames and the one message that went out.
    EXPECT_EQ(link.GetTxPackages(), 3u);
}

// kSendQueueFrames frames, all for owner 9, fill the send queue. The next frame is refused with
// kCanRefusedQueueFull, counted in GetRefusedSends, and Health().SendStalled is set.
TEST_F(CanBusFake, AFullSendQueueRefusesAndCounts) {
    const CanMessage m = MakeMessage(0x200, {1});
    // Due a minute ahead, so none leaves during the test and the queue stays full.
    const auto later = Clock::now() + 60s;
    for (size_t i = 0; i < CanBusLink::kSendQueueFrames; ++i)
        ASSERT_EQ(link.SendAt(&m, later, 9), kCanSent) << i;
    EXPECT_EQ(link.SendAt(&m, later, 9), kCanRefusedQueueFull);
    EXPECT_EQ(link.GetRefusedSends(), 1u);
    EXPECT_TRUE(link.Health().SendStalled);
    // Withdrawing by owner 9 removes every queued frame and returns how many.
    EXPECT_EQ(link.WithdrawQueued(9, Clock::now()), CanBusLink::kSendQueueFrames);
    link.Close();
    // None of them was due: nothing was dropped.
    EXPECT_EQ(link.GetDroppedSends(), 0u);
}

// Each row opens a fresh link and checks the result, the failure text and the OpenFailureFacts. A
// refused bit rate puts the ip link command in the text, yet facts.Command stays empty in every
// row. For an unknown plugin, facts.Interface holds the plugin's name, and the text must also
// contain fakecan.
TEST(CanBusFakeOpen, BitRatesAndUnknownInterfaces) {
    using Cause = OpenFailureFacts::Cause;
    AdapterDesc unknownPlugin = Fake("fake0");
    unknownPlugin.Plugin = "nosuchplugin";
    AdapterDesc noInterface = Fake("");
    // opens and configured give the outcome and the rate the bus runs at. failureHas lists pieces
    // the OpenFailure text must contain.
    struct Case {
        AdapterDesc adapter;
        bool opens;
        uint32_t configured;
        std::vector<std::string> failureHas;
        // The facts: the cause, the bit rate and interface it names, the plugin's words.
        Cause cause;
        uint32_t bitrate;
        std::string interface;
        std::string systemText;
    } cases[] = {
        {Fake("fake0"), true, 500000, {}, Cause::None, 0, "", ""},
        {Fake("fake0", 250000), true, 250000, {}, Cause::None, 0, "", ""},
        {Fake("fake-bitrate"), true, 500000, {}, Cause::None, 0, "", ""},
        {Fake("fake-bitrate", 250000),
         false,
         0,
         {"Cannot set bitrate to 250000.", "ip link set fake-bitrate type can bitrate 250000"},
         Cause::BitrateRefused,
         250000,
         "fake-bitrate",
         "Cannot set bitrate to 250000."},
        {Fake("fake9"),
         false,
         0,
         {"No such fake interface: fake9"},
         Cause::InterfaceRefused,
         0,
         "fake9",
         "No such fake interface: fake9"},
        // The plugin's name, for lack of an interface it could make.
        {unknownPlugin,
         false,
         0,
         {"no Qt SerialBus plugin 'nosuchplugin'", "fakecan"},
         Cause::UnknownPlugin,
         0,
         "nosuchplugin",
         "No such plugin: 'nosuchplugin'"},
        {noInterface, false, 0, {"no Qt SerialBus interface given"}, Cause::NoInterface, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter.Plugin + ":" + c.adapter.Interface + " " + std::to_string(c.adapter.Bitrate));
        CanBusLink link;
        EXPECT_EQ(link.Open(c.adapter), c.opens) << link.OpenFailure();
        EXPECT_EQ(link.IsOpen(), c.opens);
        if (c.opens) {
            // BusBitrate is read only on an open link. For fake0 with 0 asked, it is 500000.
            EXPECT_EQ(link.BusBitrate(), c.configured);
        }
        for (const std::string& words : c.failureHas)
            EXPECT_NE(link.OpenFailure().find(words), std::string::npos) << link.OpenFailure();
        // Adapter() keeps the rate as asked, whether or not the open worked. A 0 stays 0 even on a
        // bus running at 500000.
        EXPECT_EQ(link.Adapter().Bitrate, c.adapter.Bitrate);
        const OpenFailureFacts facts = link.FailureFacts();
        EXPECT_EQ(facts.cause, c.cause);
        EXPECT_EQ(facts.Bitrate, c.bitrate);
        EXPECT_EQ(facts.Interface, c.interface);
        EXPECT_EQ(facts.SystemText, c.systemText);
        EXPECT_EQ(facts.Command, "");
    }
}

// fake-silent never connects, so Open returns only after at least kOpenLimit. WaitMs reports that
// limit, and the text must read 3000 ms, which ties kOpenLimit to 3000 ms.
TEST(CanBusFakeOpen, AnInterfaceThatNeverConnectsTimesOutWithTheWait) {
    CanBusLink link;
    const auto before = Clock::now();
    EXPECT_FALSE(link.Open(Fake("fake-silent")));
    EXPECT_GE(Clock::now() - before, CanBusLink::kOpenLimit);
    const OpenFailureFacts facts = link.FailureFacts();
    EXPECT_EQ(facts.cause, OpenFailureFacts::Cause::ConnectTimeout);
    EXPECT_EQ(facts.WaitMs, static_cast<uint32_t>(CanBusLink::kOpenLimit.count()));
    EXPECT_EQ(facts.Interface, "fake-silent");
    EXPECT_EQ(link.LastError(), ETIMEDOUT);
    EXPECT_NE(link.OpenFailure().find("did not connect within 3000 ms"), std::string::npos)
        << link.OpenFailure();
    // A successful open forgets the failure.
    ASSERT_TRUE(link.Open(Fake("fake0"))) << link.OpenFailure();
    EXPECT_EQ(link.FailureFacts().cause, OpenFailureFacts::Cause::None);
}

// What a test says the kernel reports of the interface, read on the link's device thread.
struct InterfaceState {
    // The test thread writes these while the device thread reads them, so they are atomic. The
    // defaults describe an interface that exists, is up and running, and has a controller taking
    // part.
    std::atomic<bool> exists{true}, up{true}, running{true}, hasControlMode{true}, listenOnly{false};

    // Matches SetInterfaceReader's callback: user is the InterfaceState, and the interface name is
    // ignored. A missing interface returns everything else at its default. ListenOnly is reported
    // only with a control mode.
    static SocketCanLinkInfo Read(void* user, const std::string&) {
        const auto* self = static_cast<const InterfaceState*>(user);
        SocketCanLinkInfo info;
        info.Exists = self->exists;
        if (!info.Exists) return info;
        info.Up = self->up;
        info.Running = self->running;
        info.HasControlMode = self->hasControlMode;
        info.ListenOnly = info.HasControlMode && self->listenOnly;
        return info;
    }
};

// Mode stands for a reader with a control mode, NoMode for one without (like vcan), and Nothing
// for no reader at all. Listen-only asked of a controller that takes part fails with the ip link
// commands. Asked with nothing readable, it fails naming the plugin and giving no command.
TEST(CanBusListenOnly, ComesFromTheControllersModeOrABusWithoutAcknowledgements) {
    using Cause = OpenFailureFacts::Cause;
    enum Reads { Mode, NoMode, Nothing };
    struct Case {
        const char* name;
        Reads reads;
        bool controllerListens;
        bool asked;
        bool opens;
        Cause cause;
        const char* failureInterface;
        const char* command;
    } cases[] = {
        {"in listen-only mode, asked", Mode, true, true, true, Cause::None, "", ""},
        {"in listen-only mode, not asked", Mode, true, false, true, Cause::None, "", ""},
        {"taking part, asked", Mode, false, true, false, Cause::ListenOnlyNotSet, "fake0",
         "ip link set fake0 down; ip link set fake0 type can listen-only on; ip link set fake0 up"},
        {"taking part, not asked", Mode, false, false, true, Cause::None, "", ""},
        {"no controller (vcan), asked", NoMode, false, true, true, Cause::None, "", ""},
        {"no controller (vcan), not asked", NoMode, false, false, true, Cause::None, "", ""},
        {"mode not readable, asked", Nothing, false, true, false, Cause::ListenOnlyNotSet, "fakecan", ""},
        {"mode not readable, not asked", Nothing, false, false, true, Cause::None, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceState state;
        // Without a control mode, Read drops listenOnly, so a NoMode row can never report a
        // listening controller.
        state.hasControlMode = c.reads == Mode;
        state.listenOnly = c.controllerListens;
        CanBusLink link;
        // For Nothing, no reader is set, so the link has no interface state to read.
        if (c.reads != Nothing) {
            ASSERT_TRUE(link.SetInterfaceReader(&InterfaceState::Read, &state));
        }
        AdapterDesc adapter = Fake("fake0");
        adapter.ListenOnly = c.asked;
        ASSERT_EQ(link.Open(adapter), c.opens) << link.OpenFailure();
        const OpenFailureFacts facts = link.FailureFacts();
        EXPECT_EQ(facts.cause, c.cause);
        if (!c.opens) {
            EXPECT_FALSE(link.ListenOnlyInForce());
            EXPECT_EQ(facts.Interface, c.failureInterface);
            EXPECT_EQ(facts.Command, c.command);
            // The failure text carries the command if the row has one, and the general sentence
            // otherwise.
            const std::string expected =
                *c.command != '\0' ? c.command : "cannot put an interface in listen-only mode";
            EXPECT_NE(link.OpenFailure().find(expected), std::string::npos) << link.OpenFailure();
            continue;
        }
        // The link is silent if the controller listens, or if no controller exists and listen-only
        // was asked. For example, "no controller (vcan), asked" gives NoMode with asked set, so
        // silent; "taking part, not asked" is not silent.
        const bool silent = c.controllerListens || (c.reads == NoMode && c.asked);
        EXPECT_EQ(link.ListenOnlyInForce(), silent);
        // A silent link sends nothing, counted; otherwise the fake echoes the frame.
        const CanMessage m = MakeMessage(0x100, {1});
        // A silent link refuses even a waiting send: kCanNotSent, one refusal counted, and no
        // package sent.
        EXPECT_EQ(link.Send(&m, 1000), silent ? kCanNotSent : kCanSent);
        EXPECT_EQ(link.GetRefusedSends(), silent ? 1u : 0u);
        EXPECT_EQ(link.GetTxPackages(), silent ? 0u : 1u);
        link.Close();
        // Close ends listen-only along with the link.
        EXPECT_FALSE(link.ListenOnlyInForce());
    }
}

// Each step changes what the reader reports, then waits for the link to see it. Down or not
// running means ENETDOWN and can recover. Removal means ENODEV and stays lost, even once an
// interface of the same name comes back.
TEST(CanBusInterfaceState, DownIsALostConnectionUntilItWorksAgainAndRemovedStaysLost) {
    InterfaceState state;
    CanBusLink link;
    RxHandOver rx;
    rx.Attach(link);
    ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
    ASSERT_TRUE(link.SetInterfaceReader(&InterfaceState::Read, &state));
    ASSERT_TRUE(link.Open(Fake("fake0"))) << link.OpenFailure();
    EXPECT_FALSE(link.Health().HungUp);
    const CanMessage m = MakeMessage(0x100, {1});

    struct Step {
        const char* name;
        bool exists, up, running;
        bool hungUp;
        int error;
    } steps[] = {
        {"taken down", true, false, false, true, ENETDOWN},
        {"up again", true, true, true, false, 0},
        {"up, its controller stopped", true, true, false, true, ENETDOWN},
        {"running again", true, true, true, false, 0},
        {"removed", false, false, false, true, ENODEV},
        // Another interface of the same name: this link's socket does not reach it.
        {"one of its name made again", true, true, true, true, ENODEV},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        state.exists = s.exists;
        state.up = s.up;
        state.running = s.running;
        ASSERT_TRUE(WaitUntil([&] { return link.Health().HungUp == s.hungUp; }));
        // While hung up, LastError gives the cause, and each send is refused and counted once
        // more.
        if (s.hungUp) {
            EXPECT_EQ(link.LastError(), s.error);
            const uint64_t refused = link.GetRefusedSends();
            EXPECT_EQ(link.Send(&m, 0), kCanRefusedLinkDown);
            EXPECT_EQ(link.GetRefusedSends(), refused + 1);
        } else {
            // Emptying rx first means a size of 1 is this step's echo alone.
            std::vector<RxFrame> before;
            rx.TakeAll(before);
            EXPECT_EQ(link.Send(&m, 0), kCanSent);
            ASSERT_TRUE(WaitUntil([&] { return rx.Size() == 1; }));
        }
    }
    link.Close();
    EXPECT_FALSE(link.Health().HungUp);

    // Opened while down: lost at once, normal once it is up.
    state.exists = true;
    // Open still succeeds on an interface that is down, but the link starts hung up and recovers
    // once the interface is up.
    state.up = false;
    ASSERT_TRUE(link.Open(Fake("fake0"))) << link.OpenFailure();
    EXPECT_TRUE(link.Health().HungUp);
    state.up = true;
    ASSERT_TRUE(WaitUntil([&] { return !link.Health().HungUp; }));
}

// Listen-only switched on while the link is open stops the sends, which count as refused.
// Switching it off lets them through again.
TEST(CanBusInterfaceState, AControllerPutInListenOnlyModeWhileOpenStopsTheSends) {
    InterfaceState state;
    CanBusLink link;
    ASSERT_TRUE(link.SetInterfaceReader(&InterfaceState::Read, &state));
    ASSERT_TRUE(link.Open(Fake("fake0"))) << link.OpenFailure();
    EXPECT_FALSE(link.ListenOnlyInForce());
    // What the administrator's commands do: down, listen-only on, up.
    state.up = false;
    state.listenOnly = true;
    state.up = true;
    ASSERT_TRUE(WaitUntil([&] { return link.ListenOnlyInForce(); }));
    const CanMessage m = MakeMessage(0x100, {1});
    EXPECT_EQ(link.Send(&m, 1000), kCanNotSent);
    EXPECT_EQ(link.GetRefusedSends(), 1u);
    state.listenOnly = false;
    ASSERT_TRUE(WaitUntil([&] { return !link.ListenOnlyInForce(); }));
    EXPECT_EQ(link.Send(&m, 1000), kCanSent);
}

}  // namespace
