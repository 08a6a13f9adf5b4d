#pragma once
// One transmit page as a component: a tab of the transmit area that owns its grid model, its
// storage, its grid panel, its send box, its timer and its SendControl, and knows how its rows
// become frames (the basic page: hexadecimal cells; a data-group page: typed fields packed with
// the format and type its box shows). The new-page tab is a page with an empty grid and no box.
//
// Every page wires its grid's new rows, posts, deletes and Enter key, its box's button and
// check box and its timer to the transmit area's handlers in this one class, so each handler
// learns which page raised it.
//
// Threads: user-interface thread only.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "TxColumns.h"
#include "TxStore.h"

class ConfigDatabase;
class Prompter;
class QTimer;
class SendEngine;
class TxArea;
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
    static TxPage* CreateBasic(TxArea& area, ConfigDatabase* db, Prompter& prompter);
    // A tab for a data-group page (tabName "Tx" + page name) or the new-page tab ("TxNew"); its
    // grid comes with CreateTxGrid, its box with CreateSendControl.
    TxPage(TxArea& area, Kind kind, const QString& tabName, ConfigDatabase* db, Prompter& prompter);
    ~TxPage() override;

    Kind PageKind() const { return kind_; }
    bool IsNewPageTab() const { return kind_ == Kind::NewPage; }
    // The page's database ID (-1 for the basic page and the new-page tab).
    int32_t PageId() const { return pageId_; }
    // The index the grid was created with ("TxPage" + index + "TableView").
    int GridIndex() const { return gridIndex_; }

    TxGridModel* Model() const { return model_; }
    TxGridPanel* Panel() const { return panel_; }
    GridView* View() const;
    WidgetSendBox* Box() const { return box_; }
    QTimer* Timer() const { return timer_; }
    SendControl* Control() const { return control_; }
    TxPageStore* Store() const { return store_.get(); }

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

    // CreateSendControl: builds the page's box (names: the tab's name + the suffixes) and timer
    // (tab name + "AutoSendTimer") and adds the page's SendControl to the engine; the box starts
    // enabled when the port is open.
    SendControl& CreateSendControl(SendEngine& engine, bool portOpen);
    // The basic page's designed box and timer become entry 0 of the engine (RegisterBasicSendControl).
    SendControl& RegisterBasicSendControl(SendEngine& engine);
    // RenameSendControl: the tab, the box's controls and the timer take names from prefix.
    void RenameSendControl(const QString& prefix);
    // Takes the page out of sending: the grid's connections to the area go first, then the timer
    // stops and the SendControl leaves the engine (its slot stays empty). The widgets stay.
    void RemoveFromEngine(SendEngine& engine);

    // The page's handlers' work, called by the area's handlers.
    bool Load();
    void FillNewRecord(int row);
    bool RewriteTxPage();
    bool BeforeDelete(int row);
    void CommitOpenEditor();

private:
    void WireGrid();
    void WireSendBox();

    TxArea& area_;
    Kind kind_;
    ConfigDatabase* db_;
    Prompter& prompter_;
    int32_t pageId_ = -1;
    int gridIndex_ = -1;
    TxGridModel* model_ = nullptr;
    TxGridPanel* panel_ = nullptr;
    std::unique_ptr<TxPageStore> store_;
    WidgetSendBox* box_ = nullptr;
    QTimer* timer_ = nullptr;
    SendControl* control_ = nullptr;  // owned by the engine
    bool wired_ = false;
};
