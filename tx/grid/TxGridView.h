#pragma once
// A transmit grid's table: no sorting, moving or filtering; the row indicator marking the current
// row; the empty text painted while it has no rows; Tab moving through the cells and on to the
// next row; Enter reported (after committing an open editor) so that the page can send. The
// row keys are reported for the navigator: Insert, Ctrl+Delete, and Down on the last row.
// Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next or previous control; Ctrl+PageDown and
// Ctrl+PageUp are left to the page control, which switches pages.

#include <QTableView>

class TxRowIndicator;

class TxGridView : public QTableView {
    Q_OBJECT
public:
    explicit TxGridView(QWidget* parent = nullptr);
    using QTableView::edit;

    void SetEmptyText(const QString& text);
    const QString& EmptyText() const { return emptyText_; }
    // True while the empty text is drawn (the grid has no rows).
    bool ShowsEmptyText() const;
    // Commits the open cell editor, if any, and closes it.
    void CommitOpenEditor();
    // The first column that is not hidden.
    int FirstVisibleColumn() const;
    // Makes (row, column) current and gives the grid the keyboard focus.
    void FocusCell(int row, int column);
    TxRowIndicator* RowIndicator() const { return indicator_; }
    void reset() override;

signals:
    void EnterPressed();
    void InsertPressed();  // Insert: a row before the current one
    void DeletePressed();  // Ctrl+Delete: the current row goes
    void AppendPressed();  // Down on the last row: a row after it

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TxRowIndicator* indicator_;
    QString emptyText_;
    QPersistentModelIndex editing_;  // the cell whose editor is open
};
