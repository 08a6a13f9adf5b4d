/*
 * Extends the table view with its own key handling, row commands and empty-text painting.
 * keyPressEvent sees keys first: Enter outside an editor, Ctrl+Tab, Ctrl+PageUp/PageDown and the
 * row keys are taken there, and the rest go to the base class, whose Tab moves come back through
 * moveCursor. Every row command first commits an open editor through CommitOpenEditor, which
 * relies on editing_ having been recorded in edit(). The indicator's mark follows both
 * currentChanged and reset.
 */
#include "GridView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "GridRowIndicator.h"

GridView::GridView(const Options& options, QWidget* parent) : QTableView(parent), options_(options) {
    setSortingEnabled(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    if (options_.rowIndicator) {
        indicator_ = new GridRowIndicator(this);
        // The indicator replaces the numbered vertical header, so the view owns it and it takes
        // the header's place at the left of the cells.
        setVerticalHeader(indicator_);
        indicator_->setVisible(true);
    }
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void GridView::SetEmptyText(const QString& text) {
    emptyText_ = text;
    viewport()->update();
}

bool GridView::ShowsEmptyText() const {
    // True with no model at all too, as long as an empty text was set.
    return !emptyText_.isEmpty() && (!model() || model()->rowCount() == 0);
}

void GridView::paintEvent(QPaintEvent* event) {
    // The base paints first, so the empty text is drawn over the empty viewport.
    QTableView::paintEvent(event);
    if (!ShowsEmptyText()) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4), options_.emptyTextAlignment, emptyText_);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Dropping the keypad modifier lets keypad Enter, Insert and Delete compare equal to their
    // main-keyboard forms.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool editing = state() == EditingState;
    // While editing, Enter goes to the editor instead; its close with SubmitModelCache emits
    // EnterPressed through closeEditor.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !editing) {
        event->accept();
        emit EnterPressed();
        return;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
        // Out of the grid, past its cells: the cells themselves take Tab.
        event->accept();
        // Calls QWidget's version directly, so the view's own Tab handling between cells is
        // bypassed and focus leaves the grid.
        QWidget::focusNextPrevChild(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return;
    }
    if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) && mods == Qt::ControlModifier) {
        // Ignored keys travel to the parent widgets.
        event->ignore();  // the page control's
        return;
    }
    if (!editing) {
        // The row keys are accepted even when rows are not editable, so the base class never acts
        // on them.
        if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
            event->accept();
            if (rowsEditable_) InsertRow();
            return;
        }
        if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
            event->accept();
            if (rowsEditable_) DeleteRow();
            return;
        }
        const QModelIndex current = currentIndex();
        // With 5 rows and the current cell in row 4, Down appends row 5 instead of moving.
        if (options_.appendOnDown && key == Qt::Key_Down && mods == Qt::NoModifier && model() &&
            current.isValid() && current.row() == model()->rowCount() - 1) {
            event->accept();
            if (rowsEditable_) AppendRow();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void GridView::reset() {
    QTableView::reset();
    const QModelIndex current = currentIndex();
    // After a model reset the old current index may be invalid; -1 then clears the mark.
    if (indicator_) indicator_->SetMarkedRow(current.isValid() ? current.row() : -1);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (indicator_) indicator_->SetMarkedRow(current.isValid() ? current.row() : -1);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // Enter inside a cell editor: the delegate has committed it and closes it with this hint.
    if (hint == QAbstractItemDelegate::SubmitModelCache) emit EnterPressed();
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTableView::edit(index, trigger, event);
    // editing_ is recorded only when an editor widget exists for the index, so CommitOpenEditor
    // has one to commit.
    if (opened && indexWidget(index)) editing_ = index;
    return opened;
}

void GridView::CommitOpenEditor() {
    if (state() != EditingState || !editing_.isValid()) return;
    QWidget* editor = indexWidget(editing_);
    if (!editor) return;
    commitData(editor);
    // Calls the base directly with NoHint, so this class's closeEditor does not run and no
    // EnterPressed is emitted.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

int GridView::FirstVisibleColumn() const {
    if (!model()) return -1;
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (!isColumnHidden(c)) return c;
    }
    return -1;
}

void GridView::FocusCell(int row, int column) {
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    setCurrentIndex(model()->index(row, column));
    scrollTo(currentIndex());
    setFocus(Qt::OtherFocusReason);
}

bool GridView::NextCell(int& row, int& column) const {
    if (!model()) return false;
    int r = row, c = column;
    for (;;) {
        // With 3 columns, column 0 hidden and 3 rows, (1,2) advances to (2,0), which is hidden,
        // then to (2,1). At the end, row and column are left unchanged.
        if (++c >= model()->columnCount()) {
            c = 0;
            if (++r >= model()->rowCount()) return false;
        }
        if (!isColumnHidden(c)) {
            row = r;
            column = c;
            return true;
        }
    }
}

void GridView::MoveToNextCell() {
    const QModelIndex current = currentIndex();
    int r = current.row(), c = current.column();
    // On the last shown cell NextCell fails and the current cell stays.
    if (current.isValid() && NextCell(r, c)) setCurrentIndex(model()->index(r, c));
}

void GridView::AddRowAt(int row) {
    CommitOpenEditor();
    // A model that stores its rows posts the new row with its defaults at once.
    if (!model() || !model()->insertRows(row, 1)) return;
    if (NewRow) NewRow(row);
    FocusCell(row, FirstVisibleColumn());
}

void GridView::InsertRow() {
    const QModelIndex current = currentIndex();
    // With no current row, the new row goes first.
    AddRowAt(current.isValid() ? current.row() : 0);
}

void GridView::AppendRow() {
    if (model()) AddRowAt(model()->rowCount());
}

void GridView::DeleteRow() {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    CommitOpenEditor();
    const int row = current.row();
    const int column = current.column();
    // With BeforeDelete unset, the delete always proceeds.
    if (BeforeDelete && !BeforeDelete(row)) return;
    if (!model()->removeRows(row, 1)) return;
    // With 3 rows, deleting row 2 leaves 2, so row min(2, 1) = 1 in the same column becomes
    // current.
    if (model()->rowCount() > 0)
        setCurrentIndex(model()->index(std::min(row, model()->rowCount() - 1), column));
}

QModelIndex GridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    // Only Tab and Backtab moves are redirected; arrows, Home, PageDown and the rest keep the base
    // behaviour.
    if (!model() || !current.isValid() || (cursorAction != MoveNext && cursorAction != MovePrevious)) {
        return QTableView::moveCursor(cursorAction, modifiers);
    }
    // Tab walks the visible cells row by row and wraps from the last cell of a row to the first
    // of the next (Backtab the other way), staying on the grid's last or first cell.
    const int columns = model()->columnCount();
    const int rows = model()->rowCount();
    int row = current.row();
    int column = current.column();
    const int step = cursorAction == MoveNext ? 1 : -1;
    for (;;) {
        column += step;
        if (column >= columns) {
            column = 0;
            ++row;
        } else if (column < 0) {
            column = columns - 1;
            --row;
        }
        // With 4 columns, MoveNext from (0,3) goes to (1,0); in a one-row grid row 1 is out of
        // range, so the current cell is returned and Tab stays put.
        if (row < 0 || row >= rows) return current;
        if (!isColumnHidden(column)) return model()->index(row, column);
    }
}
