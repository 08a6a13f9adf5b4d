#pragma once
// The editors' grids: tables whose cells are edited through masked edits, fixed drop-down lists
// and (series) a colour drop-down. Enter moves to the next cell (also out of an open editor), Tab
// moves from cell to cell wrapping to the next row, Insert adds a row before the current one and
// Ctrl+Delete deletes it, so an Enter never reaches the dialog's default button.
//
// Threads: user-interface thread only.

#include <QBoxLayout>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <optional>

// The role of a colour cell that holds the stored colour value (r | g << 8 | b << 16).
constexpr int kColorRole = Qt::UserRole + 1;
// The role of the hidden record column that holds the row's series record.
constexpr int kRecordRole = Qt::UserRole + 2;

class SeriesCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // Commits and closes the editor still open, if any (before the dialog reads the cells).
    void CommitOpenEditor();

signals:
    // A cell goes into editing.
    void EditingStarted() const;
    // Enter in an open editor: the value is committed; the grid moves on.
    void EnterPressed();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    mutable QPointer<QWidget> open_;
};

class EditorGridView : public QTableWidget {
    Q_OBJECT
public:
    EditorGridView(const QStringList& captions, QWidget* parent = nullptr);

    // The next shown cell after (row, column), wrapping to the next row; false at the end.
    bool NextCell(int& row, int& column) const;
    // Enter: the next shown cell becomes current.
    void MoveToNextCell();

    // The rows the navigator's buttons and the keys add and delete. A new row (before the
    // current one, or at the end) is handed to NewRow, then its first column becomes current; a
    // row is removed only when BeforeDelete allows it (a refused delete was reported there).
    std::function<void(int row)> NewRow;
    std::function<bool(int row)> BeforeDelete;
    int FirstColumn = 0;
    void InsertRow();
    void AppendRow();
    void DeleteRow();
    // The navigator: "插入", "+" and "-" buttons (named namePrefix + "Insert", "Append", "Delete")
    // added to layout, for a new row before the current one, after the last, or the current row
    // deleted.
    void AddNavigator(QBoxLayout* layout, const QString& namePrefix);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A colour's swatch for the drop-down and the cell.
QColor SeriesColorToQColor(uint32_t value);
