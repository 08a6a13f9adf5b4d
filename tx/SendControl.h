#pragma once
// One transmit page's send state: its box of controls, its timer, its grid and the pass
// counters. The engine reads the box through SendBox so that it runs without widgets.
//
// Threads: user-interface thread only.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

class QObject;
class QTimer;
class TxGridModel;

// What the engine needs of a page's send box (the group box with "发送", "定时发送" and the
// interval edit). The window implements it over its widgets; tests over plain fields.
class SendBox {
public:
    virtual ~SendBox() = default;
    virtual bool AutoSendChecked() const = 0;
    virtual QString IntervalText() const = 0;
    virtual bool SendButtonEnabled() const = 0;
    // The port opened or closed: the send button and the timed-send check box follow it.
    virtual void SetSendEnabled(bool enabled) = 0;
    // Data-group pages: the frame format and frame type boxes.
    virtual QString FormatText() const { return {}; }
    virtual QString TypeText() const { return {}; }
    // After "ID不能为空": put the keyboard focus on that cell of the page's grid.
    virtual void FocusCell(int /*row*/, int /*column*/) {}
};

// What building one row's frame came to.
enum class RowSendOutcome {
    Sent,     // a frame was handed to the sender
    Shown,    // a message box was shown (the row was not sent)
    Skipped,  // not sent, nothing shown (its message was already shown for this start)
};

struct SendControl {
    QObject* Page = nullptr;  // the transmit tab the box sits on
    SendBox* Box = nullptr;
    QTimer* Timer = nullptr;
    TxGridModel* Grid = nullptr;  // the grid on Page
    bool IsBasic = false;         // the basic page (its Box is cxGroupBoxDefault)
    // A data-group page builds and sends one row's frame here.
    std::function<RowSendOutcome(SendControl&, int row)> BuildGroupMessage;

    int32_t IntervalLeft = 0;
    int32_t RecordIndex = 0;
    bool IntervalWaiting = false;

    // "ID不能为空" has been shown since the last start of sending.
    bool IdMessageShown = false;
    // A tick is running (possibly under a message box's own event loop): later ticks wait.
    bool InTick = false;
    // The moment up to which ticks have been accounted (catch-up of a late timer).
    std::chrono::steady_clock::time_point LastTick{};
};
