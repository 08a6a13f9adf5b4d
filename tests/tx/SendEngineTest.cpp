#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "RowFrame.h"
#include "ScriptedPrompter.h"
#include "SendEngine.h"
#include "TxTestSupport.h"

namespace {
using namespace std::chrono_literals;

// A basic page wired to a recording sender; Tick() plays the 1 ms timer while it is on.
struct EngineRig {
    explicit EngineRig(const std::vector<RowSpec>& rows) {
        LoadRows(grid, rows);
        box.enabled = true;
        sc = &engine.RegisterBasicSendControl(
            std::make_unique<SendControl>(&page, &box, &timer, &grid, BasicRowFrame));
    }
    void Tick(int n) {
        for (int i = 0; i < n; ++i) {
            ++tick;
            if (!timer.isActive()) continue;
            const size_t before = sender.frames.size();
            const TickResult r = engine.OnTimerSendMessage(*sc);
            for (size_t f = before; f < sender.frames.size(); ++f) {
                QString& ids = frames[tick];
                if (!ids.isEmpty()) ids += ' ';
                ids += QString::number(sender.frames[f].MsgID, 16).toUpper();
            }
            if (r.passEnded) passEnds.push_back(tick);
        }
    }
    void Click() { engine.cxButtonSendDefaultClick(*sc); }
    void SetAutoSend(bool on) {
        box.autoSend = on;
        engine.cxCheckBoxAutoSendDefaultClick(*sc);
    }

