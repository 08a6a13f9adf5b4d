#pragma once
// TEditRxChartForm: adds a chart page, changes a page's cells and its charts, or deletes a page.
// Save checks every field, then writes the page and its charts in one transaction; only after
// the commit do the tab, its charts, the menu and the feeding follow, so a failed save leaves
// the database and the window as they were. Deleting a chart row is final at once.
//
// Threads: user-interface thread only.

#include <QDialog>
#include <memory>

#include "ChartPageChecks.h"

class ConfigDatabase;
class ConfigQuery;
class Prompter;
class QGroupBox;
class QLineEdit;
class QPushButton;
class RxChartPage;
class RxChartPages;
class GridView;
class QStandardItemModel;
struct TRxChartInfo;

class TEditRxChartForm : public QDialog {
    Q_OBJECT
public:
    TEditRxChartForm(ConfigDatabase& db, Prompter& prompter, RxChartPages& pages, QWidget* parent = nullptr);
    ~TEditRxChartForm() override;

    // Loads the receive tab at tabIndex: a page to edit, or the new-page tab to add one.
    void SetPage(int tabIndex);

    void cxButtonSaveClick();
    void cxButtonDeleteClick();
    void cxButtonCancelClick();

    void cxGridRxConfigTableView1Editing();
    void cxGridRxConfigTableView1DataControllerNewRecord(int row);
    void cxGridRxConfigTableView1DataControllerRecordChanged(int row);
    bool cxGridRxConfigTableView1DataControllerBeforeDelete(int row);

    bool NewPageMode() const { return newPageMode_; }
    int EditedTabIndex() const { return tabIndex_; }
    int RowAction(int row) const;
    GridView* Grid() const { return grid_; }
    QStandardItemModel* Cells() const { return cells_; }

private:
    RxChartPage* EditedTab() const;
    TRxChartInfo* RecordOf(int row) const;
    QString CellText(int row, int column) const;
    void SetRowAction(int row, int action);
    bool Save();

    ConfigDatabase& db_;
    Prompter& prompter_;
    RxChartPages& pages_;
    std::unique_ptr<ConfigQuery> query_;
    int tabIndex_ = -1;
    bool newPageMode_ = false;
    bool cellEdited_ = false;
    bool loading_ = false;
    QGroupBox* top_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QStandardItemModel* cells_ = nullptr;
    GridView* grid_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
