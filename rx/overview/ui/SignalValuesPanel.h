#pragma once
// The panel "信号值" under the overview's table: the signals of the selected row's last frame as
// the DBC files in use decode them (name, value, unit, value text), with a line above saying
// which message it is, or why nothing or not everything is decoded. It decodes when the overview
// refreshes or the selection moves, never per received frame.
//
// Threads: user-interface thread only.

#include <QWidget>

class IdOverviewModel;
class QLabel;
class QTableWidget;

class SignalValuesPanel : public QWidget {
    Q_OBJECT
public:
    enum Column { kName, kValue, kUnit, kText, kColumns };

    SignalValuesPanel(const IdOverviewModel& model, QWidget* parent = nullptr);

    // The model's row to show (-1: none).
    void ShowRow(int row);
    int Row() const { return row_; }
    // Decodes the row's last frame again.
    void Refresh();

    QTableWidget* Table() const { return table_; }
    QLabel* Note() const { return note_; }

private:
    const IdOverviewModel& model_;
    QLabel* note_ = nullptr;
    QTableWidget* table_ = nullptr;
    int row_ = -1;
};
