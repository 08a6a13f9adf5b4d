#pragma once
// The grid panel every transmit page shares: the table (columns, widths, delegates, empty text,
// row indicator) and the record navigator at its bottom-left with Insert, Append ("+"), Delete
// and Post. Rows are added and deleted through the grid's model, a row leaving only when the
// grid's before-delete handler allows it; deleting asks no confirmation. The keyboard does what
// the buttons do: Insert, Down on the last row, Ctrl+Delete (the buttons' tool tips name them).

#include <QWidget>
#include <functional>

class QToolButton;
class TxGridModel;
class TxGridView;

class TxGridPanel : public QWidget {
    Q_OBJECT
public:
    // beforeDelete is the grid's before-delete handler: it removes the row from the database and
    // says whether the row may leave the grid.
    using BeforeDeleteHandler = std::function<bool(int row)>;
    struct Options {
        // The grid's component name (the table view's object name); the navigator's buttons are
        // named gridName + "NavigatorInsert", "NavigatorAppend", "NavigatorDelete", "NavigatorPost".
        QString gridName;
        QString emptyText;
        // False for the new-page tab: no navigator buttons and no row keys.
        bool rowsEditable = true;
    };
    TxGridPanel(const Options& options, TxGridModel& model, BeforeDeleteHandler beforeDelete,
                QWidget* parent = nullptr);

    TxGridView* View() const { return view_; }
    TxGridModel& Model() const { return model_; }
    void SetEmptyText(const QString& text);
    void SetRowsEditable(bool editable);
    // Widths, hidden columns and automatic widths from the model's columns; runs again whenever
    // the model's columns are replaced.
    void ApplyColumns();

    // The navigator's actions.
    void InsertRow();
    void AppendRow();
    void DeleteRow();
    void PostRow();

private:
    void AddRowAt(int row);
    QToolButton* AddButton(const QString& name, const QString& text, const QString& tip);

    TxGridModel& model_;
    BeforeDeleteHandler beforeDelete_;
    TxGridView* view_;
    QWidget* navigator_;
    bool rowsEditable_ = true;
};
