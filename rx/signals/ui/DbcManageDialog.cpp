/*
 * Lists the workspace's stored DBC files in a table and turns button presses on the selected row
 * into signals: remove, toggle in-use, or read with the other encoding. SetRows replaces the list
 * and keeps the same file selected by id. FollowSelection enables and relabels the buttons from
 * the selected row. SelectedId guards every access to a row by returning 0 when no valid row is
 * selected.
 */
#include "DbcManageDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Any name other than "GB18030" maps to GB18030. This includes "UTF-8", for which the button stays
// disabled.
QString OtherEncoding(const QString& encoding) {
    return encoding == QLatin1String("GB18030") ? QStringLiteral("Windows-1252") : QStringLiteral("GB18030");
}
}  // namespace

DbcManageDialog::DbcManageDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DbcManageDialog"));
    setWindowTitle(QStringLiteral("管理DBC"));
    setAccessibleName(QStringLiteral("管理DBC"));
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("已导入的DBC文件(&L):"), this);
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("DbcFileTable"));
    table_->setAccessibleName(QStringLiteral("已导入的DBC文件"));
    table_->setHorizontalHeaderLabels({QStringLiteral("文件"), QStringLiteral("报文数"),
                                       QStringLiteral("信号数"), QStringLiteral("编码"),
                                       QStringLiteral("导入时间"), QStringLiteral("使用中")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    label->setBuddy(table_);
    column->addWidget(label);
    column->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    use_ = new QPushButton(QStringLiteral("停用(&D)"), this);
    use_->setObjectName(QStringLiteral("DbcUseButton"));
    remove_ = new QPushButton(QStringLiteral("删除(&R)"), this);
    remove_->setObjectName(QStringLiteral("DbcRemoveButton"));
    encoding_ = new QPushButton(QStringLiteral("改用其他编码(&C)"), this);
    encoding_->setObjectName(QStringLiteral("DbcEncodingButton"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("DbcManageClose"));
    buttons->addWidget(use_);
    buttons->addWidget(remove_);
    buttons->addWidget(encoding_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(remove_, &QPushButton::clicked, this, [this] {
        const int row = table_->currentRow();
        // A nonzero SelectedId guarantees that the current row indexes rows_.
        if (SelectedId() != 0) emit RemoveRequested(rows_[size_t(row)].Id, rows_[size_t(row)].Name);
    });
    connect(use_, &QPushButton::clicked, this, [this] {
        const int row = table_->currentRow();
        // The request asks for the opposite of the row's stored state. A file in use asks to be
        // put out of use.
        if (row >= 0 && row < int(rows_.size()))
            emit InUseRequested(rows_[size_t(row)].Id, !rows_[size_t(row)].InUse);
    });
    connect(encoding_, &QPushButton::clicked, this, [this] {
        const int row = table_->currentRow();
        if (SelectedId() == 0) return;
        const Row& r = rows_[size_t(row)];
        emit EncodingRequested(r.Id, OtherEncoding(r.Encoding));
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this, &DbcManageDialog::FollowSelection);
    resize(640, 300);
    // The table starts empty, so this disables all three buttons until rows arrive.
    FollowSelection();
}

void DbcManageDialog::SetRows(const std::vector<Row>& rows) {
    // The id is taken before rows_ is replaced, because SelectedId reads rows_.
    const int64_t selected = SelectedId();
    rows_ = rows;
    // The table's signals stay blocked until the function ends, including during selectRow.
    // FollowSelection is therefore called explicitly, once, at the end.
    const QSignalBlocker quiet(table_);
    table_->clearContents();
    table_->setRowCount(int(rows_.size()));
    // The first row is selected when the previous file is gone. For example, when the file with id
    // 7 is deleted, row 0 becomes selected. When the file with id 7 only moves from row 2 to row
    // 1, row 1 stays selected.
    int keep = rows_.empty() ? -1 : 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        const int row = int(i);
        auto set = [&](int c, const QString& text) { table_->setItem(row, c, new QTableWidgetItem(text)); };
        set(kName, r.Name);
        set(kMessages, QString::number(r.Messages));
        set(kSignals, QString::number(r.Signals));
        set(kEncoding, r.Encoding);
        set(kImported, r.Imported.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        set(kInUse, r.InUse ? QStringLiteral("是") : QStringLiteral("否"));
        if (r.Id == selected) keep = row;
    }
    if (keep >= 0) table_->selectRow(keep);
    FollowSelection();
}

int64_t DbcManageDialog::SelectedId() const {
    const int row = table_->currentRow();
    // The current row can be set while nothing is selected, so hasSelection is checked too. A zero
    // return means "none", which relies on stored ids being nonzero.
    const bool valid = row >= 0 && row < int(rows_.size()) && table_->selectionModel()->hasSelection();
    return valid ? rows_[size_t(row)].Id : 0;
}

void DbcManageDialog::FollowSelection() {
    const int64_t id = SelectedId();
    remove_->setEnabled(id != 0);
    use_->setEnabled(id != 0);
    const int row = table_->currentRow();
    // With no selection the button keeps the "停用" label, disabled.
    const bool inUse = id != 0 && rows_[size_t(row)].InUse;
    use_->setText(inUse || id == 0 ? QStringLiteral("停用(&D)") : QStringLiteral("启用(&E)"));
    // UTF-8 files and an empty selection disable the encoding button. Otherwise its label names
    // the encoding a press would switch to.
    const bool utf8 = id == 0 || rows_[size_t(row)].Encoding == QLatin1String("UTF-8");
    encoding_->setEnabled(!utf8);
    encoding_->setText(
        utf8 ? QStringLiteral("改用其他编码(&C)")
             : QStringLiteral("改用 %1 读取(&C)").arg(OtherEncoding(rows_[size_t(row)].Encoding)));
}
