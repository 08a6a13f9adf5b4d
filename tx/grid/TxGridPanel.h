#pragma once
// The grid panel every transmit page shares: the editor grid (ui/) over the page's TxGridModel,
// with the columns' widths and cell editors, the row indicator and the empty text, and the
// record navigator at its bottom-left with Insert, Append ("+"), Delete and Post. Rows are added
// and deleted through the grid's model, a row leaving only when the grid's before-delete handler
// allows it. The keyboard does what the buttons do: Insert, Down on the last row, Ctrl+Delete.
//
// Threads: user-interface thread only.

#include <QWidget>
#include <functional>

class GridNavigator;
class GridView;
class TxGridModel;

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

    GridView* View() const { return view_; }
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
    TxGridModel& model_;
    GridView* view_;
    GridNavigator* navigator_;
};
