#include "TxGridPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>

#include "TxCellDelegate.h"
#include "TxGridModel.h"
#include "TxGridView.h"

TxGridPanel::TxGridPanel(const Options& options, TxGridModel& model, BeforeDeleteHandler beforeDelete,
                         QWidget* parent)
    : QWidget(parent), model_(model), beforeDelete_(std::move(beforeDelete)) {
    const QString& gridName = options.gridName;
    view_ = new TxGridView(this);
    view_->setObjectName(gridName);
    view_->setModel(&model_);
    view_->setItemDelegate(new TxCellDelegate(view_));
    view_->SetEmptyText(options.emptyText);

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
    connect(&model_, &QAbstractItemModel::modelReset, this, &TxGridPanel::ApplyColumns);

    navigator_ = new QWidget(this);
    navigator_->setObjectName(gridName + "Navigator");
    auto* strip = new QHBoxLayout(navigator_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(1);
    QToolButton* insert =
        AddButton(gridName + "NavigatorInsert", QStringLiteral("插入"), QStringLiteral("插入一行 (Insert)"));
    QToolButton* append = AddButton(gridName + "NavigatorAppend", QStringLiteral("+"),
                                    QStringLiteral("添加一行 (在最后一行按 Down)"));
    QToolButton* remove = AddButton(gridName + "NavigatorDelete", QStringLiteral("-"),
                                    QStringLiteral("删除当前行 (Ctrl+Delete)"));
    QToolButton* post = AddButton(gridName + "NavigatorPost", QStringLiteral("✓"),
                                  QStringLiteral("保存 (Tab 或离开单元格时也保存)"));
    strip->addStretch(1);
    connect(insert, &QToolButton::clicked, this, &TxGridPanel::InsertRow);
    connect(append, &QToolButton::clicked, this, &TxGridPanel::AppendRow);
    connect(remove, &QToolButton::clicked, this, &TxGridPanel::DeleteRow);
    connect(post, &QToolButton::clicked, this, &TxGridPanel::PostRow);
    connect(view_, &TxGridView::InsertPressed, this, [this] {
        if (rowsEditable_) InsertRow();
    });
    connect(view_, &TxGridView::AppendPressed, this, [this] {
        if (rowsEditable_) AppendRow();
    });
    connect(view_, &TxGridView::DeletePressed, this, [this] {
        if (rowsEditable_) DeleteRow();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(navigator_, 0);
    SetRowsEditable(options.rowsEditable);
    ApplyColumns();
}

void TxGridPanel::SetEmptyText(const QString& text) {
    view_->SetEmptyText(text);
}

void TxGridPanel::SetRowsEditable(bool editable) {
    rowsEditable_ = editable;
    for (QToolButton* button : navigator_->findChildren<QToolButton*>())
        button->setVisible(editable);
}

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

QToolButton* TxGridPanel::AddButton(const QString& name, const QString& text, const QString& tip) {
    auto* button = new QToolButton(navigator_);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    navigator_->layout()->addWidget(button);
    return button;
}

void TxGridPanel::AddRowAt(int row) {
    view_->CommitOpenEditor();
    // The model posts the new row, so it is stored with its defaults at once.
    if (!model_.insertRows(row, 1)) return;
    view_->FocusCell(row, view_->FirstVisibleColumn());
}

void TxGridPanel::InsertRow() {
    const QModelIndex current = view_->currentIndex();
    AddRowAt(current.isValid() ? current.row() : 0);
}

void TxGridPanel::AppendRow() {
    AddRowAt(model_.RowCount());
}

void TxGridPanel::DeleteRow() {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid()) return;
    view_->CommitOpenEditor();
    const int row = current.row();
    const int column = current.column();
    if (beforeDelete_ && !beforeDelete_(row)) return;
    if (!model_.removeRows(row, 1)) return;
    if (model_.RowCount() > 0)
        view_->setCurrentIndex(model_.index(std::min(row, model_.RowCount() - 1), column));
}

void TxGridPanel::PostRow() {
    // Committing a changed cell already posts its row, which stores the page: once is enough.
    bool posted = false;
    const QMetaObject::Connection watch =
        connect(&model_, &TxGridModel::RowPosted, this, [&posted](int) { posted = true; });
    view_->CommitOpenEditor();
    disconnect(watch);
    if (posted) return;
    const QModelIndex current = view_->currentIndex();
    model_.Post(current.isValid() ? current.row() : -1);
}
