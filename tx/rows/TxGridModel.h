#pragma once
// The rows of one transmit page: every cell as the text it shows, plus each row's DelayLeft
// counter. A user edit that changes a cell (setData) posts the row: RowPosted is emitted and the
// page's storage rewrites the page. Loading resets the model and posts nothing.
//
// Threads: user-interface thread only.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "ConfigStore.h"
#include "TxColumns.h"

class TxGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TxGridModel(std::vector<TxColumnSpec> columns, QObject* parent = nullptr);

    const std::vector<TxColumnSpec>& Columns() const { return columns_; }
    // A page rebuilt with other columns: the rows go (the model is reset).
    void SetColumns(std::vector<TxColumnSpec> columns);
    int RowCount() const { return int(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A user edit: accepted when the text passes the column's mask (or is one of its choices);
    // a different value posts the row.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // New rows are filled by the new-row handler (FillNewRecord unless the grid's owner routes
    // it through its own), then posted once: one rewrite stores them with their defaults.
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // Positions the engine uses.
    static constexpr int kCheckColumn = 1;
    int DelayColumn() const { return int(columns_.size()) - 2; }
    int DelayLeftColumn() const { return int(columns_.size()) - 1; }

    QString CellText(int row, int column) const { return rows_[size_t(row)].cells[size_t(column)]; }
    // Only a check cell holding something other than "0" is ticked; an empty one is not.
    bool IsTicked(int row) const;
    int32_t DelayLeft(int row) const { return rows_[size_t(row)].delayLeft; }
    void SetDelayLeft(int row, int32_t value);

    // The defaults of a new row: the columns' new-row texts and DelayLeft 0. Posts nothing.
    void FillNewRecord(int row);
    // The grid's owner fills new rows through its new-row handler, which calls FillNewRecord.
    void SetNewRecordHandler(std::function<void(int row)> handler) { newRecord_ = std::move(handler); }
    // A row appended with the new-row defaults and then the given cells (column, text), posted
    // once like a row the user added; a cell its column does not accept keeps its default.
    // Gives the new row.
    int AppendRow(const std::vector<std::pair<int, QString>>& cells);
    // The navigator's Post: the row is posted as it is (the page is stored again).
    void Post(int row) { emit RowPosted(row); }

    // Storage side: replace every row with the stored ones (null fields give empty cells).
    void LoadRows(const std::vector<StoredTxRecord>& records);
    // The texts to store for a row; an empty check cell is stored as "0".
    TxRecordTexts RowTexts(int row) const;
    std::vector<TxRecordTexts> AllRowTexts() const;
    // After a committed rewrite: the new IDs into column 0, in row order.
    void SetRowIds(const std::vector<int64_t>& ids);

signals:
    void RowPosted(int row);

private:
    struct Row {
        std::vector<QString> cells;
        int32_t delayLeft = 0;
    };
    Row BlankRow() const;
    bool Accepts(int column, const QString& text) const;

    std::vector<TxColumnSpec> columns_;
    std::vector<Row> rows_;
    std::function<void(int)> newRecord_;
};
