/*
 * Builds the grid panel: a GridView over the page's TxGridModel, whose GridCellDelegate learns
 * each cell's kind through CellOf, and a GridNavigator underneath whose Post button runs PostRow.
 * The model's column specs drive all column layout. ApplyColumns sets hiding, resize modes and
 * widths; it runs at construction and again on every model reset, and a sectionResized handler
 * enforces minimum widths. Insert, append and delete are passed straight to the view.
 */
#include "TxGridPanel.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "GridCellDelegate.h"
#include "GridNavigator.h"
#include "GridView.h"
#include "TxGridModel.h"

namespace {
// Turns a TxGridModel column spec into the GridCell the shared delegate works from. A foreign
// model, an out-of-range column, and RowId or DelayLeft columns all give a default-constructed
// GridCell.
GridCell CellOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const TxGridModel*>(index.model());
    if (!model || index.column() < 0 || index.column() >= model->columnCount()) return {};
    const TxColumnSpec& col = model->Columns()[size_t(index.column())];
    switch (col.kind) {
        case TxColumnKind::Mask:
            return {GridCell::Kind::Mask, col.mask, {}};
        case TxColumnKind::Choice:
            return {GridCell::Kind::Choice, {}, col.choices};
        case TxColumnKind::Text:
            return {GridCell::Kind::Text, {}, {}};
        case TxColumnKind::Check:
            return {GridCell::Kind::Check, {}, {}};
        case TxColumnKind::RowId:
        case TxColumnKind::DelayLeft:
            break;
    }
    return {};
}
}  // namespace

TxGridPanel::TxGridPanel(const Options& options, TxGridModel& model, BeforeDeleteHandler beforeDelete,
                         QWidget* parent)
    : QWidget(parent), model_(model) {
    const QString& gridName = options.gridName;
    view_ = new GridView(this);
    view_->setObjectName(gridName);
    view_->setAccessibleName(QStringLiteral("发送数据表格"));
    view_->setModel(&model_);
    GridCellDelegate::Options cells;
    cells.framelessEdits = true;
    cells.commitChoiceOnActivate = true;
    // CellOf is passed as a plain function. The delegate is parented to the view and is deleted
    // with it.
    view_->setItemDelegate(new GridCellDelegate(CellOf, cells, view_));
    view_->SetEmptyText(options.emptyText);
    // The handler is moved into the view; the panel keeps no copy.
    view_->BeforeDelete = std::move(beforeDelete);

    QHeaderView* header = view_->horizontalHeader();
    // Per-column minimum widths: a section dragged narrower springs back.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int section, int, int size) {
        const auto& cols = model_.Columns();
        if (section < 0 || section >= int(cols.size())) return;
        const int minimum = cols[size_t(section)].minWidth;
        if (minimum > 0 && size < minimum && !view_->isColumnHidden(section))
            header->resizeSection(section, minimum);
    });
    // The empty text comes and goes with the rows; replaced columns get their widths.
    connect(&model_, &QAbstractItemModel::rowsInserted, view_->viewport(), qOverload<>(&QWidget::update));
    connect(&model_, &QAbstractItemModel::rowsRemoved, view_->viewport(), qOverload<>(&QWidget::update));
    connect(&model_, &QAbstractItemModel::modelReset, view_->viewport(), qOverload<>(&QWidget::update));
    // Runs on every reset so that hidden flags, resize modes and widths are reapplied to the new
    // column set.
    connect(&model_, &QAbstractItemModel::modelReset, this, &TxGridPanel::ApplyColumns);

    // Named after the grid so that the buttons get the names documented in Options.
    navigator_ = new GridNavigator(view_, gridName + "Navigator", true, this);
    connect(navigator_, &GridNavigator::PostClicked, this, &TxGridPanel::PostRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(navigator_, 0, Qt::AlignLeft);
    // SetRowsEditable only reaches the navigator, so it must run after navigator_ exists.
    SetRowsEditable(options.rowsEditable);
    ApplyColumns();
}

void TxGridPanel::SetEmptyText(const QString& text) {
    view_->SetEmptyText(text);
}

void TxGridPanel::SetRowsEditable(bool editable) {
    navigator_->SetRowsEditable(editable);
}

// Visits every spec and sets the hidden flag both ways. Auto-width columns stretch and ignore
// width; the others are interactive and are resized only when width > 0, so a width of 0 keeps the
// header's current size.
void TxGridPanel::ApplyColumns() {
    QHeaderView* header = view_->horizontalHeader();
    const auto& columns = model_.Columns();
    for (int c = 0; c < int(columns.size()); ++c) {
        const TxColumnSpec& col = columns[size_t(c)];
        view_->setColumnHidden(c, col.hidden);
        if (col.autoWidth) {
            // The columns share the grid's width and are not resized by hand.
            header->setSectionResizeMode(c, QHeaderView::Stretch);
        } else {
            header->setSectionResizeMode(c, QHeaderView::Interactive);
            if (col.width > 0) header->resizeSection(c, col.width);
        }
    }
}

void TxGridPanel::InsertRow() {
    view_->InsertRow();
}

void TxGridPanel::AppendRow() {
    view_->AppendRow();
}

void TxGridPanel::DeleteRow() {
    view_->DeleteRow();
}

void TxGridPanel::PostRow() {
    // Committing a changed cell already posts its row, which stores the page: once is enough.
    bool posted = false;
    // connect defaults to a direct connection within one thread, so a RowPosted emitted during
    // CommitOpenEditor sets posted before the commit returns. The lambda captures a local by
    // reference, so it must be disconnected before the function returns.
    const QMetaObject::Connection watch =
        connect(&model_, &TxGridModel::RowPosted, this, [&posted](int) { posted = true; });
    view_->CommitOpenEditor();
    disconnect(watch);
    if (posted) return;
    const QModelIndex current = view_->currentIndex();
    // With no current cell, -1 is passed as the row.
    model_.Post(current.isValid() ? current.row() : -1);
}
