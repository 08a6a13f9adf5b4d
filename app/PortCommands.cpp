#include "PortCommands.h"

#include <grp.h>
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <cerrno>
#include <cstring>

#include "CommSettingDlg.h"
#include "LinkStatus.h"
#include "Prompter.h"
#include "RtCan.h"
#include "TxArea.h"

PortCommands::PortCommands(CanLink& link, TCommSettingDlg& settings, TxArea& txArea, LinkStatus& status,
                           Prompter& prompter, Controls controls)
    : link_(link),
      settings_(settings),
      txArea_(txArea),
      status_(status),
      prompter_(prompter),
      controls_(std::move(controls)) {}

void PortCommands::PortSettings() {
    settings_.RefreshPortList();
    settings_.open();
}

void PortCommands::OpenPort() {
    const QString port = settings_.SelectedPort;
    const int32_t baudRate = settings_.SelectedBaudRate;
    AdapterDesc adapter;
    adapter.Kind = AdapterKind::Package;
    adapter.Port = port.trimmed().toStdString();
    adapter.BaudRate = baudRate;
    if (!link_.Open(adapter)) {
        prompter_.Message(QString(), QStringLiteral("串口打开失败！"), Prompter::Icon::None,
                          OpenFailureDetail(link_.LastError(), port));
        return;
    }
    txArea_.SetPortOpen(true);
    SetOpenAndSettingsEnabled(false);
    controls_.PortStatePanel->setText(QStringLiteral("串口打开成功,") + PortDisplayName(port) +
                                      QStringLiteral(", ") + QString::number(baudRate));
}

void PortCommands::ClosePort() {
    link_.Close();
    txArea_.SetPortOpen(false);
    SetOpenAndSettingsEnabled(true);
}

void PortCommands::ClearCounters() {
    link_.ClearCounters();
    status_.ResetLossMark();
}

void PortCommands::SetOpenAndSettingsEnabled(bool enabled) {
    for (QAction* action : controls_.OpenAndSettings)
        action->setEnabled(enabled);
}

QString PortCommands::PortDisplayName(const QString& storedPort) {
    const QString path = QString::fromStdString(RT_COM::ResolvePortPath(storedPort.trimmed().toStdString()));
    const QString dev = QStringLiteral("/dev/");
    if (path.startsWith(dev) && path.indexOf(QLatin1Char('/'), dev.size()) < 0) return path.mid(dev.size());
    return path.isEmpty() ? storedPort.trimmed() : path;
}

QString PortCommands::OpenFailureDetail(int error, const QString& storedPort) {
    const std::string path = RT_COM::ResolvePortPath(storedPort.trimmed().toStdString());
    if (path.empty()) return QStringLiteral("没有设置串口，请在“串口配置”中选择一个串口。");
    if (error == 0) return {};
    QString detail =
        QString::fromStdString(path) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    if (error == EACCES || error == EPERM) {
        QString group = QStringLiteral("dialout");
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            if (const struct group* owner = ::getgrgid(st.st_gid))
                group = QString::fromLocal8Bit(owner->gr_name);
        }
        detail += QStringLiteral("\n当前用户必须属于拥有该设备的用户组“") + group +
                  QStringLiteral("”（例如 sudo usermod -aG ") + group +
                  QStringLiteral(" $USER，然后重新登录）。");
    } else if (error == EBUSY) {
        detail += QStringLiteral("\n该串口正被另一个程序使用。");
    }
    return detail;
}
