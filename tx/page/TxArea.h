#pragma once
// The transmit area inside the main window's "发送区域" box: the page control cxPageControl1 with
// the basic page (tab cxTabSheet1 "基本数据发送"), one tab per data-group page and the new-page
// tab after them, and the "发送设置" menu (N21) listing the pages. It owns the send engine and its
// SendControls; every page is a TxPage. A page does its own storing; what it raises for the
// engine (its send box, its timer, Enter in its grid) comes here as a signal, connected when the
// tab is added, and each handler below is told which page raised it.
//
// Threads: user-interface thread only.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CanMessage.h"
#include "TxStore.h"

class CanSender;
class ConfigDatabase;
class Prompter;
class QMenu;
class QTabWidget;
class SendEngine;
class GridView;
class TxPage;
class TxPageMenu;
struct SendControl;

class TxArea : public QWidget {
    Q_OBJECT
public:
    // db may be null (the database could not be opened): the area then shows its designed
    // controls only. pendingRemoteCount is the main window's PendingRemoteCount.
    TxArea(ConfigDatabase* db, CanSender& sender, int32_t& pendingRemoteCount, Prompter& prompter,
           QWidget* parent = nullptr);
    ~TxArea() override;

    // The "发送设置" menu the pages are listed in (the main window's N21); given before
    // BuildTxPages. Without one the area lists them in a menu of its own.
    void UseSettingsMenu(QMenu* n21);
    QMenu* N21() const;
    TxPageMenu& PageMenu();

    // Start-up: RegisterBasicSendControl, LoadBasicTxRecords, then one tab per stored data-group
    // page with its box and rows, then the new-page tab. Anything odd in the stored pages (more
    // than eight fields, an unknown type) is said once, in one box.
    void BuildTxPages();
    // Opening the port enables the send button and the timed-send check box of every page;
    // closing disables them. Running timers are not touched. A port opened in listen-only mode
    // (the adapter takes no part in the bus) keeps them disabled, their tool tip and accessible
    // description saying why (ListenOnlyReason).
    void SetPortOpen(bool open, bool listenOnly = false);
    bool PortOpen() const { return portOpen_; }
    static QString ListenOnlyReason();
    // Stops the timer of every page's timed send (the window is closing).
    void StopAllTimers();
    // Commits any open cell editor of any page (its edit is stored). Called before the database
    // closes.
    void CommitOpenEditors();

    SendEngine& Engine();
    QTabWidget* PageControl() const;
    // The page on tab position `tab`; nullptr outside the tabs.
    TxPage* Page(int tab) const;
    int TabCount() const;
    TxPage* NewPageTab() const;

    // A frame appended to the basic page as a new row, stored like a row added there ("添加到基本
    // 数据发送" of the receive overview).
    bool AppendBasicRow(const CanMessage& frame);

    // ---- Building the pages ----
    // A tab at the end of the page control with its menu entry: "新建" makes the new-page tab
    // ("TxNew", five blanks) with "新建" and a separator first in the menu; any other name a
    // page tab "Tx" + name with its entry appended.
    TxPage* AddTxPageTab(const QString& name, int index);
    GridView* CreateTxGrid(TxPage& tab, int index, int32_t pageId, bool newPageTab);
    SendControl& CreateSendControl(TxPage& tab);
    void RenameSendControl(TxPage& page, const QString& prefix);

    // ---- What the transmit page editor changes ----
    // Opens the editor for a menu entry's number; until one is given the entries are not
    // available.
    void SetPageOpener(std::function<void(int number)> opener);
    // A saved new page: the new-page tab becomes the page (tab "Tx" + name, caption name, its
    // columns and rows, its box enabled when the port is open), "新建" points one tab further,
    // the page's entry is appended, and a new new-page tab (six blanks) follows.
    TxPage& AddTxPage(int32_t pageId, const QString& name, const QString& msgId,
                      const std::vector<TxDataGroupTexts>& fields);
    // A saved existing page: its columns are rebuilt in place and its stored rows read again.
    void RebuildTxPage(TxPage& page, const QString& msgId, const std::vector<TxDataGroupTexts>& fields);
    // A deleted page: named "TXDELETEDPAGE" + the number of tabs already hidden, taken out of the
    // engine (timer stopped, connections gone, slot left empty), its tab and its menu entry (by
    // number) hidden; if it was active, LastTxPageIndex or else the basic page becomes active.
    void RemoveTxPage(TxPage& page);

    // Active tab changed: LastTxPageIndex follows every tab but the new-page tab.
    void cxPageControl1Change(int index);
    int LastTxPageIndex() const { return lastTxPageIndex_; }

    // ---- The handlers of every transmit page ----
    // Fills the basic grid from the database; called once at start-up by BuildTxPages.
    bool LoadBasicTxRecords();
    // The handlers of a page's grid, for a caller that holds the page (the grid itself reaches its
    // page directly): the defaults of a new row; storing the page after a post, whichever tab is
    // active; removing a row from the database before it leaves the grid, false when that failed
    // (reported) and the row stays.
    void cxGrid1TableView1DataControllerNewRecord(TxPage& page, int row);
    void cxGrid1TableViewDataControllerAfterPost(TxPage& page);
    bool cxGrid1TableView1DataControllerBeforeDelete(TxPage& page, int row);
    // Key handler of every transmit grid: Enter (code 13) commits the open cell editor and sends
    // the active page as its "发送" button would, when that button is enabled.
    void cxGrid1TableView1KeyPress(QChar key);
    // The send box and timer of every page.
    void cxButtonSendDefaultClick(SendControl& sc);
    void cxCheckBoxAutoSendDefaultClick(SendControl& sc);
    void AutoSendTimerDefaultTimer(SendControl& sc);

protected:
    // Ctrl+PageDown and Ctrl+PageUp, left alone by the grids and the controls of a page, switch
    // to the next or previous visible page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    TxPage* AddTab(const QString& name, int index, bool newPageTab);
    // Puts a page on the page control and connects what it raises to the handlers below.
    void AddPageTab(TxPage* page, const QString& caption);
    void BuildDataGroupPage(const StoredTxPage& stored, int index, QStringList& findings);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool portOpen_ = false;
    bool listenOnly_ = false;  // only while the port is open
    int lastTxPageIndex_ = 0;
};
