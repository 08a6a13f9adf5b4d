#pragma once
// How a transmit row becomes a frame: what a page's send box tells the conversion (SendBox), what
// converting one row comes to (RowFrame), and the conversion itself (RowEncoder). The basic page
// reads its hexadecimal cells (BasicRowFrame); a data-group page packs its typed fields with the
// frame format and type its box shows (GroupRowFrame). The send engine only calls a page's
// RowEncoder.
//
// Threads: user-interface thread only.

#include <QString>
#include <functional>
#include <optional>

#include "CanMessage.h"

class TxGridModel;

// What a row's conversion and the send engine need of a page's send box (the group box with
// "发送", "定时发送" and the interval edit). The window implements it over its widgets; tests over
// plain fields.
class SendBox {
public:
    virtual ~SendBox() = default;
    virtual bool AutoSendChecked() const = 0;
    virtual QString IntervalText() const = 0;
    virtual bool SendButtonEnabled() const = 0;
    // The port opened or closed: the send button and the timed-send check box follow it.
    virtual void SetSendEnabled(bool enabled) = 0;
    // Why the send controls stay disabled while the port is open (the adapter takes no part in
    // the bus); empty when they follow the port alone.
    virtual void SetSendDisabledReason(const QString& why) { (void)why; }
    // Unticks "定时发送" without running its handler (the engine stops the pass itself).
    virtual void UntickAutoSend() = 0;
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

// A page's row -> frame conversion.
using RowEncoder = std::function<RowFrame(const TxGridModel& grid, int row, const SendBox* box)>;

// The CanMessage of a basic-page row; nullopt when its identifier cell is empty.
std::optional<CanMessage> MakeBasicMessage(const TxGridModel& grid, int row);
// The basic page's RowEncoder: the hexadecimal cells of the row.
RowFrame BasicRowFrame(const TxGridModel& grid, int row, const SendBox* box);

// The data-group page's RowEncoder, BuildGroupMessage's frame of one row: MsgID from the
// identifier cell (hexadecimal), every field packed with EncodeField (an empty cell packs zeros),
// DataLen the sum of the list lengths (8 when it is more), Format 0 when the box shows "标准帧" and Type 0
// when it shows "数据帧" (1 otherwise). An empty identifier gives EmptyId; a real field whose
// text is not a number EncodingFailed.
RowFrame GroupRowFrame(const TxGridModel& grid, int row, const SendBox* box);
