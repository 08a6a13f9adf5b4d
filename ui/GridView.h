#pragma once
// The table of every editor grid: no sorting, moving or filtering; the empty text painted while
// it has no rows; Tab moving through the shown cells and on to the next row; Enter reported
// (also after a cell editor closed on Enter) so that the owner can send or move on. The rows are
// added and deleted here, for the navigator's buttons and the keys alike: Insert adds a row
// before the current one, Ctrl+Delete deletes the current row (only when the before-delete step
// allows it; deleting asks no confirmation), and, where the grid appends on Down, Down on the last
// row adds one after it. Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next or previous
// control; Ctrl+PageDown and Ctrl+PageUp are left to a page control, which switches pages.
//
// Threads: user-interface thread only.

#include <QTableView>
#include <functional>

class GridRowIndicator;

class GridView : public QTableView {
    Q_OBJECT
public:
    struct Options {
        // A row indicator marking the current row instead of numbered row headers.
        bool rowIndicator = true;
        // Down on the last row appends a row.
        bool appendOnDown = true;
        // Where the empty text is drawn: at the top or in the middle of the table.
        Qt::Alignment emptyTextAlignment = Qt::AlignHCenter | Qt::AlignTop;
    };
    explicit GridView(QWidget* parent = nullptr) : GridView(Options(), parent) {}
    explicit GridView(const Options& options, QWidget* parent = nullptr);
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
    // The next shown cell after (row, column), wrapping to the next row; false at the end.
    bool NextCell(int& row, int& column) const;
    // The next shown cell becomes current.
    void MoveToNextCell();
    GridRowIndicator* RowIndicator() const { return indicator_; }
    bool AppendsOnDown() const { return options_.appendOnDown; }
    void reset() override;

    // The row commands. A new row (before the current one, or after the last) is inserted into
    // the model, handed to NewRow, and its first shown cell becomes current. The current row
    // leaves only when BeforeDelete allows it (a refused delete was reported there).
    std::function<void(int row)> NewRow;
    std::function<bool(int row)> BeforeDelete;
    void InsertRow();
    void AppendRow();
    void DeleteRow();
    // False: the row keys do nothing (a grid whose rows are not the user's to add or delete).
    void SetRowsEditable(bool editable) { rowsEditable_ = editable; }
    bool RowsEditable() const { return rowsEditable_; }

signals:
    void EnterPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void AddRowAt(int row);

    Options options_;
    GridRowIndicator* indicator_ = nullptr;
    QString emptyText_;
    bool rowsEditable_ = true;
    QPersistentModelIndex editing_;  // the cell whose editor is open
};
