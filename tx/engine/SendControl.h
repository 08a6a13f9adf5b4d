#pragma once
// One transmit page's send state: its box of controls, its timer, its grid, the way its rows
// become frames, and the pass counters. The page builds it (with its own RowEncoder) and hands it
// to the engine, which reads the box through SendBox so that it runs without widgets.
//
// Threads: user-interface thread only.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "RowFrame.h"

class QObject;
class QTimer;
class TxGridModel;

// What building one row's frame came to.
enum class RowSendOutcome {
    Sent,     // a frame was handed to the sender
    Shown,    // a message box was shown (the row was not sent)
    Skipped,  // not sent, nothing shown (its message was already shown for this start)
};

// Where a page stood at the start of a tick that was run ahead of its moment: what an action that
// takes that tick's frames back puts the page back to.
struct AheadTick {
    std::chrono::steady_clock::time_point due;  // the tick's moment
    std::chrono::steady_clock::time_point lastTick;
    int32_t recordIndex = 0;
    int32_t intervalLeft = 0;
    bool intervalWaiting = false;
    std::vector<int32_t> delayLeft;  // each row's, in grid order
};

// A frame handed to the sender by a tick run ahead of its moment.
struct AheadFrame {
    std::chrono::steady_clock::time_point due;
    int row = 0;
    bool remote = false;  // a remote frame, counted as pending when handed over
};

struct SendControl {
    SendControl(QObject* page, SendBox* box, QTimer* timer, TxGridModel* grid, RowEncoder encode)
        : Page(page), Box(box), Timer(timer), Grid(grid), Encode(std::move(encode)) {}

    QObject* Page = nullptr;  // the transmit tab the box sits on
    SendBox* Box = nullptr;
    QTimer* Timer = nullptr;
    TxGridModel* Grid = nullptr;  // the grid on Page
    RowEncoder Encode;            // the page's row -> frame conversion

    int32_t IntervalLeft = 0;
    int32_t RecordIndex = 0;
    bool IntervalWaiting = false;

    // "ID不能为空" has been shown since the last start of sending.
    bool IdMessageShown = false;
    // A field encoding failure has been reported since the last start of sending.
    bool EncodingReported = false;
    // A tick is running (possibly under a message box's own event loop): later ticks wait.
    bool InTick = false;
    // When the last tick run was due (the schedule of a timed send; see AutoSendTimerDefaultTimer).
    std::chrono::steady_clock::time_point LastTick{};
    // Time this tick spent inside a message box or a blocked write: not owed to the schedule.
    std::chrono::steady_clock::duration Forgiven{};

    // The moment of the tick the timer handler is running, when its frames go to a sender that
    // releases them on time; empty otherwise (they go out at once).
    std::optional<std::chrono::steady_clock::time_point> TickDue;
    // That tick runs before its moment.
    bool TickAhead = false;
    // The ticks run ahead whose moment has not come yet, and their frames, oldest first.
    std::deque<AheadTick> AheadTicks;
    std::deque<AheadFrame> AheadFrames;
    // A row's message box took back the frames prepared ahead and put the page back to an
    // earlier tick: the tick that showed it ends without moving the page on.
    bool CourseTakenBack = false;
};