    QObject page;
    TxGridModel grid{BasicTxColumns()};
    RecordingSender sender;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    FakeSendBox box;
    QTimer timer;
    SendEngine engine{sender, pending, prompter};
    SendControl* sc = nullptr;
    int tick = 0;
    std::map<int, QString> frames;  // tick -> identifiers sent on it, in order
    std::vector<int> passEnds;
};

struct TimingCase {
    const char* name;
    std::vector<RowSpec> rows;
    bool timed;  // start with "定时发送" instead of "发送"
    QString interval;
    int ticks;
    std::map<int, QString> frames;
    std::vector<int> passEnds;
    bool timerOnAfter;
};

TEST(SendEngineTiming, TicksFollowTheDelayAndIntervalRules) {
    const std::vector<RowSpec> three = {{"1", "1", "0"}, {"1", "2", "0"}, {"1", "3", "0"}};
    const TimingCase cases[] = {
        {"three rows of delay 0 go out in one tick", three, false, "1000", 10, {{1, "1 2 3"}}, {1}, false},
        {"delay 5 is counted on ticks 1-5 and goes out on tick 6, which ends the pass",
         {{"1", "1", "0"}, {"1", "2", "5"}},
         false,
         "1000",
         10,
         {{1, "1"}, {6, "2"}},
         {6},
         false},
        {"timed: a burst, 1001 silent ticks, a burst",
         three,
         true,
         "1000",
         2100,
         {{1, "1 2 3"}, {1003, "1 2 3"}, {2005, "1 2 3"}},
         {1, 1003, 2005},
         true},
        {"no ticked row: one tick walks the page and stops the timer",
         {{"0", "1", "0"}, {"", "2", "0"}},
         false,
         "1000",
         5,
         {},
         {1},
         false},
        {"no ticked row, timed: passes end between pauses",
         {{"0", "1", "0"}},
         true,
         "3",
         12,
         {},
         {1, 6, 11},
         true},
        {"empty delay and interval cells count as 0",
         {{"1", "1", ""}, {"1", "2", ""}},
         true,
         "",
         5,
         {{1, "1 2"}, {3, "1 2"}, {5, "1 2"}},
         {1, 3, 5},
         true},
        {"a negative stored delay counts as 0",
         {{"1", "1", "0"}, {"1", "2", "-4"}},
         false,
         "1000",
         3,
         {{1, "1 2"}},
         {1},
         false},
        {"a delayed first row waits again in every pass",
         {{"1", "1", "2"}, {"1", "2", "0"}},
         true,
         "3",
         12,
         {{3, "1 2"}, {10, "1 2"}},
         {3, 10},
         true},
        {"only ticked rows go out",
         {{"0", "1", "0"}, {"1", "2", "0"}, {"", "3", "0"}, {"1", "4", "1"}},
         false,
         "1000",
         5,
         {{1, "2"}, {2, "4"}},
         {2},
         false},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig(c.rows);
        rig.box.interval = c.interval;
        if (c.timed) {
            rig.SetAutoSend(true);
        } else {
            rig.Click();
        }
        rig.Tick(c.ticks);
        EXPECT_EQ(rig.frames, c.frames);
        EXPECT_EQ(rig.passEnds, c.passEnds);
        EXPECT_EQ(rig.timer.isActive(), c.timerOnAfter);
    }
}

TEST(SendEngineTiming, UntickingDuringAPauseThenSendWaitsAFullInterval) {
    EngineRig rig({{"1", "1", "0"}});
    rig.box.interval = "10";
    rig.SetAutoSend(true);
    rig.Tick(3);  // burst on tick 1, the pause has begun
    ASSERT_EQ(rig.frames, (std::map<int, QString>{{1, "1"}}));
    rig.SetAutoSend(false);
    EXPECT_FALSE(rig.timer.isActive());
    EXPECT_TRUE(rig.sc->IntervalWaiting);
    rig.Tick(5);
    rig.Click();  // on tick 8: 10 ticks count down, one reloads, the pass comes on the 12th
    rig.Tick(20);
    EXPECT_EQ(rig.frames, (std::map<int, QString>{{1, "1"}, {20, "1"}}));
    EXPECT_FALSE(rig.timer.isActive());
}

TEST(SendEngineTiming, AnEmptyPageWaitsForRowsAddedLater) {
    EngineRig rig({});
    rig.Click();
    rig.Tick(3);
    EXPECT_TRUE(rig.frames.empty());
    EXPECT_TRUE(rig.timer.isActive());
    ASSERT_TRUE(rig.grid.insertRows(0, 1));
    rig.grid.setData(rig.grid.index(0, 2), "7FF");
    rig.grid.setData(rig.grid.index(0, 1), "1");
    rig.Tick(1);
    EXPECT_EQ(rig.frames, (std::map<int, QString>{{4, "7FF"}}));
    EXPECT_FALSE(rig.timer.isActive());
}

TEST(SendEngineTiming, IdMessageComesOncePerStartAndNoPassRunsUnderIt) {
    EngineRig rig({{"1", "", "0"}, {"1", "2", "0"}});
    rig.box.interval = "1";
    // While the box is up its event loop may deliver more ticks; none of them may send.
    struct BoxPrompter : ScriptedPrompter {
        std::function<void()> whileShown;
        void Message(const QString& t, const QString& x, Icon i, const QString& d) override {
            ScriptedPrompter::Message(t, x, i, d);
            if (whileShown) whileShown();
        }
    };
    BoxPrompter prompter;
    SendEngine engine(rig.sender, rig.pending, prompter);
    SendControl& sc = engine.RegisterBasicSendControl(
        std::make_unique<SendControl>(&rig.page, &rig.box, &rig.timer, &rig.grid, BasicRowFrame));
    size_t framesUnderBox = 0;
    prompter.whileShown = [&] {
        const size_t before = rig.sender.frames.size();
        for (int i = 0; i < 5; ++i) {
            engine.OnTimerSendMessage(sc);
            engine.AutoSendTimerDefaultTimer(sc);
        }
        framesUnderBox += rig.sender.frames.size() - before;
    };
    rig.box.autoSend = true;
    engine.cxCheckBoxAutoSendDefaultClick(sc);
    for (int i = 0; i < 9; ++i)
        engine.OnTimerSendMessage(sc);  // three passes
    EXPECT_EQ(framesUnderBox, 0u);
    EXPECT_EQ(rig.sender.frames.size(), 3u);
    EXPECT_EQ(prompter.Texts(), QStringList{"ID不能为空"});
    ASSERT_EQ(rig.box.focused.size(), 1u);
    EXPECT_EQ(rig.box.focused[0], std::make_pair(0, 2));

    engine.cxButtonSendDefaultClick(sc);  // a new start shows it again
    for (int i = 0; i < 3; ++i)
        engine.OnTimerSendMessage(sc);
    EXPECT_EQ(prompter.Texts().size(), 2);
}

TEST(SendEngineTiming, RecordIndexStaysInsideTheGridWhenRowsAreDeleted) {
    {
        SCOPED_TRACE("a row before the waiting one");
        EngineRig rig({{"1", "1", "0"}, {"1", "2", "5"}, {"1", "3", "0"}});
        rig.Click();
        rig.Tick(2);
        ASSERT_TRUE(rig.grid.removeRows(0, 1));
        EXPECT_EQ(rig.sc->RecordIndex, 0);
        rig.Tick(6);
        EXPECT_EQ(rig.frames, (std::map<int, QString>{{1, "1"}, {6, "2 3"}}));
    }
    {
        SCOPED_TRACE("the waiting row and all after it");
        EngineRig rig({{"1", "1", "0"}, {"1", "2", "5"}, {"1", "3", "0"}});
        rig.Click();
        rig.Tick(2);
        ASSERT_TRUE(rig.grid.removeRows(1, 2));
        rig.Tick(3);
        EXPECT_EQ(rig.frames, (std::map<int, QString>{{1, "1"}}));
        EXPECT_EQ(rig.passEnds, std::vector<int>{3});
        EXPECT_FALSE(rig.timer.isActive());
    }
    {
        SCOPED_TRACE("every row, during a timed pass");
        EngineRig rig({{"1", "1", "0"}, {"1", "2", "5"}});
        rig.box.interval = "4";
        rig.SetAutoSend(true);
        rig.Tick(2);
        ASSERT_TRUE(rig.grid.removeRows(0, 2));
        EXPECT_EQ(rig.sc->RecordIndex, 0);
        EXPECT_TRUE(rig.sc->IntervalWaiting);
        rig.Tick(10);
        EXPECT_EQ(rig.frames, (std::map<int, QString>{{1, "1"}}));
        EXPECT_TRUE(rig.timer.isActive());
    }
}

TEST(SendEngineTiming, RecordIndexFollowsTheGridWhenItIsReadBack) {
    {
        SCOPED_TRACE("with fewer rows than the pass has reached: the pass ends");
        EngineRig rig({{"1", "1", "0"}, {"1", "2", "0"}, {"1", "3", "5"}});
        rig.Click();
        rig.Tick(2);  // the pass waits on row 3
        LoadRows(rig.grid, {{"1", "1", "0"}});
        EXPECT_EQ(rig.sc->RecordIndex, 0);
        EXPECT_FALSE(rig.timer.isActive());
        rig.Tick(3);
        EXPECT_EQ(rig.frames, (std::map<int, QString>{{1, "1 2"}}));
    }
    {
        SCOPED_TRACE("with the row the pass waits on: read-back rows count down from 0");
        EngineRig rig({{"1", "1", "0"}, {"1", "2", "5"}});
        rig.Click();
        rig.Tick(2);
        LoadRows(rig.grid, {{"1", "1", "0"}, {"1", "2", "5"}});
        EXPECT_EQ(rig.sc->RecordIndex, 1);
        rig.Tick(1);
        EXPECT_EQ(rig.frames, (std::map<int, QString>{{1, "1"}, {3, "2"}}));
        EXPECT_FALSE(rig.timer.isActive());
    }
}

TEST(SendEngineTiming, RowsInsertedDuringAPassNeverResendARow) {
    // Rows 1, 2 (delay 5), 3; two ticks in, the pass waits on row 2 when a ticked row 9 comes.
    struct InsertCase {
        const char* name;
        int at;
        std::map<int, QString> frames;
    };
    const InsertCase cases[] = {
        {"before the waiting row: counts as passed", 0, {{1, "1"}, {6, "2 3"}}},
        {"at the waiting row: counts as passed", 1, {{1, "1"}, {6, "2 3"}}},
        {"after the waiting row: sent in this pass", 2, {{1, "1"}, {6, "2 9 3"}}},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig({{"1", "1", "0"}, {"1", "2", "5"}, {"1", "3", "0"}});
        rig.Click();
        rig.Tick(2);
        ASSERT_TRUE(rig.grid.insertRows(c.at, 1));
        ASSERT_TRUE(rig.grid.setData(rig.grid.index(c.at, 2), "9"));
        ASSERT_TRUE(rig.grid.setData(rig.grid.index(c.at, 1), Qt::Checked, Qt::CheckStateRole));
        rig.Tick(8);
        EXPECT_EQ(rig.frames, c.frames);
        EXPECT_FALSE(rig.timer.isActive());
    }
    {
        SCOPED_TRACE("during the pause between timed passes: the next pass starts at the new row");
        EngineRig rig({{"1", "1", "0"}});
        rig.box.interval = "3";
        rig.SetAutoSend(true);
        rig.Tick(2);
        ASSERT_TRUE(rig.grid.insertRows(0, 1));
        ASSERT_TRUE(rig.grid.setData(rig.grid.index(0, 2), "9"));
        ASSERT_TRUE(rig.grid.setData(rig.grid.index(0, 1), Qt::Checked, Qt::CheckStateRole));
        rig.Tick(4);
        EXPECT_EQ(rig.frames, (std::map<int, QString>{{1, "1"}, {6, "9 1"}}));
    }
}

TEST(SendEngineTiming, LateTimersCatchUpOnTheScheduleWithoutSendingEarly) {
    EngineRig rig({{"1", "1", "0"}, {"1", "2", "5"}, {"1", "3", "150"}});
    FakeClock clock;
    rig.engine.SetClock(clock.Fn());
    rig.Click();  // at T0: tick k is due at T0 + k ms
    SendControl& sc = *rig.sc;

    clock.Advance(600us);  // tick 1 is not due yet: it would send 0.4 ms early
    rig.engine.AutoSendTimerDefaultTimer(sc);
    EXPECT_TRUE(rig.sender.frames.empty());
    clock.Advance(400us);  // T0 + 1 ms
    rig.engine.AutoSendTimerDefaultTimer(sc);
    EXPECT_EQ(rig.sender.frames.size(), 1u);
    EXPECT_EQ(rig.grid.DelayLeft(1), 4);

    // T0 + 11 ms: ticks 2 to 11 are owed. Ticks 2-5 count row 2 down, tick 6 sends it and the
    // run stops there, so the frame never comes early after the one before it.
    clock.Advance(10ms);
    rig.engine.AutoSendTimerDefaultTimer(sc);
    EXPECT_EQ(rig.sender.frames.size(), 2u);
    EXPECT_EQ(rig.grid.DelayLeft(2), 149);  // reached on the sending tick: counted once
    // The next timeout runs ticks 7-11, still owed: the lateness of a tick is not carried on.
    rig.engine.AutoSendTimerDefaultTimer(sc);
    EXPECT_EQ(rig.grid.DelayLeft(2), 144);
    rig.engine.AutoSendTimerDefaultTimer(sc);
    EXPECT_EQ(rig.grid.DelayLeft(2), 144);

    clock.Advance(1000ms);  // at most 100 ticks per run; the debt beyond is dropped
    rig.engine.AutoSendTimerDefaultTimer(sc);
    EXPECT_EQ(rig.grid.DelayLeft(2), 44);
    clock.Advance(1ms);
    rig.engine.AutoSendTimerDefaultTimer(sc);
    EXPECT_EQ(rig.grid.DelayLeft(2), 43);
}

TEST(SendEngineTiming, OnlyTimeInAWriteThatWaitsForTheLineIsForgiven) {
    struct Case {
        const char* name;
        bool waitsForLine;
        size_t framesRightAfter;  // row 2 (delay 1) right after the 40 ms send returned
    };
    const Case cases[] = {
        {"a blocking write: its 40 ms are not owed, row 2 waits its tick", true, 1},
        {"a queued send held 40 ms by the machine: the schedule is kept, row 2 is owed", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig({{"1", "1", "0"}, {"1", "2", "1"}});
        FakeClock clock;
        rig.engine.SetClock(clock.Fn());
        rig.sender.waitsForLine = c.waitsForLine;
        rig.Click();
        rig.sender.onSend = [&](const CanMessage&) { clock.Advance(40ms); };
        clock.Advance(1ms);
        rig.engine.AutoSendTimerDefaultTimer(*rig.sc);
        ASSERT_EQ(rig.sender.frames.size(), 1u);
        rig.sender.onSend = nullptr;
        rig.engine.AutoSendTimerDefaultTimer(*rig.sc);
        EXPECT_EQ(rig.sender.frames.size(), c.framesRightAfter);
        clock.Advance(1ms);
        rig.engine.AutoSendTimerDefaultTimer(*rig.sc);
        EXPECT_EQ(rig.sender.frames.size(), 2u);
    }
}

TEST(SendEngineTiming, CatchUpStopsAtTheEndOfAPass) {
    EngineRig rig({{"0", "1", "0"}});
    FakeClock clock;
    rig.engine.SetClock(clock.Fn());
    rig.box.interval = "1000";
    rig.SetAutoSend(true);
    clock.Advance(50ms);
    rig.engine.AutoSendTimerDefaultTimer(*rig.sc);
    EXPECT_TRUE(rig.sc->IntervalWaiting);
    EXPECT_EQ(rig.sc->IntervalLeft, 1000);  // the pause has not been counted yet
    clock.Advance(5ms);                     // ticks 2 to 55 are owed and count the pause down
    rig.engine.AutoSendTimerDefaultTimer(*rig.sc);
    EXPECT_EQ(rig.sc->IntervalLeft, 1000 - 54);
}

// A sender that releases on time: it holds each frame until the test's clock reaches its
// moment, and hands back the ones not yet due that an owner withdraws.
class HoldingSender : public CanSender {
public:
    struct Held {
        CanMessage message;
        TimePoint due;
        TimePoint handedOver;  // the clock when the engine handed it over
        uint64_t owner;
    };
    explicit HoldingSender(FakeClock& clock) : clock_(clock) {}
    int SendMessage(const CanMessage& message) override {
        held.push_back({message, clock_.now, clock_.now, 0});
        return 1;
    }
    bool ReleasesOnTime() const override { return true; }
    int SendMessageAt(const CanMessage& message, TimePoint due, uint64_t owner) override {
        held.push_back({message, due, clock_.now, owner});
        return 1;
    }
    size_t Withdraw(uint64_t owner, TimePoint after) override {
        const size_t before = held.size();
        std::erase_if(held, [&](const Held& h) { return h.owner == owner && h.due > after; });
        return before - held.size();
    }
    // Lets out every frame whose moment has come, in order.
    void Release() {
        while (!held.empty() && held.front().due <= clock_.now) {
            released.push_back(held.front());
            held.erase(held.begin());
        }
    }
    std::vector<Held> held;
    std::vector<Held> released;

private:
    FakeClock& clock_;
};

// A page on a sender that releases on time, its timer played at chosen moments of the clock.
struct AheadRig {
    explicit AheadRig(const std::vector<RowSpec>& rows) {
        LoadRows(grid, rows);
        box.enabled = true;
        engine.SetClock(clock.Fn());
        sc = &engine.RegisterBasicSendControl(
            std::make_unique<SendControl>(&page, &box, &timer, &grid, BasicRowFrame));
        start = clock.now;
    }
    // The timer fires after each of the steps in turn; frames go out as their moments come.
    void Fire(std::initializer_list<std::chrono::microseconds> steps) {
        for (auto step : steps) {
            clock.Advance(step);
            sender.Release();
            engine.AutoSendTimerDefaultTimer(*sc);
            sender.Release();
        }
    }
    void FireEvery(std::chrono::microseconds step, std::chrono::milliseconds until) {
        while (clock.now + step <= start + until)
            Fire({step});
    }
    // Frames that went out, by the tick their moment is, counted from start as EngineRig counts
    // ticks (a "发送" click restarts the schedule from the moment of the click, just after a tick).
    std::map<int, QString> Released() const {
        std::map<int, QString> out;
        for (const HoldingSender::Held& h : sender.released) {
            QString& ids = out[int(std::chrono::floor<std::chrono::milliseconds>(h.due - start).count())];
            if (!ids.isEmpty()) ids += ' ';
            ids += QString::number(h.message.MsgID, 16).toUpper();
        }
        return out;
    }

    QObject page;
    TxGridModel grid{BasicTxColumns()};
    FakeClock clock;
    HoldingSender sender{clock};
    int32_t pending = 0;
    ScriptedPrompter prompter;
    FakeSendBox box;
    QTimer timer;
    SendEngine engine{sender, pending, prompter};
    SendControl* sc = nullptr;
    std::chrono::steady_clock::time_point start;
};

const std::vector<RowSpec> kDelayed = {{"1", "A", "0"}, {"1", "B", "1"}, {"1", "C", "5"}, {"1", "D", "0"}};

// What the tick rules send, tick by tick, for a timed send of kDelayed with a pause of 3.
std::map<int, QString> ReferenceTicks(int ticks, const std::function<void(EngineRig&)>& at = nullptr,
                                      int atTick = 0) {
    EngineRig rig(kDelayed);
    rig.box.interval = "3";
    rig.SetAutoSend(true);
    rig.Tick(atTick);
    if (at) at(rig);
    rig.Tick(ticks - atTick);
    return rig.frames;
}

TEST(SendEngineAhead, FramesCarryTheirTicksMomentsAndAreHandedOverAhead) {
    AheadRig rig(kDelayed);
    rig.box.interval = "3";
    rig.box.autoSend = true;
    rig.engine.cxCheckBoxAutoSendDefaultClick(*rig.sc);
    rig.Fire({300us});  // ticks 1 and 2 fall within the look-ahead
    ASSERT_EQ(rig.sender.held.size(), 2u);
    EXPECT_EQ(rig.sender.held[0].due, rig.start + 1ms);
    EXPECT_EQ(rig.sender.held[1].due, rig.start + 2ms);
    EXPECT_TRUE(rig.sender.released.empty());
    // A timer that fires late and unevenly changes nothing on the line.
    for (int i = 0; i < 30; ++i)
        rig.Fire({700us, 1900us, 400us, 1000us});
    EXPECT_EQ(rig.Released(), ReferenceTicks(120));  // the clock stands at 120.3 ms
    for (const HoldingSender::Held& h : rig.sender.released) {
        EXPECT_LE(h.due - h.handedOver, SendEngine::kLookAhead);
        EXPECT_LE(h.handedOver - h.due, 1ms) << "handed over late although the timer kept up";
    }
}

TEST(SendEngineAhead, ACatchUpOfManyTicksSendsEachTickOnceInOrder) {
    AheadRig rig(kDelayed);
    rig.box.interval = "3";
    rig.box.autoSend = true;
    rig.engine.cxCheckBoxAutoSendDefaultClick(*rig.sc);
    rig.Fire({500us, 1000us});
    rig.Fire({60ms});  // the window stalled: ticks 2 to 61 are owed
    rig.FireEvery(300us, 120ms);
    EXPECT_EQ(rig.Released(), ReferenceTicks(120));
    // The owed ticks' frames went out one tick per timeout, as the catch-up rule has it.
    const auto& out = rig.sender.released;
    for (size_t i = 1; i < out.size(); ++i) {
        if (out[i].due < out[i].handedOver && out[i].due != out[i - 1].due) {
            EXPECT_NE(out[i].handedOver, out[i - 1].handedOver)
                << "frame " << i << " came with the tick before it";
        }
    }
}

// Whatever changes a page's course takes back exactly the frames not yet due: the line then
// carries what the tick rules give with the change made at its moment, each tick once.
TEST(SendEngineAhead, AChangeOfCourseTakesBackExactlyTheFramesNotYetDue) {
    struct Case {
        const char* name;
        std::function<void(TxGridModel&, FakeSendBox&, SendEngine&, SendControl&)> change;
    };
    const Case cases[] = {
        {"unticking 定时发送",
         [](TxGridModel&, FakeSendBox& box, SendEngine& engine, SendControl& sc) {
             box.autoSend = false;
             engine.cxCheckBoxAutoSendDefaultClick(sc);
         }},
        {"deleting C, the row with the long delay",
         [](TxGridModel& grid, FakeSendBox&, SendEngine&, SendControl&) { grid.removeRows(2, 1); }},
        {"deleting the first row",
         [](TxGridModel& grid, FakeSendBox&, SendEngine&, SendControl&) { grid.removeRows(0, 1); }},
        {"putting a row in at the end",
         [](TxGridModel& grid, FakeSendBox&, SendEngine&, SendControl&) {
             grid.insertRows(grid.RowCount(), 1);
             grid.setData(grid.index(grid.RowCount() - 1, 2), "E");
             grid.setData(grid.index(grid.RowCount() - 1, 1), Qt::Checked, Qt::CheckStateRole);
         }},
        {"reading the grid back",
         [](TxGridModel& grid, FakeSendBox&, SendEngine&, SendControl&) { LoadRows(grid, kDelayed); }},
        {"a 发送 click", [](TxGridModel&, FakeSendBox&, SendEngine& engine,
                            SendControl& sc) { engine.cxButtonSendDefaultClick(sc); }},
    };
    // Moments of the change: during the pause, while C is counted down, and a moment before
    // several frames of a tick are due.
    for (const Case& c : cases) {
        for (const int atTick : {2, 4, 7, 11, 14}) {
            SCOPED_TRACE(std::string(c.name) + " after tick " + std::to_string(atTick));
            AheadRig rig(kDelayed);
            rig.box.interval = "3";
            rig.box.autoSend = true;
            rig.engine.cxCheckBoxAutoSendDefaultClick(*rig.sc);
            rig.FireEvery(500us, std::chrono::milliseconds(atTick));
            rig.Fire({400us});  // tick atTick has come, the next ones are prepared ahead
            const size_t releasedBefore = rig.sender.released.size();
            c.change(rig.grid, rig.box, rig.engine, *rig.sc);
            for (const HoldingSender::Held& h : rig.sender.held)
                EXPECT_LE(h.due, rig.clock.now) << "a frame not yet due stayed after the change";
            EXPECT_EQ(rig.sender.released.size(), releasedBefore);
            rig.FireEvery(500us, 40ms);
            const auto change = [&](EngineRig& ref) { c.change(ref.grid, ref.box, ref.engine, *ref.sc); };
            EXPECT_EQ(rig.Released(), ReferenceTicks(39, change, atTick));
        }
    }
}

// A row that cannot be sent shows its box while the link holds the frames prepared ahead of it:
// none of them may go out under the box, and afterwards the pass goes on from the first of them,
// each row once, the failing one skipped.
TEST(SendEngineAhead, ARowsFailureBoxTakesBackTheFramesPreparedAheadOfIt) {
    // While the box is up the clock runs on and the link lets out whatever is due.
    struct BoxPrompter : ScriptedPrompter {
        std::function<void()> whileShown;
        void Message(const QString& t, const QString& x, Icon i, const QString& d) override {
            ScriptedPrompter::Message(t, x, i, d);
            if (whileShown) whileShown();
        }
        void ErrorReport(const QString& what, const QString& systemText) override {
            ScriptedPrompter::ErrorReport(what, systemText);
            if (whileShown) whileShown();
        }
    };
    const struct {
        const char* name;
        RowFrame::Kind failure;
    } cases[] = {{"a field that cannot be packed", RowFrame::Kind::EncodingFailed},
                 {"an empty identifier", RowFrame::Kind::EmptyId}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // B and F each wait a tick, so A, B and F fall on ticks 1, 2 and 3.
        const std::vector<RowSpec> rows = {
            {"1", "A", "0"}, {"1", "B", "1"}, {"1", "F", "1"}, {"1", "D", "0"}};
        QObject page;
        TxGridModel grid{BasicTxColumns()};
        LoadRows(grid, rows);
        FakeClock clock;
        HoldingSender sender{clock};
        int32_t pending = 0;
        BoxPrompter prompter;
        FakeSendBox box;
        box.enabled = true;
        box.autoSend = true;
        box.interval = "0";
        QTimer timer;
        SendEngine engine{sender, pending, prompter};
        engine.SetClock(clock.Fn());
        const RowFrame::Kind failure = c.failure;
        SendControl& sc = engine.RegisterBasicSendControl(std::make_unique<SendControl>(
            &page, &box, &timer, &grid, [failure](const TxGridModel& g, int row, const SendBox* b) {
                RowFrame frame = BasicRowFrame(g, row, b);
                if (frame.kind == RowFrame::Kind::Frame && frame.message.MsgID == 0xF) {
                    frame.kind = failure;
                    frame.failure = QStringLiteral("F");
                }
                return frame;
            }));
        const auto start = clock.now;
        const auto boxTime = 50ms;
        std::vector<HoldingSender::Held> underBox;
        std::optional<std::chrono::steady_clock::time_point> boxClosed;
        prompter.whileShown = [&] {
            const size_t before = sender.released.size();
            clock.Advance(boxTime);
            sender.Release();
            underBox.assign(sender.released.begin() + std::ptrdiff_t(before), sender.released.end());
            boxClosed = clock.now;
        };
        engine.cxCheckBoxAutoSendDefaultClick(sc);
        // Tick 3 (F) runs ahead at 1.3 ms, while B of tick 2 waits in the link.
        while (clock.now < start + 200ms) {
            clock.Advance(300us);
            sender.Release();
            engine.AutoSendTimerDefaultTimer(sc);
            sender.Release();
        }
        ASSERT_EQ(prompter.shown.size(), 1u);
        ASSERT_TRUE(boxClosed.has_value());
        EXPECT_TRUE(underBox.empty()) << underBox.size() << " frames went out under the box";
        QString line;
        for (const HoldingSender::Held& h : sender.released) {
            EXPECT_FALSE(h.due > *boxClosed - boxTime && h.due < *boxClosed) << "a frame due under the box";
            line += QString::number(h.message.MsgID, 16).toUpper();
        }
        // A before the box; then B from where the page stood, and every pass without F.
        ASSERT_GE(line.size(), 10);
        EXPECT_TRUE(line.startsWith(QStringLiteral("ABDABDABD"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('F')));
        EXPECT_FALSE(line.contains(QStringLiteral("BB")));
        EXPECT_FALSE(line.contains(QStringLiteral("DD")));
    }
}

TEST(SendEngine, PortStateEnablesEveryBoxAndEnterSendsLikeTheButton) {
    EngineRig rig({{"1", "1", "0"}});
    QObject otherPage;
    rig.box.enabled = false;
    EXPECT_FALSE(rig.engine.EnterPressed(&rig.page));  // port closed: nothing
    EXPECT_FALSE(rig.timer.isActive());
    rig.engine.SetPortOpen(true);
    EXPECT_TRUE(rig.box.enabled);
    EXPECT_FALSE(rig.engine.EnterPressed(&otherPage));
    EXPECT_TRUE(rig.engine.EnterPressed(&rig.page));
    EXPECT_TRUE(rig.timer.isActive());
    rig.Tick(1);
    EXPECT_EQ(rig.frames, (std::map<int, QString>{{1, "1"}}));

    // Closing the port leaves a running timed send alone.
    rig.SetAutoSend(true);
    rig.engine.SetPortOpen(false);
    EXPECT_FALSE(rig.box.enabled);
    EXPECT_TRUE(rig.timer.isActive());

    // An adapter that takes no part in the bus stops it: nothing goes out to be refused unseen.
    rig.engine.SetPortOpen(true, QStringLiteral("只听模式"));
    EXPECT_FALSE(rig.box.enabled);
    EXPECT_FALSE(rig.box.autoSend);
    EXPECT_FALSE(rig.timer.isActive());
    const size_t sent = rig.sender.frames.size();
    rig.Tick(5);
    EXPECT_EQ(rig.sender.frames.size(), sent);
}
}  // namespace
