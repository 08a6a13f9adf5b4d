/*
 * Provides the editable table used by the chart-page and series dialogs and the series grid's cell
 * delegate. EditorGridView adds rows through navigator buttons and keys, asks BeforeDelete before
 * removing one, and moves to the next visible cell on Enter; the owner sets NewRow, BeforeDelete
 * and FirstColumn. SeriesCellDelegate gives each column its editor, writes back only accepted text
 * or a chosen entry, and tracks the one open editor so it can be committed before a save.
 */
#include "SeriesGrid.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <algorithm>

#include "RxChart.h"
#include "SeriesChecks.h"

using namespace series_editor;

// The low byte is red, the next green, the third blue; for example 0x0000FF gives pure red and
// 0xFF0000 pure blue. The top byte is ignored.
QColor SeriesColorToQColor(uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

namespace {
QString MaskOf(int column) {
    switch (column) {
        case ColName:
            return NameMask();
        case ColXID:
        case ColYID:
            return IdMask();
        case ColXItems:
        case ColYItems:
            return ItemsMask();
        case ColK:
            return KMask();
        case ColB:
            return BMask();
        default:
            return {};
    }
}

// Validators match the whole text; \d stays ASCII as MaskAccepts reads it.
QRegularExpression ValidatorPattern(const QString& mask) {
    QString ascii = mask;
    ascii.replace(QStringLiteral(R"(\d)"), QStringLiteral("[0-9]"));
    return QRegularExpression(ascii);
}

// Each standard colour is an entry with no text: its value is the item data, the colour is painted
// as background, and the number and colour name serve as accessible text and tooltip.
void FillColors(QComboBox* box, std::optional<uint32_t> current) {
    for (uint32_t c : StandardSeriesColors()) {
        box->addItem(QString(), QVariant::fromValue(c));
        box->setItemData(box->count() - 1, SeriesColorToQColor(c), Qt::BackgroundRole);
        box->setItemData(box->count() - 1, QString::number(c), Qt::AccessibleTextRole);
        box->setItemData(box->count() - 1, SeriesColorToQColor(c).name(), Qt::ToolTipRole);
    }
    // A stored colour outside the list appears as an extra entry.
    if (current && box->findData(QVariant::fromValue(*current)) < 0) {
        box->addItem(QString(), QVariant::fromValue(*current));
        box->setItemData(box->count() - 1, SeriesColorToQColor(*current), Qt::BackgroundRole);
    }
}
}  // namespace

QWidget* SeriesCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    // Emitted on every editor creation, before the editor is built.
    emit EditingStarted();
    const int column = index.column();
    QWidget* editor = nullptr;
    // Data-type and frame-format columns get a fixed drop-down, the colour column a swatch list,
    // and every other column a masked line edit.
    if (column == ColXDataType || column == ColYDataType || column == ColXFormat || column == ColYFormat) {
        auto* box = new QComboBox(parent);
        box->addItems(column == ColXDataType || column == ColYDataType ? DataTypes() : FrameFormats());
        editor = box;
    } else if (column == ColColor) {
        auto* box = new QComboBox(parent);
        const QVariant v = index.data(kColorRole);
        // An invalid colour role means the cell has no colour yet, so no extra entry is added.
        FillColors(box, v.isValid() ? std::optional<uint32_t>(v.toUInt()) : std::nullopt);
        editor = box;
    } else {
        auto* edit = new QLineEdit(parent);
        edit->setValidator(new QRegularExpressionValidator(ValidatorPattern(MaskOf(column)), edit));
        editor = edit;
    }
    editor->setAccessibleName(Captions()[size_t(column)]);
    open_ = editor;
    return editor;
}

void SeriesCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (index.column() == ColColor) {
            const QVariant v = index.data(kColorRole);
            // A missing colour, or one not in the list, leaves nothing selected (-1).
            box->setCurrentIndex(v.isValid() ? box->findData(v) : -1);
        } else {
            // findText gives -1 for an unknown text, so nothing is selected.
            box->setCurrentIndex(box->findText(index.data().toString()));
        }
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void SeriesCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // With nothing selected the cell keeps its value.
        if (box->currentIndex() < 0) return;
        if (index.column() == ColColor) {
            const uint32_t c = box->currentData().toUInt();
            // The colour is stored twice: as the painted background and as the raw value under
            // kColorRole, which setEditorData and createEditor read back.
            model->setData(index, SeriesColorToQColor(c), Qt::BackgroundRole);
            model->setData(index, QVariant::fromValue(c), kColorRole);
        } else {
            model->setData(index, box->currentText());
        }
        return;
    }
    // A text the mask refuses (typing can leave a partial one) keeps the cell's value.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (!MaskAccepts(MaskOf(index.column()), edit->text())) return;
        model->setData(index, edit->text());
    }
}

void SeriesCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // The editor is forgotten before it goes, so CommitOpenEditor never uses a dead widget.
    if (open_ == editor) open_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool SeriesCellDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Enter || key == Qt::Key_Return) {
            // Cleared first so destroyEditor and CommitOpenEditor find nothing left to commit;
            // returning true stops the key in the editor.
            open_ = nullptr;
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit EnterPressed();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// Commits and closes the editor still open, if any, so a dialog can read the grid with the last
// typed cell included.
void SeriesCellDelegate::CommitOpenEditor() {
    if (!open_) return;
    QWidget* editor = open_;
    open_ = nullptr;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// One cell at a time is selected, sorting is off, and typing into a cell starts editing it.
EditorGridView::EditorGridView(const QStringList& captions, QWidget* parent) : QTableWidget(parent) {
    setColumnCount(int(captions.size()));
    setHorizontalHeaderLabels(captions);
    setSortingEnabled(false);
    setTabKeyNavigation(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

void EditorGridView::InsertRow() {
    // With no current row (-1) the new row goes at the top.
    const int row = std::max(0, currentRow());
    insertRow(row);
    // NewRow runs before the cursor moves, so the owner can fill hidden cells first.
    if (NewRow) NewRow(row);
    setCurrentCell(row, FirstColumn);
    setFocus();
}

void EditorGridView::AppendRow() {
    const int row = rowCount();
    insertRow(row);
    if (NewRow) NewRow(row);
    setCurrentCell(row, FirstColumn);
    setFocus();
}

// Adds Insert, Append and Delete tool buttons, named namePrefix followed by that word, to the
// given layout, each wired to the matching row command.
void EditorGridView::AddNavigator(QBoxLayout* layout, const QString& namePrefix) {
    auto add = [&](const char* name, const QString& text, const QString& hint,
                   void (EditorGridView::*command)()) {
        auto* b = new QToolButton;
        b->setObjectName(namePrefix + QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        layout->addWidget(b);
        connect(b, &QToolButton::clicked, this, command);
    };
    add("Insert", QStringLiteral("插入"), QStringLiteral("插入一行 (Insert)"), &EditorGridView::InsertRow);
    add("Append", QStringLiteral("+"), QStringLiteral("添加一行"), &EditorGridView::AppendRow);
    add("Delete", QStringLiteral("-"), QStringLiteral("删除当前行 (Ctrl+Delete)"),
        &EditorGridView::DeleteRow);
}

void EditorGridView::DeleteRow() {
    const int row = currentRow();
    if (row < 0 || row >= rowCount()) return;
    // BeforeDelete may veto the removal; without one the row goes at once.
    if (!BeforeDelete || BeforeDelete(row)) removeRow(row);
}

// Steps right from (row, column), wrapping to column 0 of the next row, and skips hidden columns.
// Example: with 9 columns of which 7 and 8 are hidden, (0, 6) becomes (1, 0). Past the last
// visible cell of the last row it returns false and leaves both arguments as they were.
bool EditorGridView::NextCell(int& row, int& column) const {
    int r = row, c = column;
    for (;;) {
        if (++c >= columnCount()) {
            c = 0;
            if (++r >= rowCount()) return false;
        }
        if (!isColumnHidden(c)) {
            row = r;
            column = c;
            return true;
        }
    }
}

void EditorGridView::MoveToNextCell() {
    int r = currentRow(), c = currentColumn();
    // Nothing happens with no current cell or at the last visible cell.
    if (r >= 0 && NextCell(r, c)) setCurrentCell(r, c);
}

void EditorGridView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Reached only when no editor holds the key; Enter in an open editor is handled by the
    // delegate's event filter.
    if (key == Qt::Key_Enter || key == Qt::Key_Return) {
        MoveToNextCell();
        event->accept();
        return;
    }
    // Insert without modifiers and Ctrl+Delete match the hints on the navigator buttons.
    if (key == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        InsertRow();
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        DeleteRow();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void EditorGridView::paintEvent(QPaintEvent* event) {
    QTableWidget::paintEvent(event);
    // An empty grid shows a centred hint in the placeholder colour instead.
    if (rowCount() > 0) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("请点击左下角\"+\"号添加数据"));
}
