#include "GroupColumns.h"

#include <string>

#include "CellToInt.h"
#include "EditMasks.h"
#include "TxGridModel.h"

TxColumnSpec& AddTxColumn(std::vector<TxColumnSpec>& columns, const QString& caption, TxColumnKind kind,
                          int width, TxStoredField field) {
    TxColumnSpec c;
    c.componentName =
        QStringLiteral("TxPage") + QString::number(columns.size()) + QStringLiteral("TableViewColumn");
    c.caption = caption;
    c.kind = kind;
    c.width = width;
    c.field = field;
    c.autoWidth = true;
    columns.push_back(std::move(c));
    return columns.back();
}

QString FieldMask(const QString& typeName) {
    if (typeName == QLatin1String("float") || typeName == QLatin1String("double"))
        return QString::fromLatin1(masks::kRealField);
    return QString::fromLatin1(masks::kIntegerField);
}

std::vector<TxColumnSpec> DataGroupTxColumns(const QString& msgId,
                                             const std::vector<TxDataGroupTexts>& fields) {
    const int n = std::min(int(fields.size()), kMaxTxFields);
    std::vector<TxColumnSpec> c;
    AddTxColumn(c, QStringLiteral("数据库(Data)ID"), TxColumnKind::RowId, 10, TxStoredField::None).hidden =
        true;
    AddTxColumn(c, QStringLiteral("选中"), TxColumnKind::Check, 40, TxStoredField::Checked).newRowText =
        QStringLiteral("0");
    // Plain text; the column carries the page's identifier, which a new row starts with.
    AddTxColumn(c, QStringLiteral("ID(16进制)"), TxColumnKind::Text, 80, TxStoredField::MsgID).newRowText =
        msgId;
    for (int k = 0; k < n; ++k) {
        const TxDataGroupTexts& f = fields[size_t(k)];
        TxColumnSpec& field = AddTxColumn(c, f.DataGroupName, TxColumnKind::Mask, 60, TxStoredField::Data);
        field.mask = FieldMask(f.DataGroupType);
        field.dataIndex = k;
        field.dataGroup = TDataGroup{f.DataGroupType, StrToList(f.DataGroupItem.toStdString())};
    }
    AddTxColumn(c, QStringLiteral("备注"), TxColumnKind::Text, 80, TxStoredField::Remark);
    TxColumnSpec& delay =
        AddTxColumn(c, QStringLiteral("延时"), TxColumnKind::Mask, 80, TxStoredField::TxInterval);
    delay.mask = QString::fromLatin1(masks::kDelay);
    delay.newRowText = QStringLiteral("0");
    AddTxColumn(c, QStringLiteral("流逝时间"), TxColumnKind::DelayLeft, 80, TxStoredField::None).hidden =
        true;
    return c;
}

QString PageMsgId(const TxGridModel& grid) {
    const auto& columns = grid.Columns();
    return int(columns.size()) > GroupColumn::kId ? columns[GroupColumn::kId].newRowText : QString();
}

int FieldCount(const TxGridModel& grid) {
    int n = 0;
    for (const TxColumnSpec& c : grid.Columns())
        n += c.dataGroup ? 1 : 0;
    return n;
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
    unsigned length = 0;
    const auto& columns = grid.Columns();
    for (int k = 0; k < int(columns.size()); ++k) {
        const TxColumnSpec& col = columns[size_t(k)];
        if (!col.dataGroup) continue;
        const QString text = grid.CellText(row, k);
        const std::string value = text.toStdString();
        const std::string type = col.dataGroup->DataType.toStdString();
        try {
            // An empty cell is no value: its positions get zero bytes.
            length +=
                unsigned(EncodeField(text.isEmpty() ? std::nullopt : std::optional<std::string_view>(value),
                                     type, col.dataGroup->Positions, data));
        } catch (const FieldConversionError& e) {
            frame.kind = RowFrame::Kind::EncodingFailed;
            frame.column = k;
            frame.failure = QStringLiteral("字段 \"") + col.caption + QStringLiteral("\" (") +
                            col.dataGroup->DataType + QStringLiteral(") 的值 \"") + text +
                            QStringLiteral("\": ") + QString::fromStdString(e.what());
            return frame;
        }
    }
    std::copy(std::begin(data), std::end(data), m.Data);
    m.DataLen = static_cast<uint8_t>(length & 0xFF);
    m.ReplyFlag = 0;
    const QString format = box ? box->FormatText() : TxTexts::kExtendedFrame;
    const QString type = box ? box->TypeText() : TxTexts::kDataFrame;
    m.Format = format == TxTexts::kStandardFrame ? 0 : 1;
    m.Type = type == TxTexts::kDataFrame ? 0 : 1;
    return frame;
}
