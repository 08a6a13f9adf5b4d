// The status timer: counters line, health lamp and its texts, tick by tick.

#include <limits>

#include "AppFixture.h"
#include "LinkStatus.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "StatusLamp.h"
#include "TestFrames.h"

namespace {

// Each value lies past a narrower type's range (5e9 > 2^32, 2^31 > INT32_MAX, the uint64 maximum),
// so any narrowing in the formatting shows as a wrong digit string.
TEST(LinkStatus, CountersLineShowsUnsigned64BitDecimals) {
    LinkCounters c;
    c.RxPackages = 5'000'000'000ull;
    c.TxPackages = 2'147'483'648ull;
    c.RxBytes = std::numeric_limits<uint64_t>::max();
    c.TxBytes = 7;
    EXPECT_EQ(
        LinkStatus::CountersLine(c),
        QStringLiteral("RxMsgs:5000000000, TxMsgs:2147483648, RxBytes:18446744073709551615, TxBytes:7"));
}

// The cases bracket both limits: 11 pending trips only on tick 51, 10 never trips, and 1000 trips
// on the same tick as 11, so only being over 10 matters.
TEST(LinkStatus, TimeoutNeedsMoreThanTenPendingForMoreThanFiftyTicks) {
    const struct {
        int32_t pending;
        int ticks;
        LampState lamp;
    } cases[] = {{11, 50, LampState::Green},
                 {11, 51, LampState::Red},
                 {10, 200, LampState::Green},
                 {0, 100, LampState::Green},
                 {1000, 51, LampState::Red}};
    for (const auto& c : cases) {
        // A fresh status per case, so tick and timeout counts never carry over between cases.
        LinkStatus status;
        LinkStatus::Shown shown{};
        for (int i = 0; i < c.ticks; ++i)
            shown = status.Tick({}, c.pending);
        EXPECT_EQ(shown.Lamp, c.lamp) << c.pending << " pending, " << c.ticks << " ticks";
        EXPECT_EQ(shown.HealthText, LinkStatus::HealthText(c.lamp));
    }
}

TEST(LinkStatus, ALossShowsForOneTickAndWinsOverATimeout) {
    LinkStatus status;
    LinkCounters c;
    // 51 ticks with 11 pending put the status into timeout before the loss arrives.
    for (int i = 0; i < 51; ++i)
        status.Tick(c, 11);
    c.LostPackages = 2;
    // A rise in lost packages from the mark of 0 to 2 beats the timeout for this tick and moves
    // the mark to 2.
    EXPECT_EQ(status.Tick(c, 11).Lamp, LampState::Yellow);
    EXPECT_EQ(status.LastLostCount, 2u);
    // The count is still 2, equal to the mark, so no new loss shows and the standing timeout turns
    // the lamp red again.
    EXPECT_EQ(status.Tick(c, 11).Lamp, LampState::Red);
    // One tick with the pending count back under the limit ends the timeout.
    EXPECT_EQ(status.Tick(c, 0).Lamp, LampState::Green);
    EXPECT_EQ(status.TimeoutTicks, 0);
    // Counters cleared without the mark: losses show once they pass the old mark again.
    c.LostPackages = 1;
    // 1 is under the old mark of 2, so no loss shows; after ResetLossMark the mark is 0, so the
    // same 1 counts as a loss.
    EXPECT_EQ(status.Tick(c, 0).Lamp, LampState::Green);
    status.ResetLossMark();
    EXPECT_EQ(status.Tick(c, 0).Lamp, LampState::Yellow);
}

// A broken line wins over a stalled adapter, which wins over the receive rules; the receive
// rules keep counting underneath, and the lamp follows the health view tick by tick.
TEST(LinkStatus, TheLinesHealthGoesBeforeTheReceiveRules) {
    LinkHealth hungUp;
    hungUp.HungUp = true;
    LinkHealth failing;
    // kErrorsForDown errors in a row mean a broken line; one fewer keeps the lamp green, as the
    // "two errors" case checks.
    failing.ErrorsInARow = LinkHealth::kErrorsForDown;
    LinkHealth twoErrors;
    twoErrors.ErrorsInARow = LinkHealth::kErrorsForDown - 1;
    LinkHealth stalled;
    stalled.SendStalled = true;
    LinkHealth both = hungUp;
    both.SendStalled = true;
    LinkHealth busOff;
    busOff.BusOff = true;
    LinkHealth busOffHungUp = busOff;
    busOffHungUp.HungUp = true;
    LinkHealth busOffStalled = busOff;
    busOffStalled.SendStalled = true;
    using C = LinkStatus::Condition;
    const struct {
        const char* what;
        LinkHealth health;
        uint64_t lost;    // LostPackages on this tick (the mark starts at 0)
        int32_t pending;  // for 51 ticks before this one and on it
        C condition;
        LampState lamp;
        const char* text;
    } cases[] = {
        {"healthy", {}, 0, 0, C::Normal, LampState::Green, "正常"},
        {"hung up", hungUp, 0, 0, C::LinkBroken, LampState::Red, "串口连接中断，请检查连接"},
        {"three errors", failing, 0, 0, C::LinkBroken, LampState::Red, "串口连接中断，请检查连接"},
        {"two errors", twoErrors, 0, 0, C::Normal, LampState::Green, "正常"},
        {"stalled", stalled, 0, 0, C::AdapterStalled, LampState::Red, "适配器未接收数据"},
        {"hung up and stalled", both, 0, 0, C::LinkBroken, LampState::Red, "串口连接中断，请检查连接"},
        {"stalled over a loss", stalled, 1, 0, C::AdapterStalled, LampState::Red, "适配器未接收数据"},
        {"hung up over a timeout", hungUp, 0, 11, C::LinkBroken, LampState::Red, "串口连接中断，请检查连接"},
        {"bus-off", busOff, 0, 0, C::BusOff, LampState::Red, "CAN总线关闭"},
        {"hung up over bus-off", busOffHungUp, 0, 0, C::LinkBroken, LampState::Red,
         "串口连接中断，请检查连接"},
        {"bus-off over stalled", busOffStalled, 0, 0, C::BusOff, LampState::Red, "CAN总线关闭"},
        {"bus-off over a loss", busOff, 1, 0, C::BusOff, LampState::Red, "CAN总线关闭"},
        {"bus-off over a timeout", busOff, 0, 11, C::BusOff, LampState::Red, "CAN总线关闭"},
        {"a loss alone", {}, 1, 11, C::PackagesLost, LampState::Yellow, "数据包丢失"},
        {"a timeout alone", {}, 0, 11, C::ReceiveTimeout, LampState::Red, "接收数据超时，请检查设置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LinkStatus status;
        // These priming ticks pass no health view, so only the pending count builds up the timeout
        // before the checked tick.
        for (int i = 0; i < LinkStatus::kTimeoutTickLimit; ++i)
            status.Tick({}, c.pending);
        LinkCounters counters;
        counters.LostPackages = c.lost;
        // Only the checked tick carries the health view and the loss, so the case shows what each
        // overrides.
        const LinkStatus::Shown shown = status.Tick(counters, c.pending, c.health);
        EXPECT_EQ(shown.Health, c.condition);
        EXPECT_EQ(shown.Lamp, c.lamp);
        EXPECT_EQ(shown.HealthText, QString::fromUtf8(c.text));
        // The loss mark moved even when the lamp showed something else.
        EXPECT_EQ(status.LastLostCount, c.lost);
        // Data flowing again (the health view clear) gives the receive rules back at once.
        EXPECT_EQ(status.Tick(counters, 0, {}).Lamp, LampState::Green);
    }
}

TEST(LinkStatus, SendDroppedTextCountsRefusedAndDroppedSendsAndIsEmptyAtZero) {
    LinkHealth h;
    // A default health view gives an empty text; refused and dropped sends are summed: 3 +
    // 18446744073709551000 = 18446744073709551003, still under the uint64 maximum.
    EXPECT_TRUE(LinkStatus::SendDroppedText(h).isEmpty());
    h.RefusedSends = 3;
    EXPECT_EQ(LinkStatus::SendDroppedText(h), QStringLiteral("发送丢弃:3"));
    h.DroppedSends = 18'446'744'073'709'551'000ull;
    EXPECT_EQ(LinkStatus::SendDroppedText(h), QStringLiteral("发送丢弃:18446744073709551003"));
    // Tick puts the same text into its Shown result.
    EXPECT_EQ(LinkStatus().Tick({}, 0, h).SendDroppedText, QStringLiteral("发送丢弃:18446744073709551003"));
}

// The texts that name what broke follow the adapter: a serial port, or a CAN interface.
TEST(LinkStatus, TheTextsNameTheSerialPortOrTheCanInterfaceByTheAdaptersKind) {
    LinkHealth hungUp;
    hungUp.HungUp = true;
    LinkHealth busOff;
    busOff.BusOff = true;
    const struct {
        AdapterKind kind;
        const char* broken;
    } cases[] = {{AdapterKind::Package, "串口连接中断，请检查连接"},
                 {AdapterKind::Slcan, "串口连接中断，请检查连接"},
                 {AdapterKind::CanBus, "CAN接口连接中断，请检查连接"}};
    for (const auto& c : cases) {
        // The kind is traced as its integer, since the enum has no printer.
        SCOPED_TRACE(static_cast<int>(c.kind));
        LinkStatus status;
        // One status object takes all three ticks, so a clear health view right after bus-off also
        // checks that the view applies at once, with no lag.
        EXPECT_EQ(status.Tick({}, 0, hungUp, c.kind).HealthText, QString::fromUtf8(c.broken));
        EXPECT_EQ(status.Tick({}, 0, busOff, c.kind).HealthText, QStringLiteral("CAN总线关闭"));
        EXPECT_EQ(status.Tick({}, 0, {}, c.kind).HealthText, QStringLiteral("正常"));
    }
}

TEST(LinkStatus, CanErrorsTextShowsTheErrorFramesByKindAndSlcansFlagsWhenTheAdapterGaveThem) {
    LinkHealth none;
    LinkHealth errors;
    errors.BusOffErrors = 1;
    errors.ErrorPassiveErrors = 2;
    errors.ArbitrationErrors = 18'446'744'073'709'551'615ull;
    LinkHealth onlyController;
    onlyController.ControllerErrors = 4;
    LinkHealth flags;
    flags.StatusFlags = 0x0C;
    LinkHealth zeroFlags;
    // Flags set to 0 differ from flags never given: the text shows 0x00 instead of staying empty.
    zeroFlags.StatusFlags = 0;
    LinkHealth both = errors;
    // When both are present, the error-frame text and the SLCAN flags are joined by two spaces.
    both.StatusFlags = 0xA0;
    const struct {
        const char* what;
        LinkHealth health;
        const char* text;
    } cases[] = {
        {"nothing reported", none, ""},
        {"errors", errors, "错误帧: 总线关闭 1, 错误被动 2, 仲裁丢失 18446744073709551615, 控制器 0"},
        {"controller errors", onlyController, "错误帧: 总线关闭 0, 错误被动 0, 仲裁丢失 0, 控制器 4"},
        {"flags", flags, "SLCAN状态: 0x0C"},
        {"flags all clear", zeroFlags, "SLCAN状态: 0x00"},
        {"both", both,
         "错误帧: 总线关闭 1, 错误被动 2, 仲裁丢失 18446744073709551615, 控制器 0  SLCAN状态: 0xA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinkStatus::CanErrorsText(c.health), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(LinkStatus().Tick({}, 0, c.health).CanErrorsText, QString::fromUtf8(c.text)) << c.what;
    }
}

class StatusTest : public AppFixture {
protected:
    void SetUp() override {
        // Each ASSERT here stops the test before its body runs, so the body can rely on an open
        // link and a found lamp.
        ASSERT_TRUE(pty.Ok());
        StorePort(QString::fromStdString(pty.SlavePath()), 115200);
        form = MakeForm();
        ASSERT_TRUE(form);
        form->OpenPortClick();
        ASSERT_TRUE(form->CanLink().IsOpen());
        lamp = Find<StatusLamp>(form.get(), "StatusLamp");
        ASSERT_TRUE(lamp);
    }
    // One status tick; gives the lamp and checks that the text goes with it.
    LampState Tick() {
        // Calls the status timer's slot directly, so each call is exactly one tick, with no real
        // timer involved.
        form->StatusUpdateTimerTimer();
        EXPECT_EQ(Panel(*form, "StatusPanelHealth"), LinkStatus::HealthText(lamp->State()));
        return lamp->State();
    }
    void ReceiveData() {
        const uint64_t before = form->CanLink().GetRxPackages();
        ASSERT_TRUE(pty.WriteFrame(SeededFrame(0x10, 1)));
        ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetRxPackages() == before + 1; }));
        // Running the receive timer's slot hands the frame to the form; the first test below shows
        // this clears the pending remote count.
        form->RxPackageTimerTimer();
    }
    void ReceiveSpoiled() {
        const uint64_t before = form->CanLink().GetLostPackages();
        // A spoiled package is counted as lost, not received, so the wait watches the lost
        // counter.
        ASSERT_TRUE(pty.WriteSpoiledFrame(SeededFrame(0x10, 1)));
        ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetLostPackages() == before + 1; }));
    }

    PtyPair pty;
    std::unique_ptr<TMainForm> form;
    StatusLamp* lamp = nullptr;
};

