/*
 * Turns one transmit-grid row into a CanMessage for the send engine. A basic-page row is read from
 * its fixed hexadecimal cells; a data-group row is built from its typed field columns plus the
 * page's send box. Both paths stop with EmptyId before reading anything else when the identifier
 * cell is empty. Through RowFrame they report which cell to focus.
 */
#include "RowFrame.h"

#include <string>

#include "CellToInt.h"
#include "GroupColumns.h"
#include "TxColumns.h"
#include "TxGridModel.h"

std::optional<CanMessage> MakeBasicMessage(const TxGridModel& grid, int row) {
    const QString id = grid.CellText(row, BasicColumn::kId);
    if (id.isEmpty()) return std::nullopt;
    CanMessage m{};
    m.MsgID = static_cast<uint32_t>(CellToInt(id, true));
    for (int i = 0; i < 8; ++i) {
        // Each data cell keeps only its low byte: "1FF" reads as 511 and is sent as FF.
        m.Data[i] = static_cast<uint8_t>(CellToInt(grid.CellText(row, BasicColumn::kData0 + i), true) & 0xFF);
    }
    m.DataLen = static_cast<uint8_t>(CellToInt(grid.CellText(row, BasicColumn::kLen), true) & 0xFF);
    m.ReplyFlag = 0;
    const QString format = grid.CellText(row, BasicColumn::kFormat);
    // An empty format cell counts as a standard frame and an empty type cell as a data frame; any
    // other text than those two labels gives 1.
    m.Format = (format.isEmpty() || format == TxTexts::kStandardFrame) ? 0 : 1;
    const QString type = grid.CellText(row, BasicColumn::kType);
    m.Type = (type.isEmpty() || type == TxTexts::kDataFrame) ? 0 : 1;
    return m;
}

RowFrame BasicRowFrame(const TxGridModel& grid, int row, const SendBox*) {
    RowFrame frame;
    const std::optional<CanMessage> message = MakeBasicMessage(grid, row);
    if (!message) {
        frame.kind = RowFrame::Kind::EmptyId;
        frame.column = BasicColumn::kId;
        return frame;
    }
    frame.message = *message;
    return frame;
}

RowFrame GroupRowFrame(const TxGridModel& grid, int row, const SendBox* box) {
    RowFrame frame;
    const QString id = grid.CellText(row, GroupColumn::kId);
    if (id.isEmpty()) {
        frame.kind = RowFrame::Kind::EmptyId;
        frame.column = GroupColumn::kId;
        return frame;
    }
    CanMessage& m = frame.message;
    m.MsgID = static_cast<uint32_t>(CellToInt(id, true));
    uint8_t data[8] = {};
    uint64_t length = 0;
    const auto& columns = grid.Columns();
    for (int k = 0; k < int(columns.size()); ++k) {
        const TxColumnSpec& col = columns[size_t(k)];
        if (!col.dataGroup) continue;
        const QString text = grid.CellText(row, k);
        // The std::string is held in a named local so the string_view handed to EncodeField stays
        // valid for the whole call.
        const std::string value = text.toStdString();
        const std::string type = col.dataGroup->DataType.toStdString();
        try {
            // An empty cell is no value: its positions get zero bytes.
            length +=
                uint64_t(EncodeField(text.isEmpty() ? std::nullopt : std::optional<std::string_view>(value),
                                     type, col.dataGroup->Positions, data));
        } catch (const FieldConversionError& e) {
            // The first failing field ends the row. MsgID is already set in the frame, but its
            // kind keeps the engine from sending it.
            frame.kind = RowFrame::Kind::EncodingFailed;
            frame.column = k;
            frame.failure = QStringLiteral("字段 \"") + col.caption + QStringLiteral("\" (") +
                            col.dataGroup->DataType + QStringLiteral(") 的值 \"") + text +
                            QStringLiteral("\": ") + QString::fromStdString(e.what());
            return frame;
        }
    }
    std::copy(std::begin(data), std::end(data), m.Data);
    m.DataLen = PackedDataLen(length);
    m.ReplyFlag = 0;
    // With no box the frame is extended and a data frame. A box that keeps the default FormatText
    // and TypeText gives empty texts, so both Format and Type become 1.
    const QString format = box ? box->FormatText() : TxTexts::kExtendedFrame;
    const QString type = box ? box->TypeText() : TxTexts::kDataFrame;
    m.Format = format == TxTexts::kStandardFrame ? 0 : 1;
    m.Type = type == TxTexts::kDataFrame ? 0 : 1;
    return frame;
}
