#pragma once
// One transmit page as a component: a tab of the transmit area that owns its grid model, its
// storage, its grid panel, its send box, its timer and its SendControl, and knows how its rows
// become frames (the basic page: hexadecimal cells; a data-group page: typed fields packed with
// the format and type its box shows). The new-page tab is a page with an empty grid and no box.
//
// The page's own work is wired straight to it: its grid's new rows are filled, its posts rewrite
// the page in the database and its deletes remove the row there first. What needs the send engine
// or the active tab leaves the page as a signal (its box's button and check box, its timer, the
// Enter key in its grid), which the transmit area connects to its handlers when it adds the tab.
//
// Threads: user-interface thread only.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "CanMessage.h"
#include "TxColumns.h"
#include "TxStore.h"

class ConfigDatabase;
class Prompter;
class QTimer;
class SendEngine;
class TxGridModel;
class TxGridPanel;
class GridView;
class TxPageStore;
class WidgetSendBox;
struct SendControl;

class TxPage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Basic, DataGroup, NewPage };

    // The basic page: tab cxTabSheet1 with the grid cxGrid1 (view cxGrid1TableView1) of the
    // seventeen basic columns, the box cxGroupBoxDefault and the timer AutoSendTimerDefault.
    static TxPage* CreateBasic(ConfigDatabase* db, Prompter& prompter);
    // A tab for a data-group page (tabName "Tx" + page name) or the new-page tab ("TxNew"); its
    // grid comes with CreateTxGrid, its box with CreateSendControl.
    TxPage(Kind kind, const QString& tabName, ConfigDatabase* db, Prompter& prompter);
    ~TxPage() override;

    bool IsNewPageTab() const { return kind_ == Kind::NewPage; }
    // The page's database ID (-1 for the basic page and the new-page tab).
    int32_t PageId() const { return pageId_; }

    TxGridModel* Model() const { return model_; }
    TxGridPanel* Panel() const { return panel_; }
    GridView* View() const;
    QTimer* Timer() const { return timer_; }
    SendControl* Control() const { return control_; }

    // CreateTxGrid: the grid filling the page, named "TxPage" + index + "Level1" with its view
    // (model) "TxPage" + index + "TableView"; it carries pageId. A new-page tab's grid shows
    // "新页面" and no navigator buttons; a data-group page's shows the empty-grid text and the
    // Insert, Append, Delete and Post buttons.
    GridView* CreateTxGrid(int index, int32_t pageId, bool newPageTab);
    // The data-group page's columns for its identifier and fields (at most eight), replacing any
    // columns and rows the grid had; the page's rows are then read with Load. A new-page tab that
    // becomes a page turns into a data-group page here.
    void SetDataGroupColumns(int32_t pageId, const QString& msgId,
                             const std::vector<TxDataGroupTexts>& fields);

    // Every page builds its own SendControl, with its own RowEncoder (BasicRowFrame or
    // GroupRowFrame), and hands it to the engine. RegisterBasicSendControl: the basic page's, from
    // its designed box and timer, becomes entry 0.
    SendControl& RegisterBasicSendControl(SendEngine& engine);
    // CreateSendControl: builds the data-group page's box (names: the tab's name + the suffixes)
    // and timer (tab name + "AutoSendTimer") and adds the page's SendControl to the engine; the
    // box starts enabled when the port is open.
    SendControl& CreateSendControl(SendEngine& engine, bool portOpen);
    // RenameSendControl: the tab, the box's controls and the timer take names from prefix.
    void RenameSendControl(const QString& prefix);
    // Takes the page out of sending: its grid stops storing, the timer stops and the SendControl
    // leaves the engine (its slot stays empty). The widgets stay.
    void RemoveFromEngine(SendEngine& engine);

    // The page's own work: its grid's new-row, after-post and before-delete handlers run these
    // (and the area's handlers of the same names, for a caller that holds the page).
    bool Load();
    void FillNewRecord(int row);
    bool RewriteTxPage();
    bool BeforeDelete(int row);
    void CommitOpenEditor();
    // The basic page: the frame as a new last row (identifier, length, data, format, type), not
    // ticked and with delay 0, stored like a row added in the grid. False on any other page.
    bool AppendBasicFrame(const CanMessage& frame);

signals:
    // The page's "发送" button, its "定时发送" check box (after it changed) and its timer; only
    // while the page is in the engine.
    void SendClicked(SendControl& sc);
    void AutoSendClicked(SendControl& sc);
    void TimerFired(SendControl& sc);
    // Enter in the page's grid, also the Enter that closes one of its cell editors.
    void EnterPressed();

private:
    void WireGrid();
    void WireSendBox();
    std::unique_ptr<SendControl> BuildSendControl();

    Kind kind_;
    ConfigDatabase* db_;
    Prompter& prompter_;
    int32_t pageId_ = -1;
    TxGridModel* model_ = nullptr;
    TxGridPanel* panel_ = nullptr;
    std::unique_ptr<TxPageStore> store_;
    WidgetSendBox* box_ = nullptr;
    QTimer* timer_ = nullptr;
    SendControl* control_ = nullptr;  // owned by the engine
    bool wired_ = false;
};