TEST_F(StatusTest, ElevenUnansweredRemoteFramesTurnTheLampRedUntilADataFrameArrives) {
    // PendingRemoteCount gives a reference; 11 is one over the pending limit.
    form->PendingRemoteCount() = 11;
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Tick(), LampState::Green) << "tick " << i + 1;
    EXPECT_EQ(Tick(), LampState::Red);
    EXPECT_EQ(Panel(*form, "StatusPanelHealth"), QStringLiteral("接收数据超时，请检查设置"));
    EXPECT_EQ(Tick(), LampState::Red);

    ReceiveData();
    EXPECT_EQ(form->PendingRemoteCount(), 0);
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_EQ(Panel(*form, "StatusPanelHealth"), QStringLiteral("正常"));
    // 21 bytes matches one unescaped package: 2 start bytes, 16 message bytes, the sum and 2 end
    // bytes.
    EXPECT_EQ(Panel(*form, "StatusPanelCounters"),
              QStringLiteral("RxMsgs:1, TxMsgs:0, RxBytes:21, TxBytes:0"));
    // The package adapter reports no error frames and no status flags: their label stays hidden.
    EXPECT_FALSE(Find<QLabel>(form.get(), "StatusCanErrors")->isVisibleTo(form.get()));
}

TEST_F(StatusTest, AChecksumErrorAmongGoodFramesShowsYellowForExactlyOneTick) {
    ReceiveData();
    EXPECT_EQ(Tick(), LampState::Green);
    ReceiveSpoiled();
    ReceiveData();
    // The tick sees lost packages rise from the mark of 0 to 1, so it shows yellow even though a
    // good frame came after.
    EXPECT_EQ(Tick(), LampState::Yellow);
    EXPECT_EQ(Panel(*form, "StatusPanelHealth"), QStringLiteral("数据包丢失"));
    // The mark is now 1 and nothing new was lost, so the next tick is green again.
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_EQ(form->Status().LastLostCount, 1u);
}

