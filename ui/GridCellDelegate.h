#pragma once
// The cell editors of an editor grid, chosen by what the owner says each cell is: a line edit
// whose whole text must match the cell's mask (a text the mask refuses keeps the cell's value),
// free text, a fixed drop-down list, a colour drop-down, or a check box that is toggled (and
// posts its row) on the click. A cell of kind None opens no editor.
//
// Threads: user-interface thread only.

#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <vector>

// The role of a colour cell that holds the stored colour value (r | g << 8 | b << 16).
constexpr int kColorRole = Qt::UserRole + 1;
// The role of a hidden cell that holds the row's record (its address, for the grid's owner).
constexpr int kRecordRole = Qt::UserRole + 2;
// A stored colour value as a colour.
QColor StoredColor(uint32_t value);
// What a colour is called where it is read out (a screen reader, a tool tip): the standard
// colours by name, any other as "#rrggbb".
QString ColorName(uint32_t value);

struct GridCell {
    enum class Kind { None, Text, Mask, Choice, Color, Check };
    Kind kind = Kind::None;
    QString mask;         // Mask
    QStringList choices;  // Choice
    // Choice: a cell whose text is not in the list opens on the first entry.
    bool preselectFirst = false;
};

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Options {
        // Line edits without a frame, as the transmit grids draw them.
        bool framelessEdits = false;
        // A choice made from a list is committed at once, as a posted edit.
        bool commitChoiceOnActivate = false;
        // Enter in an open editor commits whatever the mask lets through and closes it, so the
        // grid always moves on; otherwise Enter leaves a partial text open for correction.
        bool enterAlwaysCloses = false;
        // The colour drop-down's entries (stored colour values).
        std::vector<uint32_t> colors;
    };
    using CellOf = std::function<GridCell(const QModelIndex& index)>;
    GridCellDelegate(CellOf cellOf, Options options, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    // A cell goes into editing.
    void EditingStarted() const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    CellOf cellOf_;
    Options options_;
};
