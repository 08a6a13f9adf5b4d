#pragma once
// The port commands of the main window: settings, open, close and clear counters, and the rule
// that keeps the controls in step with the link: while the port is open the open and settings
// commands are disabled and the send controls enabled; while it is closed, the reverse. The
// close command is never disabled.
//
// Threads: user-interface thread only.

#include <QString>
#include <vector>

#include "CanLink.h"

class LinkStatus;
class Prompter;
class QAction;
class QLabel;
class CanLink;
class TCommSettingDlg;
class TxArea;

class PortCommands {
public:
    struct Controls {
        std::vector<QAction*> OpenAndSettings;  // menu items and tool buttons
        QLabel* PortStatePanel;                 // status panel 0
    };

    PortCommands(CanLink& link, TCommSettingDlg& settings, TxArea& txArea, LinkStatus& status,
                 Prompter& prompter, Controls controls);

    // Refills the port list and shows the dialog (may throw DatabaseError).
    void PortSettings();
    void OpenPort();
    void ClosePort();
    void ClearCounters();

    // The port as the status bar names it: "ttyUSB0" for a port under /dev, the full path
    // elsewhere ("/dev/pts/3"), "ttyS0" for the stored legacy number "1".
    static QString PortDisplayName(const QString& storedPort);
    // Status panel 0 after the adapter opened: "串口打开成功," + port + ", " + baud rate for the
    // package adapter; SLCAN with its port and CAN bit rate; a Qt SerialBus interface by its
    // stored name, with the bit rate when one was chosen.
    static QString OpenedText(const AdapterDesc& adapter, const QString& storedInterface);
    // Why a Qt SerialBus interface did not open: the interface and the plugin's words (errno's
    // when it gave none), or that no interface is set.
    static QString CanOpenFailureDetail(const QString& storedInterface, const QString& failure, int error);
    // The system's reason for a failed open, and for a refused permission which group the user
    // must join (the group that owns the device, usually dialout).
    static QString OpenFailureDetail(int error, const QString& storedPort);

private:
    void SetOpenAndSettingsEnabled(bool enabled);

    CanLink& link_;
    TCommSettingDlg& settings_;
    TxArea& txArea_;
    LinkStatus& status_;
    Prompter& prompter_;
    Controls controls_;
};
