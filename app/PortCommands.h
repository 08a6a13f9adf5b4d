#pragma once
// The port commands of the main window: settings, open, close and clear counters, and the rule
// that keeps the controls in step with the link: while the port is open the open and settings
// commands are disabled and the send controls enabled (unless the adapter is in listen-only
// mode); while it is closed, the reverse. The close command is never disabled.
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
    // Status panel 0 after the adapter opened, in the words of the adapter's kind
    // (AdapterKindInfo::OpenedText): "串口打开成功,ttyUSB0, 115200"; an interface by its stored
    // name. adapter.Bitrate: the bus's rate, 0 where the adapter did not report one;
    // adapter.ListenOnly: listen-only is in force ("只听模式").
    static QString OpenedText(const AdapterDesc& adapter, const QString& storedInterface);
    // Why an adapter did not open, as the window says it: the cause in Chinese with what to do,
    // the system's or the plugin's own words quoted after it. error: the link's errno; stored:
    // what the kind is found by, as stored: its CAN interface, or its serial port.
    static QString OpenFailureText(const OpenFailureFacts& facts, int error, AdapterKind kind,
                                   const QString& stored);
    // A serial port the system refused: the port and the system's reason, and for a refused
    // permission which group the user must join (the group that owns the device, usually dialout).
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
