#pragma once
// A transmit grid with its record navigator: the table (columns, widths, delegates, empty text)
// and the strip at its bottom-left with Insert, Append ("+"), Delete and Post. Rows are added
// and deleted through the page's storage; deleting asks no confirmation.

#include <QWidget>

class QToolButton;
class TxGridModel;
class TxGridView;
class TxPageStore;

class TxGridPanel : public QWidget {
    Q_OBJECT
public:
    // gridName: the grid's component name (the table view's object name); the navigator's
    // buttons are named gridName + "NavigatorInsert", "NavigatorAppend", "NavigatorDelete",
    // "NavigatorPost".
    TxGridPanel(const QString& gridName, TxGridModel& model, TxPageStore& store, QWidget* parent = nullptr);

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
    TxPageStore& store_;
    TxGridView* view_;
    QWidget* navigator_;
};
