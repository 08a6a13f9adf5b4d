/*
 * Shows one model row's decoded signals, as a note line above a table of signal rows. Refresh
 * reads the row and its codec from the model, and picks a note when there is no row or no codec;
 * otherwise it decodes the row's data. The model's dataChanged decodes the shown row again, and a
 * reset clears the choice of row.
 */
#include "SignalValuesPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "IdOverviewModel.h"
#include "SignalValues.h"

SignalValuesPanel::SignalValuesPanel(const IdOverviewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("SignalValuesPanel"));
    setAccessibleName(QStringLiteral("信号值"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("SignalValuesNote"));
    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    note_->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(note_);
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("SignalValuesTable"));
    table_->setAccessibleName(QStringLiteral("信号值"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("信号"), QStringLiteral("值"), QStringLiteral("单位"), QStringLiteral("值描述")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);
    note_->setBuddy(table_);

    // Every refresh of the overview announces changed values: the shown row is decoded again.
    connect(&model_, &QAbstractItemModel::dataChanged, this, &SignalValuesPanel::Refresh);
    // After a reset the stored row number may point to a different identifier, so the panel drops
    // it and shows no row.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { ShowRow(-1); });
    Refresh();
}

void SignalValuesPanel::ShowRow(int row) {
    row_ = row;
    Refresh();
}

void SignalValuesPanel::Refresh() {
    const IdOverview::Row* r = model_.RowOf(row_);
    const DbcMessageCodec* codec = model_.CodecOf(row_);
    signalvalues::Decoded decoded;
    if (!r) {
        decoded.Note = QStringLiteral("选择ID概览的一行，显示其信号值");
    } else if (!codec) {
        decoded.Note = QStringLiteral("使用中的DBC文件没有描述此ID的报文");
    } else {
        decoded = signalvalues::Decode(*codec, r->Data, r->Len, r->Type == 1);
    }
    QString head = decoded.Message;
    if (!decoded.Note.isEmpty())
        head = head.isEmpty() ? decoded.Note : head + QStringLiteral("：") + decoded.Note;
    // Text is set only when it changes, so a selection inside the label survives refreshes that
    // bring the same text.
    if (note_->text() != head) note_->setText(head);

    // Cells are written in place, so the panel's own selection and scrolling stay while values
    // change.
    const int lines = int(decoded.Lines.size());
    // The row count is touched only when the number of lines changes; the rows that are kept keep
    // their items.
    if (table_->rowCount() != lines) table_->setRowCount(lines);
    for (int i = 0; i < lines; ++i) {
        const signalvalues::Line& line = decoded.Lines.at(i);
        const QString cells[kColumns] = {line.Name, line.Value, line.Unit, line.Text};
        for (int c = 0; c < kColumns; ++c) {
            QTableWidgetItem* item = table_->item(i, c);
            if (!item) {
                item = new QTableWidgetItem;
                // Alignment is set only on new items, since existing items keep theirs.
                if (c == kValue) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table_->setItem(i, c, item);
            }
            if (item->text() != cells[c]) item->setText(cells[c]);
        }
    }
}
