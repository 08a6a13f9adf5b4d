#pragma once
// The send engine shared by every transmit page: the "发送" and "定时发送" handlers, the 1 ms
// tick that walks a page's ticked rows honouring each row's delay, and the pause between timed
// passes. Each page's SendControl says how its rows become frames (its RowEncoder). It owns
// SendControls; entry 0 is the basic page, a removed page leaves an empty entry.
//
// A page's timer only calls AutoSendTimerDefaultTimer, which runs the ticks that fell due on the
// (injectable) steady clock; the owner of the timer connects its timeout to that handler. Tests
// call OnTimerSendMessage directly for exact tick counts.
//
// With a sender that releases frames on time (the window's queued link), the handler also runs
// the ticks due within the next kLookAhead, in order and by the same rules, and hands each frame
// over with its tick's moment; the link's writer thread lets it out at that moment, never
// before. So a frame's timing no longer depends on how late the window's timer fires. Whatever
// changes a page's course before those moments (a "发送" click, ticking or unticking "定时发送",
// a row put in or deleted, the grid read back, the page removed) first takes back the page's
// frames not yet due and puts the page where it stood at the first tick taken back: no tick is
// sent twice or skipped, and nothing goes out that was not yet due.
//
// Threads: user-interface thread only.

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SendControl.h"

class CanSender;
class Prompter;

// What one tick did; the catch-up loop stops at a tick that sent, ended a pass or showed a
// message box.
struct TickResult {
    int framesSent = 0;
    bool passEnded = false;
    bool messageShown = false;
};

class SendEngine : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int kMaxCatchUpTicks = 100;
    // How far ahead of their moment ticks run when the sender releases frames on time: more than
    // the window's timer is usually late (Qt rounds its waits up to a whole millisecond).
    static constexpr std::chrono::milliseconds kLookAhead{2};

    SendEngine(CanSender& sender, int32_t& pendingRemoteCount, Prompter& prompter, QObject* parent = nullptr);
    ~SendEngine() override;

    void SetClock(Clock clock) { clock_ = std::move(clock); }

    std::vector<std::unique_ptr<SendControl>> SendControls;

    // Clears SendControls and makes the basic page's SendControl (built by the page) entry 0.
    SendControl& RegisterBasicSendControl(std::unique_ptr<SendControl> basic);
    // A data-group page's SendControl (built by the page), appended at the page's position. The
    // engine follows a SendControl's grid's inserted, removed and reloaded rows so that a pass
    // keeps its place, and its timer runs as a precise timer.
    SendControl& AddSendControl(std::unique_ptr<SendControl> control);
    // Takes a page out of the engine: its timer stops, the engine's connections to its grid and
    // timer go, and its slot stays empty so that no later page changes position. The page's
    // widgets may go after this.
    void RemoveSendControl(const SendControl& control);
    // The position of a SendControl in SendControls, -1 when it is not there.
    int IndexOf(const SendControl& control) const;

    void cxButtonSendDefaultClick(SendControl& sc);
    // Called after the check box has changed its state.
    void cxCheckBoxAutoSendDefaultClick(SendControl& sc);
    // Timer handler: runs the ticks that fell due (catch-up, at most 100). Each tick is due one
    // millisecond after the previous tick was due, so a late timer does not push the schedule
    // back; only time spent inside a message box or a blocked write is forgiven. With a sender
    // that releases on time it goes on with the ticks due within kLookAhead, whose frames wait
    // for their moment in the link; otherwise a tick never runs before it is due.
    void AutoSendTimerDefaultTimer(SendControl& sc);

    TickResult OnTimerSendMessage(SendControl& sc);
    TickResult SendTheMessage(SendControl& sc, TxGridModel& grid);
    bool CheckTxRecordIndex(int rowCount, SendControl& sc);
    void ResetTimerElspe(SendControl& sc);
    // Builds and sends one row's frame through the page's RowEncoder. An empty identifier shows
    // "ID不能为空" and a field that cannot be packed is reported, each once per start of sending;
    // later rows with the same fault are skipped without a box.
    RowSendOutcome SendRow(SendControl& sc, int row);

    // Enables or disables the send button and check box of every page; timers run on. An open
    // port on which nothing may be sent (noSendsWhy not empty) keeps them disabled, saying why.
    void SetPortOpen(bool open, const QString& noSendsWhy = {});
    SendControl* ControlOfPage(const QObject* page) const;
    // Enter in a transmit grid: the active tab's page sends as its "发送" button would, when
    // that button is enabled. True when a send was started.
    bool EnterPressed(const QObject* activePage);

private:
    void Watch(SendControl& sc);
    void Unwatch(const SendControl& sc);
    // Runs a call that may block (a box, a write that waits for the line) and forgives its time
    // to the tick's schedule when it took a whole tick or more.
    template <class Call>
    auto Forgiving(SendControl& sc, Call&& call);
    void StartTimer(SendControl& sc);
    void RowsInserted(SendControl& sc, int first, int last);
    void RowsRemoved(SendControl& sc, int first, int last);
    void GridReloaded(SendControl& sc);
    // Takes back the page's frames that are not yet due and puts the page where it stood at the
    // first tick whose frames or effects are taken back. Runs before anything that changes the
    // page's course.
    void TakeBackAhead(SendControl& sc);
    // Takes back the page's frames not yet due and restores the page as TakeBackAhead does; true
    // when the page was put back to an earlier tick.
    bool WithdrawAhead(SendControl& sc, std::chrono::steady_clock::time_point now);
    // Inside a tick run ahead, before a row's message box: takes back what the page prepared
    // ahead of that row. True when the page was put back to an earlier tick.
    bool TakeBackBeforeBox(SendControl& sc);
    // Drops the records of ticks and frames whose moment has come: they are the page's past.
    static void ForgetPast(SendControl& sc, std::chrono::steady_clock::time_point now);
    static void Restore(SendControl& sc, const AheadTick& tick, int row);
    static uint64_t Key(const SendControl& sc);
    // A pass is under way: the timer runs and no pause is being counted.
    static bool PassRunning(const SendControl& sc);

    CanSender& sender_;
    int32_t& pendingRemoteCount_;
    Prompter& prompter_;
    Clock clock_;
};
