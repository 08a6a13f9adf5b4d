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
    const AdapterDesc adapter = settings_.SelectedAdapter();
    if (!link_.Open(adapter)) {
        const QString failure = QString::fromStdString(link_.OpenFailure());
        if (adapter.Kind == AdapterKind::CanBus) {
            prompter_.Message(QString(), QStringLiteral("CAN接口打开失败！"), Prompter::Icon::None,
                              CanOpenFailureDetail(settings_.SelectedInterface, failure, link_.LastError()));
            return;
        }
        // The serial adapters: the system's reason, and what the adapter answered (SLCAN's
        // refused command).
        QString detail = OpenFailureDetail(link_.LastError(), settings_.SelectedPort);
        if (!failure.isEmpty()) detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + failure;
        prompter_.Message(QString(), QStringLiteral("串口打开失败！"), Prompter::Icon::None, detail);
        return;
    }
    txArea_.SetPortOpen(true);
    SetOpenAndSettingsEnabled(false);
    // The status names the rate the bus runs at where the adapter tells it: for an interface left
    // as the system configured it, the rate the system gave it.
    AdapterDesc opened = adapter;
    if (const uint32_t bitrate = link_.BusBitrate(); bitrate != 0) opened.Bitrate = bitrate;
    controls_.PortStatePanel->setText(OpenedText(opened, settings_.SelectedInterface));
}

QString PortCommands::OpenedText(const AdapterDesc& adapter, const QString& storedInterface) {
    const QString port = PortDisplayName(QString::fromStdString(adapter.Port));
    const QString listenOnly = adapter.ListenOnly ? QStringLiteral(", 只听模式") : QString();
    switch (adapter.Kind) {
        case AdapterKind::Package:
            break;
        case AdapterKind::Slcan:
            return QStringLiteral("串口打开成功,SLCAN, ") + port + QStringLiteral(", ") +
                   TCommSettingDlg::BitrateText(adapter.Bitrate) + listenOnly;
        case AdapterKind::CanBus: {
            // Named where known: chosen, or reported by the interface.
            QString text = QStringLiteral("CAN接口打开成功,") + storedInterface.trimmed();
            if (adapter.Bitrate != 0)
                text += QStringLiteral(", ") + TCommSettingDlg::BitrateText(adapter.Bitrate);
            return text + listenOnly;
        }
    }
    return QStringLiteral("串口打开成功,") + port + QStringLiteral(", ") + QString::number(adapter.BaudRate);
}

QString PortCommands::CanOpenFailureDetail(const QString& storedInterface, const QString& failure,
                                           int error) {
    const QString name = storedInterface.trimmed();
    if (name.isEmpty()) return QStringLiteral("没有设置CAN接口，请在“串口配置”中选择一个CAN接口。");
    QString reason = failure;
    if (reason.isEmpty() && error != 0) reason = QString::fromLocal8Bit(std::strerror(error));
    return reason.isEmpty() ? name : name + QStringLiteral(": ") + reason;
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
