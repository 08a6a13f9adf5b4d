#pragma once
// The main window: a transmit area above a receive area, the tool bar RzToolbar1, the menu and
// the status bar. It owns the CAN link, the receive hand-over, the database and the port
// settings dialog for the whole run; the areas and the port commands own their own controls,
// and the handlers here are thin entry points that forward to them.
//
// Threads: user-interface thread only. The link's reader and writer threads touch nothing here
// but the hand-over's queue (under its lock), the link's own send queue and its counters; they
// are ended before these go away.

#include <QIcon>
#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "LinkRates.h"
#include "LinkStatus.h"

class ConfigDatabase;
class DbcCatalog;
class DbcCommands;
class LinkSender;
class OverviewDock;
class LookAndFeelController;
class PortCommands;
class Prompter;
class QAction;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class AdapterLink;
class CanLink;
class RxArea;
class SignalDock;
class StatusLamp;
class TCommSettingDlg;
class TxArea;
struct RxHandOver;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window for a program whose folder is programDir (where data.mdb is located)
    // and runs FormCreate. nullptr, with *error saying why, when the database cannot be located
    // or opened (a second instance and an unusable data.mdb included) or the start-up fails.
    static std::unique_ptr<TMainForm> Create(const QString& programDir, Prompter& prompter, QString* error);
    ~TMainForm() override;

    // Start-up from the database; runs once, from Create.
    void FormCreate();
    // Closing: stops the timers (the transmit pages' too), commits open editors, closes the
    // database, closes the link (ending the adapter's threads). Runs once; closeEvent and the
    // destructor call it.
    void FormClose();

    // Handlers of the menu items and tool buttons.
    void ExitClick();
    void TextDisplayClick();
    void ClearTextClick();
    void ClearCountersClick();
    void PortSettingsClick();
    void OpenPortClick();
    void ClosePortClick();
    // "显示ID概览" of the menu "界面显示".
    void ShowOverviewClick();
    // "导入DBC…" and "管理DBC…" of the menu "文件"; "显示信号" of the menu "界面显示".
    void ImportDbcClick();
    void ManageDbcClick();
    void ShowSignalsClick();

    // Timer handlers, also called directly by tests.
    void StatusUpdateTimerTimer();
    void RxPackageTimerTimer();

    ::CanLink& CanLink();
    RxHandOver& HandOver() { return *handOver_; }
    int32_t& PendingRemoteCount() { return pendingRemoteCount_; }
    ConfigDatabase* Database() { return db_.get(); }
    TCommSettingDlg& CommSettingDlg() { return *commSettingDlg_; }
    TxArea& Tx() { return *txArea_; }
    RxArea& Rx() { return *rxArea_; }
    LinkStatus& Status() { return status_; }
    OverviewDock& Overview() { return *overviewDock_; }
    // The DBC files in use, which every view that names or decodes frames reads.
    DbcCatalog& Catalog() { return *catalog_; }
    DbcCommands& Dbc() { return *dbcCommands_; }
    SignalDock& Signals() { return *signalDock_; }
    LookAndFeelController& Look() { return *look_; }
    QTimer* StatusUpdateTimer() { return statusUpdateTimer_; }
    QTimer* RxPackageTimer() { return rxPackageTimer_; }
    // The tool button's pictures of the text display switch.
    QIcon TextDisplayIcon(bool on) const { return on ? textOnIcon_ : textOffIcon_; }
    // The menus that the transmit and receive page builders fill ("发送设置", "接收设置").
    QMenu* N21() { return n21_; }
    QMenu* N22() { return n22_; }

    QStringList SkinNames;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TMainForm(const QString& programDir, Prompter& prompter);
    bool OpenDatabaseAndDialog(QString* error);
    void BuildWindow();
    void BuildMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void PlaceAreas();
    // The standard error report of a receive tick; no tick runs while it is open.
    void ReportRxFailure(const QString& what, const QString& systemText);

    Prompter& prompter_;
    const QString programDir_;
    bool closed_ = false;
    bool rxReportOpen_ = false;

    std::unique_ptr<RxHandOver> handOver_;
    std::unique_ptr<AdapterLink> canLink_;
    std::unique_ptr<LinkSender> sender_;
    int32_t pendingRemoteCount_ = 0;
    std::unique_ptr<ConfigDatabase> db_;
    LinkStatus status_;
    LinkRates rates_;
    std::unique_ptr<PortCommands> portCommands_;
    // Outlives the areas and docks that read it (they are deleted by the destructor's body).
    std::unique_ptr<DbcCatalog> catalog_;

    // Owned by the Qt object tree; the areas and the dialog are deleted early by the
    // destructor, while what they refer to still exists.
    TCommSettingDlg* commSettingDlg_ = nullptr;
    TxArea* txArea_ = nullptr;
    RxArea* rxArea_ = nullptr;
    LookAndFeelController* look_ = nullptr;
    OverviewDock* overviewDock_ = nullptr;
    QAction* menuShowOverview_ = nullptr;
    DbcCommands* dbcCommands_ = nullptr;
    SignalDock* signalDock_ = nullptr;
    QAction* menuShowSignals_ = nullptr;
    QLabel* ratesLabel_ = nullptr;
    QGroupBox* txBox_ = nullptr;
    QGroupBox* rxBox_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QMenu* n21_ = nullptr;
    QMenu* n22_ = nullptr;
    QAction* menuTextDisplay_ = nullptr;
    QAction* menuPortSettings_ = nullptr;
    QAction* menuOpenPort_ = nullptr;
    QAction* toolTextDisplay_ = nullptr;
    QAction* toolPortSettings_ = nullptr;
    QAction* toolOpenPort_ = nullptr;
    QLabel* panelPort_ = nullptr;
    QLabel* panelCounters_ = nullptr;
    StatusLamp* lamp_ = nullptr;
    QLabel* panelHealth_ = nullptr;
    QLabel* droppedLabel_ = nullptr;
    QLabel* sendDroppedLabel_ = nullptr;
    QLabel* hiddenLabel_ = nullptr;
    QLabel* canErrorsLabel_ = nullptr;
    QLabel* logOpenedLabel_ = nullptr;
    QTimer* statusUpdateTimer_ = nullptr;
    QTimer* rxPackageTimer_ = nullptr;
    QIcon textOnIcon_;
    QIcon textOffIcon_;
};
