/*
 * Builds the column list of a data-group transmit page and reads two facts back from a built grid.
 * DataGroupTxColumns puts the row ID, check and identifier at the fixed GroupColumn positions and
 * the delay and elapsed-time columns last, where TxGridModel's DelayColumn and DelayLeftColumn
 * look for them. Each field column carries a TDataGroup: FieldCount counts those columns, and the
 * row conversion packs them.
 */
#include "GroupColumns.h"

#include <string>

#include "EditMasks.h"
#include "TxGridModel.h"

TxColumnSpec& AddTxColumn(std::vector<TxColumnSpec>& columns, const QString& caption, TxColumnKind kind,
                          int width, TxStoredField field) {
    TxColumnSpec c;
    // The number is the column count before this column is added, so the first name is
    // "TxPage0TableViewColumn" and a page with three fields ends at "TxPage8TableViewColumn".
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
    // Fields past the eighth are dropped: eleven fields give n = 8.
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
        // The type name is kept as given, and the stored position list becomes the byte positions
        // the encoder writes for this field.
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
    // A grid with fewer than three columns has no identifier column, so this gives an empty text
    // instead of indexing out of range.
    return int(columns.size()) > GroupColumn::kId ? columns[GroupColumn::kId].newRowText : QString();
}

int FieldCount(const TxGridModel& grid) {
    int n = 0;
    for (const TxColumnSpec& c : grid.Columns())
        n += c.dataGroup ? 1 : 0;
    return n;
}
