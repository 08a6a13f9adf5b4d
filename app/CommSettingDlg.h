#pragma once
// The port settings dialog "串口配置": which adapter the open command opens and its settings, the
// serial port and baud rate of the serial adapters, stored in VLConfig. One instance for the
// whole run, owned by the main window, shown with open() (modal, no nested event loop); its
// result is not used.
//
// The dialog shows the settings the chosen kind's description names (AdapterSettingsUsed) and no
// others: with the serial port alone (the default kind's) it is the one of the serial port: the
// port list, the baud rate and the buttons; the CAN settings add their rows, and a CAN interface
// takes the serial port's place.
//
// Threads: user-interface thread only.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AdapterFactory.h"
#include "CanLink.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"

class Prompter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class TCommSettingDlg : public QDialog {
    Q_OBJECT
public:
    // Fills the lists and loads the stored settings (may throw DatabaseError).
    TCommSettingDlg(ConfigDatabase& db, Prompter& prompter, QWidget* owner);

    // Refills the port and interface lists from the system's with nothing selected, then runs
    // the show step, which selects the stored port and interface (may throw DatabaseError).
    void RefreshPortList();
    // Where RefreshPortList takes the system's ports from (RT_COM::EnumComPorts unless set).
    using PortLister = std::function<std::vector<std::string>()>;
    void SetPortLister(PortLister lister);
    // Where RefreshPortList takes the CAN interfaces from (ListCanInterfaces unless set).
    using CanInterfaceLister = std::function<std::vector<CanInterfaceEntry>()>;
    void SetCanInterfaceLister(CanInterfaceLister lister);
    // Reloads the stored settings into the fields and the controls (may throw DatabaseError).
    void ShowStep();

    // "确定" and "取消". Database errors are reported here; the dialog then stays open.
    void cxButtonOKClick();
    void cxButtonCancelClick();

    // What the open command opens: the stored adapter with the stored settings.
    AdapterDesc SelectedAdapter() const;

    // The port as stored or typed ("1", "ttyUSB0", "/dev/pts/3"; empty: none) and the baud rate.
    QString SelectedPort;
    int32_t SelectedBaudRate = 0;
    // The adapter as stored: its kind, the CAN bit rate (0: the adapter's own), listen-only and
    // the Qt SerialBus interface ("socketcan:can0"; empty: none).
    AdapterKind SelectedKind = kDefaultAdapterKind;
    uint32_t SelectedBitrate = 0;
    bool SelectedListenOnly = false;
    QString SelectedInterface;

    static constexpr int32_t kFallbackBaudRate = 921600;

    // "500 kbit/s", "1 Mbit/s", "83333 bit/s".
    static QString BitrateText(uint32_t bitrate);
    // "virtualcan:tcp://host:35468/can0" is the plugin up to the first colon and the interface
    // after it; a bare interface name ("can0") is a SocketCAN interface.
    static void SplitInterface(const QString& text, std::string* plugin, std::string* interfaceName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the adapter controls show (the serial port and baud rate have their own).
    struct AdapterChoice {
        AdapterKind Kind;
        uint32_t Bitrate;
        bool ListenOnly;
        QString Interface;
    };
    AdapterChoice ShownChoice() const;
    void ShowChoice(const AdapterChoice& choice);
    // "适配器：" changed: the kind shown before keeps its bit rate, the kind now shown takes its own.
    void KindChanged();
    // Shows the controls of the kind, places them and sizes the dialog.
    void LayOut(AdapterKind kind);
    // The bit rates the kind offers, with `wanted` selected (added when it is none of them); a
    // kind that must be told a rate shows its default for none.
    void FillBitrates(AdapterKind kind, uint32_t wanted);
    void SelectStoredPort();
    void SelectInterface(const QString& name);
    // A drop-down list opens as wide as its longest entry (device paths are long).
    static void FitListWidth(QComboBox* box);

    ConfigDatabase& db_;
    ConfigQuery query_;
    Prompter& prompter_;
    PortLister listPorts_;
    // The CAN bit rate of each kind with one, shown since the dialog last loaded the stored
    // settings: a kind chosen again shows its own, a kind not shown yet its default (its own
    // rate, or "系统设置"), never the rate of the kind shown before it.
    std::map<AdapterKind, uint32_t> bitrates_;
    AdapterKind shownKind_ = kDefaultAdapterKind;
    CanInterfaceLister listInterfaces_;
    QLabel* adapterLabel_;
    QComboBox* adapterList_;
    QLabel* portLabel_;
    QComboBox* portList_;
    QLabel* interfaceLabel_;
    QComboBox* interfaceList_;
    QPushButton* refreshButton_;
    QLabel* baudLabel_;
    QLineEdit* baudEdit_;
    QLabel* bitrateLabel_;
    QComboBox* bitrateList_;
    QCheckBox* listenOnly_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};
