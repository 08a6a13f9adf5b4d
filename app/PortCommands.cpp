/*
 * Turns the main window's port commands into calls on the link and keeps the controls in step with
 * it. OpenPort takes the adapter chosen in the settings dialog and asks the link to open it. On
 * failure it shows the text from OpenFailureText, which falls back to OpenFailureDetail for serial
 * ports. On success it sets the send area, disables the open and settings actions and writes
 * status panel 0 through OpenedText. ClosePort reverses the controls, and ClearCounters resets the
 * link's counters together with the status's loss mark. The text builders are static and keep no
 * state.
 */
#include "PortCommands.h"

#include <grp.h>
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <cerrno>

#include "AdapterFactory.h"
#include "CommSettingDlg.h"
#include "LinkStatus.h"
#include "Prompter.h"
#include "RtCom.h"
#include "SystemErrorText.h"
#include "TxArea.h"

// Only references are held, so the link, dialog, areas, status and prompter must outlive this
// object; the controls are moved in.
PortCommands::PortCommands(CanLink& link, TCommSettingDlg& settings, TxArea& txArea, LinkStatus& status,
                           Prompter& prompter, Controls controls)
    : link_(link),
      settings_(settings),
      txArea_(txArea),
      status_(status),
      prompter_(prompter),
      controls_(std::move(controls)) {}

void PortCommands::PortSettings() {
    // Refilled before each showing, so the list holds the ports present when the dialog opens.
    settings_.RefreshPortList();
    settings_.open();
}

void PortCommands::OpenPort() {
    const AdapterDesc adapter = settings_.SelectedAdapter();
    // On failure no control changes: the open and settings actions stay enabled and the send area
    // stays closed.
    if (!link_.Open(adapter)) {
        const AdapterKindInfo& kind = WindowAdapterKinds().Of(adapter.Kind);
        // The kind says whether the adapter is found by a CAN interface or a serial port, and so
        // which stored value the message names.
        prompter_.Message(QString(), QString::fromStdString(kind.OpenFailedTitle), Prompter::Icon::None,
                          OpenFailureText(link_.FailureFacts(), link_.LastError(), adapter.Kind,
                                          kind.Settings.CanInterface ? settings_.SelectedInterface
                                                                     : settings_.SelectedPort));
        return;
    }
    // What the adapter does, not what was asked: only an adapter really in listen-only mode
    // keeps the send controls off.
    const bool listenOnly = link_.ListenOnlyInForce();
    txArea_.SetPortOpen(true, listenOnly);
    SetOpenAndSettingsEnabled(false);
    // The status names the rate the bus runs at where the adapter tells it: for an interface left
    // as the system configured it, the rate the system gave it.
    AdapterDesc opened = adapter;
    opened.ListenOnly = listenOnly;
    // A reported rate replaces the requested one: asked for 500000 and reported 250000, the panel
    // shows 250000; with 0 the requested rate stays.
    if (const uint32_t bitrate = link_.BusBitrate(); bitrate != 0) opened.Bitrate = bitrate;
    controls_.PortStatePanel->setText(OpenedText(opened, settings_.SelectedInterface));
}

QString PortCommands::OpenedText(const AdapterDesc& adapter, const QString& storedInterface) {
    // FillAdapterText puts the callback's answer in place of each field of the kind's template; a
    // field name not listed here yields an empty string.
    const std::string text =
        FillAdapterText(WindowAdapterKinds().Of(adapter.Kind).OpenedText, [&](std::string_view field) {
            QString value;
            if (field == "port") {
                // Through PortDisplayName, so "/dev/ttyUSB0" shows as "ttyUSB0".
                value = PortDisplayName(QString::fromStdString(adapter.Port));
            } else if (field == "baud") {
                value = QString::number(adapter.BaudRate);
            } else if (field == "bitrate") {
                // A rate of 0 is one the adapter did not report.
                if (adapter.Bitrate != 0) value = TCommSettingDlg::BitrateText(adapter.Bitrate);
            } else if (field == "interface") {
                // Named as stored: chosen, or typed.
                value = storedInterface.trimmed();
            } else if (field == "listen-only") {
                // Left empty when listen-only is not in force, so nothing is written in its place.
                if (adapter.ListenOnly) value = QStringLiteral("只听模式");
            }
            return value.toStdString();
        });
    return QString::fromStdString(text);
}

