#pragma once
// A transmit grid with its record navigator: the table (columns, widths, delegates, empty text)
// and the strip at its bottom-left with Insert, Append ("+"), Delete and Post. Rows are added
// and deleted through the grid's model, a row leaving only when the grid's before-delete handler
// allows it; deleting asks no confirmation.

#include <QWidget>
#include <functional>

class QToolButton;
class TxGridModel;
class TxGridView;

class TxGridPanel : public QWidget {
    Q_OBJECT
public:
    // gridName: the grid's component name (the table view's object name); the navigator's
    // buttons are named gridName + "NavigatorInsert", "NavigatorAppend", "NavigatorDelete",
    // "NavigatorPost". beforeDelete is the grid's before-delete handler: it removes the row from
    // the database and says whether the row may leave the grid.
    using BeforeDeleteHandler = std::function<bool(int row)>;
    TxGridPanel(const QString& gridName, TxGridModel& model, BeforeDeleteHandler beforeDelete,
                QWidget* parent = nullptr);

    TxGridView* View() const { return view_; }
    TxGridModel& Model() const { return model_; }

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
};
