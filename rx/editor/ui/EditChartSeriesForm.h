#pragma once
// TEditChartSeriesForm, "修改曲线属性": lists, adds, changes and deletes the series of one chart
// and renames its two axes. "确定" checks every row, then stores the series count and the new
// and changed rows in one transaction; only after the commit are the chart's series and their
// records changed in place and the feeding index rebuilt, so a failed save leaves the database
// and the chart as they were. Deleting a row is final at once.
//
// The dialog is opened with QDialog::open() by the receive area, which holds its drain while it
// is open (frames are kept, then shown and fed when it closes).
//
// Threads: user-interface thread only.

#include <QDialog>
#include <array>
#include <memory>

#include "SeriesChecks.h"

class ConfigDatabase;
class ConfigQuery;
class Prompter;
class QLineEdit;
class QPushButton;
class QToolButton;
class RxChart;
class RxChartPages;
class GridView;
class QStandardItem;
class QStandardItemModel;
struct TSeriesInfo;

class TEditChartSeriesForm : public QDialog {
    Q_OBJECT
public:
    TEditChartSeriesForm(ConfigDatabase& db, Prompter& prompter, RxChartPages& pages,
                         QWidget* parent = nullptr);
    ~TEditChartSeriesForm() override;

    // Fills the dialog from a chart (nothing for an absent one).
    void LoadChart(RxChart* chart);

    // "确定" and "取消".
    void cxButtonOKClick();
    void cxButtonCancleClick();

    // Row events of the grid.
    void cxGrid1TableView1Editing();
    void cxGrid1TableView1DataControllerNewRecord(int row);
    void cxGrid1TableView1DataControllerRecordChanged(int row);
    // Before a row is deleted: false keeps the row (the database refused the delete).
    bool cxGrid1TableView1DataControllerBeforeDelete(int row);

    bool CheckFailed() const { return checkFailed_; }
    int RowAction(int row) const;
    GridView* Grid() const { return grid_; }
    QStandardItemModel* Cells() const { return cells_; }

private:
    TSeriesInfo* RecordOf(int row) const;
    // The colour cell of a stored colour (empty for none).
    static QStandardItem* ColorCell(uint32_t color);
    // The colour a new row starts with.
    uint32_t UnusedColor(int newRow) const;
    QString CellText(int row, int column) const;
    void SetRowAction(int row, int action);
    bool Save();

    ConfigDatabase& db_;
    Prompter& prompter_;
    RxChartPages& pages_;
    std::unique_ptr<ConfigQuery> query_;  // ADOQuery
    RxChart* editedChart_ = nullptr;
    bool cellEdited_ = false;
    bool checkFailed_ = false;
    bool loading_ = false;
    QLineEdit* bottomAxis_ = nullptr;
    QLineEdit* leftAxis_ = nullptr;
    QStandardItemModel* cells_ = nullptr;
    GridView* grid_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