QString PortCommands::OpenFailureText(const OpenFailureFacts& facts, int error, AdapterKind kind,
                                      const QString& stored) {
    using Cause = OpenFailureFacts::Cause;
    const QString name = stored.trimmed();
    // The interface the link reports wins over the stored name; an empty one falls back to the
    // trimmed stored value.
    const QString iface = facts.Interface.empty() ? name : QString::fromStdString(facts.Interface);
    const QString rate = TCommSettingDlg::BitrateText(facts.Bitrate);
    const QString command = QString::fromStdString(facts.Command);
    const QString answer =
        facts.Answer.empty() ? QStringLiteral("错误应答") : QString::fromStdString(facts.Answer);
    // Appended only after the UnknownPlugin, InterfaceRefused and BitrateRefused messages.
    const QString systemText = QuotedSystemText(QString::fromStdString(facts.SystemText));
    switch (facts.cause) {
        case Cause::None:
        case Cause::System:
            break;
        case Cause::NoAdapterOfKind:
            return QStringLiteral("此版本的 Varnel 不含这类适配器：请在“串口配置”中选择另一种适配器。");
        case Cause::NoInterface:
            return QStringLiteral("没有设置CAN接口，请在“串口配置”中选择一个CAN接口。");
        case Cause::UnknownPlugin:
            return QStringLiteral("没有名为“%1”的 Qt SerialBus 插件：请在“串口配置”中选择列出的CAN接口。")
                       .arg(iface) +
                   systemText;
        case Cause::InterfaceRefused:
            return QStringLiteral(
                       "CAN接口“%1”无法打开：请检查接口是否存在、是否已启用，以及当前用户能否使用它。")
                       .arg(iface) +
                   systemText;
        case Cause::ConnectTimeout:
            return QStringLiteral("CAN接口“%1”在 %2 ms 内没有连接：请检查接口及其服务是否可用，然后重试。")
                .arg(iface)
                .arg(facts.WaitMs);
        case Cause::BitrateUnsupported:
            return QStringLiteral("适配器不支持 %1：请选择适配器支持的波特率。").arg(rate);
        case Cause::BitrateRefused:
            // Setting an interface's rate needs administrator rights and the interface down.
            return QStringLiteral(
                       "CAN接口“%1”不接受 "
                       "%2：请在“串口配置”中选择“系统设置”，或以管理员身份设置接口的波特率："
                       "ip link set %1 down; ip link set %1 type can bitrate %3; ip link set %1 up")
                       .arg(iface, rate)
                       .arg(facts.Bitrate) +
                   systemText;
        case Cause::CommandRefused:
            // A nonzero rate in the facts gives the message about the rate; with 0 only the
            // refused command and its answer are named.
            if (facts.Bitrate != 0)
                return QStringLiteral("适配器不接受 %1（命令 %2 得到 %3）：请选择适配器支持的波特率。")
                    .arg(rate, command, answer);
            return QStringLiteral(
                       "适配器拒绝了命令 %1（得到 %2）：请确认所选串口上是 SLCAN "
                       "适配器，必要时拔下后重新插入。")
                .arg(command, answer);
        case Cause::CommandUnanswered:
            return QStringLiteral(
                       "适配器在 %1 ms 内没有回答命令 %2：请确认所选串口上是 SLCAN "
                       "适配器，且串口波特率与适配器一致。")
                .arg(facts.WaitMs)
                .arg(command);
        case Cause::ListenOnlyNotSet:
            // A plugin whose controller mode cannot be read or set names no commands.
            if (command.isEmpty())
                return QStringLiteral(
                           "“%"
                           "1”接口的控制器不能设为只听模式，打开后仍会应答总线上的帧：请在“串口配置”中取消“只"
                           "听模式”。")
                    .arg(iface);
            // Only an administrator may switch the mode, and only while the interface is down.
            return QStringLiteral(
                       "CAN接口“%1”不在只听模式：请以管理员身份执行 ip link set %1 down; "
                       "ip link set %1 type can listen-only on; ip link set %1 up，"
                       "或在“串口配置”中取消“只听模式”。")
                .arg(iface);
    }
    // The system's reason (errno), for what the adapter is found by: its interface or its port.
    if (WindowAdapterKinds().Of(kind).Settings.CanInterface) {
        // An empty name gives the same text as the NoInterface cause.
        if (name.isEmpty()) return QStringLiteral("没有设置CAN接口，请在“串口配置”中选择一个CAN接口。");
        // errno 0 gives no system reason to quote, so a generic text names the interface.
        if (error == 0)
            return QStringLiteral("CAN接口“%1”没有打开，系统没有说明原因：请检查接口后重试。").arg(name);
        return QStringLiteral("CAN接口“%1”：").arg(name) + SystemErrorText(error);
    }
    // Empty only when a port is set and error is 0, which leads to the generic text below.
    const QString detail = OpenFailureDetail(error, stored);
    if (!detail.isEmpty()) return detail;
    return QStringLiteral("串口没有打开，系统没有说明原因：请检查“串口配置”中的串口后重试。");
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
    // Strips "/dev/" only when no further slash follows: "/dev/ttyUSB0" gives "ttyUSB0", but in
    // "/dev/pts/3" a slash is found at index 8, so the full path stays.
    if (path.startsWith(dev) && path.indexOf(QLatin1Char('/'), dev.size()) < 0) return path.mid(dev.size());
    // When the stored value resolves to no path, the trimmed stored text is shown as it was typed.
    return path.isEmpty() ? storedPort.trimmed() : path;
}

QString PortCommands::OpenFailureDetail(int error, const QString& storedPort) {
    const std::string path = RT_COM::ResolvePortPath(storedPort.trimmed().toStdString());
    // Checked before the error, so an unset port is named even when error is 0.
    if (path.empty()) return QStringLiteral("没有设置串口，请在“串口配置”中选择一个串口。");
    // Empty lets OpenFailureText use its generic serial-port text.
    if (error == 0) return {};
    QString detail = QString::fromStdString(path) + QStringLiteral("：") + SystemErrorText(error);
    if (error == EACCES || error == EPERM) {
        // Kept when stat fails or the device's group id has no group entry.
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
        // Only EACCES, EPERM and EBUSY get a second line; any other errno gives the path and the
        // system text alone.
        detail += QStringLiteral("\n该串口正被另一个程序使用。");
    }
    return detail;
}
