/*
 * Cell editors for the grids. The owner's cellOf callback is asked afresh in every method for the
 * kind of a cell. createEditor builds a line edit or a combo box. setEditorData loads it from the
 * model. setModelData writes it back, refusing texts the mask rejects and combo boxes with nothing
 * selected. Check cells never open an editor: paint draws a centred box, and editorEvent toggles
 * the CheckStateRole value on a left click or Space. The EditingStarted signal is emitted only
 * when an editor is actually created.
 */
#include "GridCellDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "EditMasks.h"

QColor StoredColor(uint32_t value) {
    // The low byte is red and the third byte is blue. For example, 0x0000FF gives pure red and
    // 0xFF0000 gives pure blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QString ColorName(uint32_t value) {
    // The 16 standard colours in their stored form (r | g << 8 | b << 16).
    static const std::pair<uint32_t, const char*> named[] = {
        {0x000000, "黑色"},   {0x000080, "栗色"},   {0x008000, "绿色"},   {0x008080, "橄榄色"},
        {0x800000, "藏青色"}, {0x800080, "紫色"},   {0x808000, "蓝绿色"}, {0x808080, "灰色"},
        {0xC0C0C0, "银色"},   {0x0000FF, "红色"},   {0x00FF00, "亮绿色"}, {0x00FFFF, "黄色"},
        {0xFF0000, "蓝色"},   {0xFF00FF, "品红色"}, {0xFFFF00, "青色"},   {0xFFFFFF, "白色"}};
    for (const auto& [stored, name] : named)
        if (stored == value) return QString::fromUtf8(name);
    // Any value not in the table is named by its hexadecimal form, for example "#102030".
    return StoredColor(value).name();
}

namespace {
void AddColor(QComboBox* box, uint32_t value) {
    // The entry has no text. The colour shows as the item's background, and the name serves screen
    // readers and tool tips.
    box->addItem(QString(), QVariant::fromValue(value));
    box->setItemData(box->count() - 1, StoredColor(value), Qt::BackgroundRole);
    box->setItemData(box->count() - 1, ColorName(value), Qt::AccessibleTextRole);
    box->setItemData(box->count() - 1, ColorName(value), Qt::ToolTipRole);
}
}  // namespace

GridCellDelegate::GridCellDelegate(CellOf cellOf, Options options, QObject* parent)
    : QStyledItemDelegate(parent), cellOf_(std::move(cellOf)), options_(std::move(options)) {}

QWidget* GridCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    const GridCell cell = cellOf_(index);
    QWidget* editor = nullptr;
    switch (cell.kind) {
        case GridCell::Kind::Mask:
        case GridCell::Kind::Text: {
            auto* edit = new QLineEdit(parent);
            edit->setFrame(!options_.framelessEdits);
            if (cell.kind == GridCell::Kind::Mask)
                edit->setValidator(new QRegularExpressionValidator(AnchoredMask(cell.mask), edit));
            editor = edit;
            break;
        }
        case GridCell::Kind::Choice: {
            auto* box = new QComboBox(parent);
            box->addItems(cell.choices);
            if (options_.commitChoiceOnActivate)
                connect(box, &QComboBox::activated, this,
                        [this, box] { emit const_cast<GridCellDelegate*>(this)->commitData(box); });
            editor = box;
            break;
        }
        case GridCell::Kind::Color: {
            auto* box = new QComboBox(parent);
            for (uint32_t c : options_.colors)
                AddColor(box, c);
            // A stored colour outside the list appears as an extra entry.
            const QVariant stored = index.data(kColorRole);
            // Without this extra entry, setEditorData's findData would return -1 and the box would
            // open with nothing selected.
            if (stored.isValid() && box->findData(stored) < 0) AddColor(box, stored.toUInt());
            editor = box;
            break;
        }
        case GridCell::Kind::Check:
        case GridCell::Kind::None:
            // Returning here skips EditingStarted, because no editor opened.
            return nullptr;
    }
    emit EditingStarted();
    // The column's header caption names the editor for assistive technology.
    editor->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
    return editor;
}

void GridCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const GridCell cell = cellOf_(index);
        if (cell.kind == GridCell::Kind::Color) {
            const QVariant v = index.data(kColorRole);
            // A cell with no stored colour opens with no selection, and setModelData then leaves
            // the cell unchanged.
            box->setCurrentIndex(v.isValid() ? box->findData(v) : -1);
            return;
        }
        const int found = box->findText(index.data(Qt::EditRole).toString());
        // findText gives -1 when the text is not in the list. With preselectFirst, max(0, -1)
        // selects the first entry instead.
        box->setCurrentIndex(cell.preselectFirst ? std::max(0, found) : found);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(index.data(Qt::EditRole).toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void GridCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // With no entry chosen, the model is left untouched.
        if (box->currentIndex() < 0) return;
        if (cellOf_(index).kind == GridCell::Kind::Color) {
            const uint32_t c = box->currentData().toUInt();
            model->setData(index, StoredColor(c), Qt::BackgroundRole);
            model->setData(index, QVariant::fromValue(c), kColorRole);
            // The colour is written in three roles so that painting, the stored value and screen
            // readers stay in agreement.
            model->setData(index, ColorName(c), Qt::AccessibleTextRole);
        } else {
            model->setData(index, box->currentText(), Qt::EditRole);
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // Typing can leave a partial text the mask refuses: the cell keeps its value.
        const GridCell cell = cellOf_(index);
        // The validator lets intermediate texts through. For example, "-" for kIntegerField is
        // allowed while typing, but MaskAccepts refuses it, so nothing is written.
        if (cell.kind == GridCell::Kind::Mask && !MaskAccepts(cell.mask, edit->text())) return;
        model->setData(index, edit->text(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

bool GridCellDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (options_.enterAlwaysCloses && editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Enter || key == Qt::Key_Return) {
            emit commitData(editor);
            // The grid reports Enter after an editor closed with this hint.
            emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            // Returning true consumes the key, so the base filter's own Enter handling does not
            // run as well.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (cellOf_(index).kind != GridCell::Kind::Check) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Background and selection as any cell, then the box centred; an empty cell is unticked,
    // never grayed.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    // The stock check indicator and any text are removed, so only the background and selection are
    // drawn by the style.
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled;
    // Only Qt::Checked draws as ticked. PartiallyChecked, or no value at all, draws unticked.
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    box.rect =
        QRect(option.rect.center() - QPoint(indicator.width() / 2, indicator.height() / 2), indicator.size());
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool GridCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (cellOf_(index).kind != GridCell::Kind::Check)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    bool toggle = false;
    switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // The release must fall inside the cell, so a press dragged out of the cell and
            // released elsewhere does not toggle.
            toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
            if (!toggle) return false;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The left press and double click are reported as handled, so only the release toggles
            // the box and the double click does not toggle it a second time.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            if (!toggle) return false;
            break;
        }
        default:
            return false;
    }
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The click posts the row at once (the model stores the page).
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
