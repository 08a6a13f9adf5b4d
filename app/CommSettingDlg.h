#pragma once
// The port settings dialog "串口配置": which serial port and baud rate the open command uses,
// stored in VLConfig. One instance for the whole run, owned by the main window, shown with
// open() (modal, no nested event loop); its result is not used.
//
// Threads: user-interface thread only.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"

class Prompter;
class QComboBox;
class QLineEdit;
class QPushButton;
class QShowEvent;

class TCommSettingDlg : public QDialog {
    Q_OBJECT
public:
    // Fills the port list and loads the stored port and baud rate (may throw DatabaseError).
    TCommSettingDlg(ConfigDatabase& db, Prompter& prompter, QWidget* owner);

    // Refills the list from the system's ports with nothing selected, then runs the show step,
    // which selects the stored port if there is one (may throw DatabaseError).
    void RefreshPortList();
    // Where RefreshPortList takes the system's ports from (RT_COM::EnumComPorts unless set).
    using PortLister = std::function<std::vector<std::string>()>;
    void SetPortLister(PortLister lister);
    // Reloads the stored settings into the fields and the controls (may throw DatabaseError).
    void ShowStep();

    // "确定" and "取消". Database errors are reported here; the dialog then stays open.
    void cxButtonOKClick();
    void cxButtonCancelClick();

    // The port as stored or typed ("1", "ttyUSB0", "/dev/pts/3"; empty: none) and the baud rate.
    QString SelectedPort;
    int32_t SelectedBaudRate = 0;

    static constexpr int32_t kFallbackBaudRate = 921600;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectStoredPort();
    // The drop-down list opens as wide as its longest entry (device paths are long).
    void FitListWidth();

    ConfigQuery query_;
    Prompter& prompter_;
    PortLister listPorts_;
    QComboBox* portList_;
    QLineEdit* baudEdit_;
    QPushButton* refreshButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};
