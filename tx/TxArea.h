#pragma once
// The transmit area inside the main window's "发送区域" box: the page control cxPageControl1
// whose first tab cxTabSheet1 "基本数据发送" holds the basic grid cxGrid1 with its navigator
// and the send box cxGroupBoxDefault (cxButtonSendDefault, cxCheckBoxAutoSendDefault,
// cxMaskEditSendIntervalDefault, cxLabelSendIntervalDefault, cxLabelSendIntervalUnit) with
// its timer AutoSendTimerDefault. It owns SendControls and the send engine.
//
// Threads: user-interface thread only.

#include <QWidget>
#include <cstdint>
#include <memory>

class CanSender;
class ConfigDatabase;
class Prompter;
class SendEngine;
class TxGridModel;

class TxArea : public QWidget {
    Q_OBJECT
public:
    // db may be null (the database could not be opened): the area then shows its designed
    // controls only. pendingRemoteCount is the main window's PendingRemoteCount.
    TxArea(ConfigDatabase* db, CanSender& sender, int32_t& pendingRemoteCount, Prompter& prompter,
           QWidget* parent = nullptr);
    ~TxArea() override;

    // Start-up: RegisterBasicSendControl, then LoadBasicTxRecords (and later the data-group
    // pages).
    void BuildTxPages();
    // Opening the port enables the send button and the timed-send check box of every page;
    // closing disables them. Running timers are not touched.
    void SetPortOpen(bool open);
    // Stops the timer of every page's timed send (the window is closing).
    void StopAllTimers();
    // Commits any open cell editor (its edit is stored). Called before the database closes.
    void CommitOpenEditors();

    // The engine that owns SendControls (the data-group pages register theirs here).
    SendEngine& Engine();

    // The handlers of the transmit page. The page's widgets reach the grid, its storage and the
    // send engine only through these.
    //
    // Fills the basic grid from the database; called once at start-up by BuildTxPages.
    bool LoadBasicTxRecords();
    // New-row handler of the basic grid: the defaults of the new row.
    void cxGrid1TableView1DataControllerNewRecord(int row);
    // After-post handler of every transmit grid: stores the page that owns the grid that posted,
    // whichever tab is active.
    void cxGrid1TableViewDataControllerAfterPost(TxGridModel* grid);
    // Before-delete handler: removes the row from the database; false when that failed (reported)
    // and the row stays in the grid.
    bool cxGrid1TableView1DataControllerBeforeDelete(int row);
    // Key handler of every transmit grid: Enter (code 13) commits the open cell editor and sends
    // the active page as its "发送" button would, when that button is enabled.
    void cxGrid1TableView1KeyPress(QChar key);
    // The basic page's send box and timer.
    void cxButtonSendDefaultClick();
    void cxCheckBoxAutoSendDefaultClick();
    void AutoSendTimerDefaultTimer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
