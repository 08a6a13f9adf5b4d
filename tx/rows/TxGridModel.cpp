/*
 * Implements TxGridModel as a flat Qt table whose cells are all held as text, one vector per row
 * sized to the column list. Edits pass through Accepts, which applies each column kind's rule. A
 * changed cell or a new row ends in RowPosted so the owner can store the page, while LoadRows,
 * SetRowIds and the DelayLeft counter emit no RowPosted. LoadRows and RowTexts pair columns with
 * record fields by each column's TxStoredField, not by position.
 */
#include "TxGridModel.h"

#include "EditMasks.h"

namespace {
// Null record fields give empty cells.
QString StoredText(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}
}  // namespace

TxGridModel::TxGridModel(std::vector<TxColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void TxGridModel::SetColumns(std::vector<TxColumnSpec> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    // Rows are dropped because each row's cell vector is sized to the old column count.
    rows_.clear();
    endResetModel();
}

int TxGridModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows and columns, which keeps the model a flat table.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TxGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TxGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount()) return {};
    const TxColumnSpec& col = columns_[size_t(index.column())];
    // The remaining-time column reads the row's counter; its cell text is not used here.
    if (col.kind == TxColumnKind::DelayLeft) {
        if (role == Qt::DisplayRole || role == Qt::EditRole) return rows_[size_t(index.row())].delayLeft;
        return {};
    }
    const QString& text = rows_[size_t(index.row())].cells[size_t(index.column())];
    if (col.kind == TxColumnKind::Check) {
        // The tick comes from IsTicked, so any text other than empty or "0" shows as checked.
        if (role == Qt::CheckStateRole) return IsTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole) return text;
        // A check box shows no text: an accessibility client names it by its column, as a
        // labelled check box, and reads its tick from the check state.
        if (role == Qt::AccessibleTextRole) return col.caption;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text;
    return {};
}

bool TxGridModel::Accepts(int column, const QString& text) const {
    const TxColumnSpec& col = columns_[size_t(column)];
    switch (col.kind) {
        case TxColumnKind::Mask:
            return MaskAccepts(col.mask, text);
        case TxColumnKind::Choice:
            return text.isEmpty() || col.choices.contains(text);
        case TxColumnKind::Check:
        case TxColumnKind::Text:
            return true;
        case TxColumnKind::RowId:
        case TxColumnKind::DelayLeft:
            // Row IDs and remaining time are refused, both for edits and for AppendRow's cells.
            return false;
    }
    return false;
}

bool TxGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= RowCount()) return false;
    const int column = index.column();
    QString text;
    if (role == Qt::CheckStateRole && columns_[size_t(column)].kind == TxColumnKind::Check) {
        // A check-box toggle arrives as a check state and is stored as "1" or "0"; roles other
        // than this and EditRole are refused.
        text = value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    } else if (role == Qt::EditRole) {
        text = value.toString();
    } else {
        return false;
    }
    if (!Accepts(column, text)) return false;
    QString& cell = rows_[size_t(index.row())].cells[size_t(column)];
    // An unchanged value reports success without signals, so retyping the same text does not
    // rewrite the page.
    if (cell == text) return true;
    cell = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    // Views are told of the change before RowPosted, whose handler may rewrite and reload the
    // page.
    emit RowPosted(index.row());
    return true;
}

Qt::ItemFlags TxGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (columns_[size_t(index.column())].kind) {
        case TxColumnKind::Check:
            return f | Qt::ItemIsUserCheckable;
        case TxColumnKind::Mask:
        case TxColumnKind::Choice:
        case TxColumnKind::Text:
            // Row-ID and remaining-time cells are selectable but neither editable nor checkable.
            return f | Qt::ItemIsEditable;
        case TxColumnKind::RowId:
        case TxColumnKind::DelayLeft:
            break;
    }
    return f;
}

QVariant TxGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= int(columns_.size())) return {};
        return columns_[size_t(section)].caption;
    }
    // The row indicator: no numbers, the view marks the current row.
    return QString();
}

TxGridModel::Row TxGridModel::BlankRow() const {
    Row r;
    r.cells.resize(columns_.size());
    return r;
}

void TxGridModel::FillNewRecord(int row) {
    if (row < 0 || row >= RowCount()) return;
    Row& r = rows_[size_t(row)];
    for (size_t c = 0; c < columns_.size(); ++c)
        r.cells[c] = columns_[c].newRowText;
    r.delayLeft = 0;
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

bool TxGridModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || row > RowCount() || count <= 0) return false;
    beginInsertRows({}, row, row + count - 1);
    // The view first sees blank rows; the fill below then sets their defaults.
    rows_.insert(rows_.begin() + row, size_t(count), BlankRow());
    endInsertRows();
    for (int r = row; r < row + count; ++r) {
        // The owner's handler, when set, takes the place of FillNewRecord for every new row.
        if (newRecord_) {
            newRecord_(r);
        } else {
            FillNewRecord(r);
        }
    }
    // One rewrite stores the whole page; it may reload the grid, so nothing here looks at the
    // new rows after it.
    emit RowPosted(row);
    return true;
}

