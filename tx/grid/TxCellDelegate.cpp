/*
 * Edits and paints the cells of a transmit grid whose model is a TxGridModel, taking each cell's
 * behaviour from that model's column spec. createEditor picks the editor widget by column kind.
 * setEditorData and setModelData move the edit-role text in and out by the editor's widget type
 * rather than by the kind. paint and editorEvent draw and toggle check columns with no editor at
 * all. A cell whose model is not a TxGridModel, or whose column is out of range, falls back to the
 * base delegate everywhere.
 */
#include "TxCellDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "TxGridModel.h"
#include "TxMasks.h"

namespace {
// Returns a pointer into the model's columns only when the model is a TxGridModel and the column
// lies in [0, columnCount()); otherwise nullptr, which every caller reads as "not one of ours".
const TxColumnSpec* SpecOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const TxGridModel*>(index.model());
    if (!model || index.column() < 0 || index.column() >= model->columnCount()) return nullptr;
    return &model->Columns()[size_t(index.column())];
}

// False for any index SpecOf rejects, so foreign models keep the base painting and event handling.
bool IsCheck(const QModelIndex& index) {
    const TxColumnSpec* col = SpecOf(index);
    return col && col->kind == TxColumnKind::Check;
}
}  // namespace

QWidget* TxCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const TxColumnSpec* col = SpecOf(index);
    if (!col) return QStyledItemDelegate::createEditor(parent, option, index);
    switch (col->kind) {
        case TxColumnKind::Mask: {
            auto* edit = new QLineEdit(parent);
            edit->setFrame(false);
            // The validator is parented to the edit, so it is deleted with the edit when the
            // editor closes.
            edit->setValidator(new QRegularExpressionValidator(AnchoredMask(col->mask), edit));
            return edit;
        }
        case TxColumnKind::Choice: {
            auto* box = new QComboBox(parent);
            // The items are the column's choices verbatim, so setEditorData can select the stored
            // text only when it is exactly one of them.
            box->addItems(col->choices);
            // A choice made from the list is committed at once, as a posted edit.
            connect(box, &QComboBox::activated, this,
                    [this, box] { emit const_cast<TxCellDelegate*>(this)->commitData(box); });
            return box;
        }
        case TxColumnKind::Text: {
            auto* edit = new QLineEdit(parent);
            edit->setFrame(false);
            return edit;
        }
        // Check cells are toggled in editorEvent instead; RowId and DelayLeft cells get no editor,
        // so they cannot be edited in place.
        case TxColumnKind::Check:
        case TxColumnKind::RowId:
        case TxColumnKind::DelayLeft:
            return nullptr;
    }
    // Reached only for a kind value outside the listed enumerators.
    return nullptr;
}

// Dispatches on the editor's widget type, not the column kind. A value that is not among the
// combo's items makes findText return -1, which leaves the combo with no current item.
void TxCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        box->setCurrentIndex(box->findText(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void TxCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // A combo with no current item (index -1, for example a stored value that was not in the
        // list) writes nothing, so an unmatched value is kept rather than overwritten.
        if (box->currentIndex() >= 0) model->setData(index, box->currentText(), Qt::EditRole);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, edit->text(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

void TxCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    if (!IsCheck(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Background and selection as any cell, then the box centred; an empty cell is unticked,
    // never grayed.
    QStyleOptionViewItem cell = option;
    // initStyleOption fills in the selection and focus state; with the indicator and text removed,
    // CE_ItemViewItem draws only the cell's background, so the box drawn next is the only one.
    initStyleOption(&cell, index);
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled;
    // Only Qt::Checked ticks the box: Unchecked, PartiallyChecked and an empty cell all draw
    // State_Off, because an invalid QVariant's toInt() is 0.
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    // box.rect is still empty here, so only the indicator's size is used. The box is then centred
    // on the cell: a 13×13 indicator in a cell centred at (60, 20) is placed at (54, 14).
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    box.rect =
        QRect(option.rect.center() - QPoint(indicator.width() / 2, indicator.height() / 2), indicator.size());
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool TxCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (!IsCheck(index)) return QStyledItemDelegate::editorEvent(event, model, option, index);
    bool toggle = false;
    switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // A release outside the cell, such as after the press was dragged off it, does
            // nothing.
            toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
            if (!toggle) return false;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Left presses and double-clicks are reported as handled, so the view takes no further
            // action on them. Only the release toggles, which keeps a single click from toggling
            // twice.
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
    // The new state is the opposite of Checked, so an empty or partially checked cell becomes
    // Checked.
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The click posts the row at once (the model stores the page).
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
