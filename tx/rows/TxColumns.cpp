/*
 * Lists the basic transmit page's seventeen columns in the order the BasicColumn positions name:
 * row ID, check, identifier, length, DATA0 to DATA7, format, type, remark, delay and remaining
 * time. That order keeps TxGridModel's positional rules: the delay is second to last and the
 * remaining time is last.
 */
#include "TxColumns.h"

#include "EditMasks.h"

std::vector<TxColumnSpec> BasicTxColumns() {
    const QString view = QStringLiteral("cxGrid1TableView1");
    std::vector<TxColumnSpec> c;
    // Each brace list fills TxColumnSpec in member order: component name, caption, kind, mask,
    // choices, width, minimum width, hidden, new-row text, stored field and, for data cells, the
    // data index. autoWidth stays false and dataGroup stays empty.
    c.push_back({view + "Column1", {}, TxColumnKind::RowId, {}, {}, 0, 0, true, {}, TxStoredField::None});
    c.push_back({view + "ColumnCheckBox",
                 QStringLiteral("选中"),
                 TxColumnKind::Check,
                 {},
                 {},
                 29,
                 29,
                 false,
                 QStringLiteral("0"),
                 TxStoredField::Checked});
    c.push_back({view + "ColumnID",
                 QStringLiteral("ID"),
                 TxColumnKind::Mask,
                 masks::kTxId,
                 {},
                 93,
                 93,
                 false,
                 {},
                 TxStoredField::MsgID});
    c.push_back({view + "ColumnLen",
                 QStringLiteral("Len"),
                 TxColumnKind::Mask,
                 masks::kLen,
                 {},
                 36,
                 36,
                 false,
                 {},
                 TxStoredField::DataLen});
    for (int i = 0; i < 8; ++i) {
        // Column i sits at position 4 + i and stores into Data[i] through its data index, so DATA0
        // is column 4 and DATA7 is column 11.
        c.push_back({view + "ColumnData" + QString::number(i),
                     "DATA" + QString::number(i),
                     TxColumnKind::Mask,
                     masks::kData,
                     {},
                     40,
                     40,
                     false,
                     {},
                     TxStoredField::Data,
                     i});
    }
    // The component ending in "ColumnType" holds the frame format and the one ending in
    // "ColumnFormat" the frame type; the captions say what each holds.
    c.push_back({view + "ColumnType",
                 QStringLiteral("Format"),
                 TxColumnKind::Choice,
                 {},
                 {TxTexts::kStandardFrame, TxTexts::kExtendedFrame},
                 63,
                 63,
                 false,
                 TxTexts::kExtendedFrame,
                 TxStoredField::Format});
    // A new basic row starts as an extended data frame. Each choice list holds exactly its two
    // labels, and an edit may also leave the cell empty.
    c.push_back({view + "ColumnFormat",
                 QStringLiteral("Type"),
                 TxColumnKind::Choice,
                 {},
                 {TxTexts::kDataFrame, TxTexts::kRemoteFrame},
                 66,
                 66,
                 false,
                 TxTexts::kDataFrame,
                 TxStoredField::Type});
    // Width 0 leaves the remark, delay and remaining-time widths to the view's default.
    c.push_back({view + "ColumnRemark",
                 QStringLiteral("备注"),
                 TxColumnKind::Text,
                 {},
                 {},
                 0,
                 0,
                 false,
                 {},
                 TxStoredField::Remark});
    c.push_back({view + "Column2",
                 QStringLiteral("延时"),
                 TxColumnKind::Mask,
                 masks::kDelay,
                 {},
                 0,
                 0,
                 false,
                 QStringLiteral("0"),
                 TxStoredField::TxInterval});
    // Remaining time is hidden and stores nothing; TxGridModel serves it from each row's counter,
    // not from a cell.
    c.push_back({view + "Column3",
                 QStringLiteral("剩余时间"),
                 TxColumnKind::DelayLeft,
                 {},
                 {},
                 0,
                 0,
                 true,
                 {},
                 TxStoredField::None});
    return c;
}