int TxGridModel::AppendRow(const std::vector<std::pair<int, QString>>& cells) {
    const int row = RowCount();
    beginInsertRows({}, row, row);
    rows_.push_back(BlankRow());
    endInsertRows();
    if (newRecord_) {
        newRecord_(row);
    } else {
        FillNewRecord(row);
    }
    Row& r = rows_[size_t(row)];
    for (const auto& [column, text] : cells) {
        // Columns out of range and texts the column refuses are skipped; for example, a text for
        // column 0 leaves the row ID as the new-row fill set it.
        if (column < 0 || column >= int(columns_.size()) || !Accepts(column, text)) continue;
        r.cells[size_t(column)] = text;
    }
    // One dataChanged covers both the defaults and the given cells across the whole row.
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
    // One rewrite stores the whole page.
    emit RowPosted(row);
    return row;
}

bool TxGridModel::removeRows(int row, int count, const QModelIndex& parent) {
    // The range must lie wholly inside the rows. Removing posts nothing, so storing the shorter
    // page is left to the caller.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > RowCount()) return false;
    beginRemoveRows({}, row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    return true;
}

bool TxGridModel::IsTicked(int row) const {
    const QString& text = rows_[size_t(row)].cells[kCheckColumn];
    return !text.isEmpty() && text != QStringLiteral("0");
}

void TxGridModel::SetDelayLeft(int row, int32_t value) {
    // The counter changes without dataChanged, so a view shows the new value only when it next
    // repaints.
    rows_[size_t(row)].delayLeft = value;
}

void TxGridModel::LoadRows(const std::vector<StoredTxRecord>& records) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(records.size());
    for (const StoredTxRecord& rec : records) {
        Row r;
        r.cells.resize(columns_.size());
        for (size_t c = 0; c < columns_.size(); ++c) {
            const TxColumnSpec& col = columns_[c];
            QString& cell = r.cells[c];
            switch (col.field) {
                case TxStoredField::None:
                    // The row-ID column is the only unstored column filled from the record, with
                    // rec.ID; remaining-time cells stay empty and each counter starts at 0.
                    if (col.kind == TxColumnKind::RowId) cell = QString::number(rec.ID);
                    break;
                case TxStoredField::Checked:
                    cell = StoredText(rec.Checked);
                    break;
                case TxStoredField::MsgID:
                    cell = StoredText(rec.MsgID);
                    break;
                case TxStoredField::DataLen:
                    cell = StoredText(rec.DataLen);
                    break;
                case TxStoredField::Data:
                    // dataIndex chooses which of the record's eight data values this column shows.
                    cell = StoredText(rec.Data[size_t(col.dataIndex)]);
                    break;
                case TxStoredField::Format:
                    cell = StoredText(rec.Format);
                    break;
                case TxStoredField::Type:
                    cell = StoredText(rec.Type);
                    break;
                case TxStoredField::Remark:
                    cell = StoredText(rec.Remark);
                    break;
                case TxStoredField::TxInterval:
                    cell = StoredText(rec.TxInterval);
                    break;
            }
        }
        rows_.push_back(std::move(r));
    }
    endResetModel();
}

TxRecordTexts TxGridModel::RowTexts(int row) const {
    TxRecordTexts t;
    const Row& r = rows_[size_t(row)];
    for (size_t c = 0; c < columns_.size(); ++c) {
        const TxColumnSpec& col = columns_[c];
        const QString& cell = r.cells[c];
        switch (col.field) {
            case TxStoredField::None:
                // Row ID and remaining time are not written back; SetRowIds puts the IDs in after
                // a committed rewrite.
                break;
            case TxStoredField::Checked:
                t.Checked = cell.isEmpty() ? QStringLiteral("0") : cell;
                break;
            case TxStoredField::MsgID:
                t.MsgID = cell;
                break;
            case TxStoredField::DataLen:
                t.DataLen = cell;
                break;
            case TxStoredField::Data:
                // In a data-group page, field k stores into Data[k], as DataGroupTxColumns sets
                // its dataIndex.
                t.Data[size_t(col.dataIndex)] = cell;
                break;
            case TxStoredField::Format:
                t.Format = cell;
                break;
            case TxStoredField::Type:
                t.Type = cell;
                break;
            case TxStoredField::Remark:
                t.Remark = cell;
                break;
            case TxStoredField::TxInterval:
                t.TxInterval = cell;
                break;
        }
    }
    return t;
}

std::vector<TxRecordTexts> TxGridModel::AllRowTexts() const {
    std::vector<TxRecordTexts> all;
    all.reserve(rows_.size());
    for (int r = 0; r < RowCount(); ++r)
        all.push_back(RowTexts(r));
    return all;
}

void TxGridModel::SetRowIds(const std::vector<int64_t>& ids) {
    // Extra IDs are ignored, and rows beyond the number of IDs keep their old ID texts.
    const int n = std::min(RowCount(), int(ids.size()));
    for (int r = 0; r < n; ++r)
        rows_[size_t(r)].cells[0] = QString::number(ids[size_t(r)]);
    // Only column 0 is reported as changed and nothing is posted, so setting IDs does not start
    // another rewrite.
    if (n > 0) emit dataChanged(index(0, 0), index(n - 1, 0), {Qt::DisplayRole, Qt::EditRole});
}
