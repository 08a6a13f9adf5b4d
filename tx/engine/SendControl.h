#pragma once
// One transmit page's send state: its box of controls, its timer, its grid, the way its rows
// become frames, and the pass counters. The engine reads the box through SendBox so that it runs
// without widgets.
//
// Threads: user-interface thread only.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

#include "CanMessage.h"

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
    // Data-group pages: the frame format and frame type boxes ("扩展帧", "数据帧" at start).
    virtual QString FormatText() const { return {}; }
    virtual QString TypeText() const { return {}; }
    // After "ID不能为空": put the keyboard focus on that cell of the page's grid.
    virtual void FocusCell(int /*row*/, int /*column*/) {}
};

// One row turned into a frame, or why it cannot be sent.
struct RowFrame {
    enum class Kind {
        Frame,          // message holds the frame to send
        EmptyId,        // the identifier cell is empty: "ID不能为空"
        EncodingFailed  // a field's text could not be packed; failure says which and why
    };
    Kind kind = Kind::Frame;
    CanMessage message{};
    QString failure;
    int column = 0;  // the cell to focus after the message
};

// A page's row -> frame conversion: the hexadecimal cells of the basic page, the typed fields of
// a data-group page (with the frame format and type its box shows).
using RowEncoder = std::function<RowFrame(const TxGridModel& grid, int row, const SendBox* box)>;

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
};