TEST_F(StatusTest, ClearingTheCountersAlsoClearsTheLossMarkSoTheNextLossShowsAtOnce) {
    ReceiveSpoiled();
    ReceiveData();
    EXPECT_EQ(Tick(), LampState::Yellow);
    form->PendingRemoteCount() = 11;
    // One tick with 11 pending gives TimeoutTicks a value worth checking after the clear.
    Tick();
    const int32_t timeoutTicks = form->Status().TimeoutTicks;

    Action(*form, "MenuClearCounters")->trigger();
    EXPECT_EQ(form->Status().LastLostCount, 0u);
    EXPECT_EQ(form->CanLink().GetLostPackages(), 0u);
    EXPECT_EQ(form->CanLink().GetRxPackages(), 0u);
    // The timeout count is the status timer's own: clearing the counters leaves it.
    EXPECT_EQ(form->Status().TimeoutTicks, timeoutTicks);
    form->PendingRemoteCount() = 0;
    // Pending back at 0 ends the timeout, and the cleared counters show no loss, so the lamp is
    // green.
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_EQ(Panel(*form, "StatusPanelCounters"),
              QStringLiteral("RxMsgs:0, TxMsgs:0, RxBytes:0, TxBytes:0"));

    ReceiveSpoiled();
    // With the mark cleared to 0, a single new loss shows on the very next tick.
    EXPECT_EQ(Tick(), LampState::Yellow);
}

}  // namespace
