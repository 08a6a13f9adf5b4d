#include "CommSettingDlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>

#include "ConfigStore.h"
#include "ConfigTransaction.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RtCom.h"

namespace {

// The controls stand on rows of one pitch; the serial port alone keeps the dialog at its own
// size (219 × 118). The CAN settings' captions are longer, and so are the interfaces' names and
// the adapters': both columns are wider for them.
constexpr int kMargin = 8;
constexpr int kTop = 5;
constexpr int kPitch = 28;
constexpr int kFieldHeight = 24;
constexpr int kFieldWidth = 96;
constexpr int kWideFieldWidth = 136;
constexpr int kGap = 4;
constexpr int kRefreshWidth = 48;
constexpr int kRightMargin = 7;
constexpr int kBottomMargin = 5;
constexpr int kLabelWidth = 56;
constexpr int kWideLabelWidth = 80;
constexpr int kButtonWidth = 70;

// The bit rates every SLCAN adapter offers (S0 … S8), which CAN buses run at.
constexpr uint32_t kBitrates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};

QString ResolvedPath(const QString& port) {
    return QString::fromStdString(RT_COM::ResolvePortPath(port.trimmed().toStdString()));
}

// A number no build knows (a hand-edited workspace) is the default kind.
AdapterKind KindOf(int32_t stored) {
    return WindowAdapterKinds().Of(static_cast<AdapterKind>(stored)).Kind;
}

const AdapterSettingsUsed& SettingsOf(AdapterKind kind) {
    return WindowAdapterKinds().Of(kind).Settings;
}

// The whole text of an editable or long entry is on the box's tool tip.
void ToolTipFollowsText(QComboBox* box) {
    box->view()->setTextElideMode(Qt::ElideNone);
    QObject::connect(box, &QComboBox::currentTextChanged, box,
                     [box](const QString& text) { box->setToolTip(text); });
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TCommSettingDlg::TCommSettingDlg(ConfigDatabase& db, Prompter& prompter, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      db_(db),
      query_(db),
      prompter_(prompter),
      listPorts_(&RT_COM::EnumComPorts),
      listInterfaces_(&ListCanInterfaces) {
    setObjectName(QStringLiteral("CommSettingDlg"));
    setWindowTitle(QStringLiteral("串口配置"));
    setModal(true);

    adapterList_ = new QComboBox(this);
    adapterList_->setObjectName(QStringLiteral("ComboBoxAdapter"));
    for (const AdapterKindInfo& kind : WindowAdapterKinds().All())
        adapterList_->addItem(QString::fromStdString(kind.Caption), static_cast<int>(kind.Kind));
    ToolTipFollowsText(adapterList_);
    adapterLabel_ = Caption(QStringLiteral("适配器："), adapterList_, this);

    portList_ = new QComboBox(this);
    portList_->setObjectName(QStringLiteral("ComboBoxPort"));
    // Virtual and symlinked ports are real use: a typed device path is accepted as well.
    portList_->setEditable(true);
    portList_->setInsertPolicy(QComboBox::NoInsert);
    // Device paths are longer than the box: the list opens as wide as its longest entry, and the
    // whole text is on the tool tip.
    ToolTipFollowsText(portList_);
    portLabel_ = Caption(QStringLiteral("串口号："), portList_, this);

    interfaceList_ = new QComboBox(this);
    interfaceList_->setObjectName(QStringLiteral("ComboBoxCanInterface"));
    // Interfaces a plugin cannot list (virtualcan:tcp://host:port/can0) are typed.
    interfaceList_->setEditable(true);
    interfaceList_->setInsertPolicy(QComboBox::NoInsert);
    ToolTipFollowsText(interfaceList_);
    interfaceLabel_ = Caption(QStringLiteral("CAN接口："), interfaceList_, this);

    refreshButton_ = new QPushButton(QStringLiteral("刷新"), this);
    refreshButton_->setObjectName(QStringLiteral("ButtonRefresh"));
    refreshButton_->setAutoDefault(false);

    baudEdit_ = new QLineEdit(this);
    baudEdit_->setObjectName(QStringLiteral("EditBaudRate"));
    baudLabel_ = Caption(QStringLiteral("波特率："), baudEdit_, this);

    bitrateList_ = new QComboBox(this);
    bitrateList_->setObjectName(QStringLiteral("ComboBoxCanBitrate"));
    ToolTipFollowsText(bitrateList_);
    bitrateLabel_ = Caption(QStringLiteral("CAN波特率："), bitrateList_, this);

    listenOnly_ = new QCheckBox(QStringLiteral("只听模式"), this);
    listenOnly_->setObjectName(QStringLiteral("CheckBoxListenOnly"));
    listenOnly_->setToolTip(QStringLiteral("不应答、不发送，只接收总线上的帧"));

    okButton_ = new QPushButton(QStringLiteral("确定"), this);
    okButton_->setObjectName(QStringLiteral("cxButtonOK"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
    cancelButton_->setObjectName(QStringLiteral("cxButtonCancel"));
    cancelButton_->setAutoDefault(false);

    // Top to bottom as the rows stand; hidden controls are passed over.
    QWidget* const order[] = {adapterList_, portList_,   interfaceList_, refreshButton_, baudEdit_,
                              bitrateList_, listenOnly_, okButton_,      cancelButton_};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    connect(adapterList_, &QComboBox::currentIndexChanged, this, &TCommSettingDlg::KindChanged);
    connect(refreshButton_, &QPushButton::clicked, this, [this] {
        ReportFailure(prompter_, QStringLiteral("刷新串口列表失败"), [this] {
            // The user refreshes to find the device of the adapter being chosen: that choice
            // stays, and so do the rates chosen for the other kinds.
            const AdapterChoice shown = ShownChoice();
            const std::map<AdapterKind, uint32_t> chosenRates = bitrates_;
            RefreshPortList();
            bitrates_ = chosenRates;
            ShowChoice(shown);
        });
    });
    connect(okButton_, &QPushButton::clicked, this, &TCommSettingDlg::cxButtonOKClick);
    connect(cancelButton_, &QPushButton::clicked, this, &TCommSettingDlg::cxButtonCancelClick);

    LayOut(kDefaultAdapterKind);
    FitListWidth(adapterList_);
    RefreshPortList();
}

void TCommSettingDlg::SetPortLister(PortLister lister) {
    listPorts_ = lister ? std::move(lister) : PortLister(&RT_COM::EnumComPorts);
}

void TCommSettingDlg::SetCanInterfaceLister(CanInterfaceLister lister) {
    listInterfaces_ = lister ? std::move(lister) : CanInterfaceLister(&ListCanInterfaces);
}

void TCommSettingDlg::RefreshPortList() {
    portList_->clear();
    for (const std::string& name : listPorts_())
        portList_->addItem(QString::fromStdString(name));
    // The box selects its first entry when an empty list gains items; without a stored port no
    // entry may be selected, or "确定" would store a port the user never chose.
    portList_->setCurrentIndex(-1);
    portList_->setEditText(QString());

    interfaceList_->clear();
    for (const CanInterfaceEntry& entry : listInterfaces_()) {
        interfaceList_->addItem(entry.Name);
        if (!entry.Description.isEmpty())
            interfaceList_->setItemData(interfaceList_->count() - 1, entry.Description, Qt::ToolTipRole);
    }
    interfaceList_->setCurrentIndex(-1);
    interfaceList_->setEditText(QString());
    FitListWidth(portList_);
    FitListWidth(interfaceList_);
    ShowStep();
}

void TCommSettingDlg::ShowStep() {
    const std::optional<PortSettings> stored = ReadPortSettings(query_);
    if (stored) {
        SelectedPort = stored->COM;
        SelectedBaudRate = stored->BaudRate;
    } else {
        SelectedPort.clear();
        SelectedBaudRate = 0;
    }
    // No row: the package adapter, as for every workspace from before the adapter choice.
    const AdapterSettings adapter = ReadAdapterSettings(query_).value_or(AdapterSettings{});
    SelectedKind = KindOf(adapter.Adapter);
    SelectedBitrate = adapter.CanBitrate;
    SelectedListenOnly = adapter.ListenOnly;
    SelectedInterface = adapter.CanInterface.trimmed();

    bitrates_.clear();
    baudEdit_->setText(QString::number(SelectedBaudRate));
    SelectStoredPort();
    ShowChoice({SelectedKind, SelectedBitrate, SelectedListenOnly, SelectedInterface});
}

void TCommSettingDlg::SelectStoredPort() {
    const QString wanted = SelectedPort.trimmed();
    const QString wantedPath = ResolvedPath(wanted);
    // No port stored (no row, or a legacy number of 0 or less): the selection stays as it was.
    if (wantedPath.isEmpty()) return;

    int match = portList_->findText(wanted, Qt::MatchExactly);
    // A legacy number or a full path names a listed port too: "1" is ttyS0.
    for (int i = 0; match < 0 && i < portList_->count(); ++i) {
        if (ResolvedPath(portList_->itemText(i)) == wantedPath) match = i;
    }
    if (match < 0) {
        portList_->addItem(wanted);
        match = portList_->count() - 1;
    }
    portList_->setCurrentIndex(match);
    FitListWidth(portList_);
}

void TCommSettingDlg::SelectInterface(const QString& name) {
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) {
        interfaceList_->setCurrentIndex(-1);
        interfaceList_->setEditText(QString());
        return;
    }
    // An interface the system does not list now (unplugged, or typed) is shown all the same.
    int match = interfaceList_->findText(wanted, Qt::MatchExactly);
    if (match < 0) {
        interfaceList_->addItem(wanted);
        match = interfaceList_->count() - 1;
    }
    interfaceList_->setCurrentIndex(match);
    FitListWidth(interfaceList_);
}

TCommSettingDlg::AdapterChoice TCommSettingDlg::ShownChoice() const {
    const QVariant bitrate = bitrateList_->currentData();
    return {KindOf(adapterList_->currentData().toInt()), bitrate.isValid() ? bitrate.toUInt() : 0u,
            listenOnly_->isChecked(), interfaceList_->currentText().trimmed()};
}

void TCommSettingDlg::ShowChoice(const AdapterChoice& choice) {
    {
        // The choice brings its own rate: the kind shown until now must not take the list's.
        const QSignalBlocker quiet(adapterList_);
        adapterList_->setCurrentIndex(std::max(0, adapterList_->findData(static_cast<int>(choice.Kind))));
    }
    shownKind_ = choice.Kind;
    if (SettingsOf(choice.Kind).CanBitrate) bitrates_[choice.Kind] = choice.Bitrate;
    FillBitrates(choice.Kind, choice.Bitrate);
    listenOnly_->setChecked(choice.ListenOnly);
    SelectInterface(choice.Interface);
    LayOut(choice.Kind);
}

void TCommSettingDlg::KindChanged() {
    const AdapterChoice shown = ShownChoice();
    // The list still shows the rate of the kind shown before.
    if (SettingsOf(shownKind_).CanBitrate) bitrates_[shownKind_] = shown.Bitrate;
    shownKind_ = shown.Kind;
    // A kind without a bit rate keeps the last CAN rate in its hidden list, which is stored with
    // it for later, as the other CAN settings are.
    uint32_t rate = shown.Bitrate;
    if (SettingsOf(shown.Kind).CanBitrate) {
        const auto chosen = bitrates_.find(shown.Kind);
        rate = chosen != bitrates_.end() ? chosen->second : 0;
    }
    FillBitrates(shown.Kind, rate);
    LayOut(shown.Kind);
}

void TCommSettingDlg::FillBitrates(AdapterKind kind, uint32_t wanted) {
    bitrateList_->clear();
    // A kind with no default rate may keep the bit rate the system gave it; one with a default
    // must be told a rate.
    const uint32_t defaultRate = WindowAdapterKinds().Of(kind).DefaultBitrate;
    if (defaultRate == 0) bitrateList_->addItem(QStringLiteral("系统设置"), 0u);
    for (const uint32_t bitrate : kBitrates)
        bitrateList_->addItem(BitrateText(bitrate), bitrate);
    if (wanted == 0) wanted = defaultRate;
    int match = bitrateList_->findData(wanted);
    if (match < 0) {
        // A stored rate of no list entry is shown as it is, never silently changed.
        bitrateList_->addItem(BitrateText(wanted), wanted);
        match = bitrateList_->count() - 1;
    }
    bitrateList_->setCurrentIndex(match);
    FitListWidth(bitrateList_);
}

void TCommSettingDlg::LayOut(AdapterKind kind) {
    const AdapterSettingsUsed& used = SettingsOf(kind);
    const bool serial = used.SerialPort;
    const bool can = used.CanBitrate || used.CanInterface || used.ListenOnly;
    const int labelWidth = can ? kWideLabelWidth : kLabelWidth;
    const int fieldX = kMargin + labelWidth;
    const int fieldWidth = can ? kWideFieldWidth : kFieldWidth;
    const int wideField = fieldWidth + kGap + kRefreshWidth;
    const int dialogWidth = fieldX + wideField + kRightMargin;
    int y = kTop;
    auto place = [&](QLabel* label, QWidget* field, int width) {
        if (label) label->setGeometry(kMargin, y + 2, labelWidth, 20);
        field->setGeometry(fieldX, y, width, kFieldHeight);
        y += kPitch;
    };

    place(adapterLabel_, adapterList_, wideField);
    refreshButton_->setGeometry(fieldX + fieldWidth + kGap, y, kRefreshWidth, kFieldHeight);
    if (serial) place(portLabel_, portList_, fieldWidth);
    if (used.CanInterface) place(interfaceLabel_, interfaceList_, fieldWidth);
    if (serial) place(baudLabel_, baudEdit_, fieldWidth);
    if (used.CanBitrate) place(bitrateLabel_, bitrateList_, fieldWidth);
    if (used.ListenOnly) place(nullptr, listenOnly_, wideField);
    okButton_->setGeometry(dialogWidth / 2 - kButtonWidth - 3, y, kButtonWidth, kFieldHeight);
    cancelButton_->setGeometry(dialogWidth / 2 + 7, y, kButtonWidth, kFieldHeight);

    for (QWidget* w : {static_cast<QWidget*>(portLabel_), static_cast<QWidget*>(portList_),
                       static_cast<QWidget*>(baudLabel_), static_cast<QWidget*>(baudEdit_)})
        w->setVisible(serial);
    interfaceLabel_->setVisible(used.CanInterface);
    interfaceList_->setVisible(used.CanInterface);
    bitrateLabel_->setVisible(used.CanBitrate);
    bitrateList_->setVisible(used.CanBitrate);
    listenOnly_->setVisible(used.ListenOnly);
    setFixedSize(dialogWidth, y + kFieldHeight + kBottomMargin);
}

void TCommSettingDlg::FitListWidth(QComboBox* box) {
    QAbstractItemView* list = box->view();
    const QFontMetrics fm(list->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(box->itemText(i)));
    // Room for the item's own margins, the list's frame and a vertical scroll bar.
    const int chrome = 4 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2 * list->frameWidth() +
                       list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    list->setMinimumWidth(std::max(box->width(), widest + chrome));
}

void TCommSettingDlg::cxButtonOKClick() {
    const AdapterChoice chosen = ShownChoice();
    const AdapterSettingsUsed& used = SettingsOf(chosen.Kind);
    QString port = portList_->currentText().trimmed();
    if (used.CanInterface && chosen.Interface.isEmpty()) {
        prompter_.ErrorReport(QStringLiteral("串口配置未保存：没有选择CAN接口"),
                              QStringLiteral("请在列表中选择一个CAN接口，或输入接口名称。"));
        return;
    }
    if (used.SerialPort && port.isEmpty()) {
        prompter_.ErrorReport(QStringLiteral("串口配置未保存：没有选择串口"),
                              QStringLiteral("请在列表中选择一个串口，或输入串口设备的路径。"));
        return;
    }
    // A serial port not shown stays as stored for the kinds on a serial port.
    if (port.isEmpty()) port = SelectedPort;
    bool isNumber = false;
    int32_t baudRate = baudEdit_->text().trimmed().toInt(&isNumber, 10);
    if (!isNumber) baudRate = kFallbackBaudRate;

    AdapterSettings adapter;
    adapter.Adapter = static_cast<int32_t>(chosen.Kind);
    adapter.CanBitrate = chosen.Bitrate;
    adapter.ListenOnly = chosen.ListenOnly;
    adapter.CanInterface = chosen.Interface;
    if (!ReportFailure(prompter_, QStringLiteral("保存串口配置失败"), [&] {
            // The adapter and its port are one choice: both are stored or neither. The adapter's
            // write goes first, as it gives an emptied table its row back for the port as well.
            ConfigTransaction transaction(db_);
            WriteAdapterSettings(query_, adapter);
            WritePortSettings(query_, port, baudRate);
            transaction.Commit();
        }))
        return;
    // Only what was stored becomes what the open command uses.
    SelectedPort = port;
    SelectedBaudRate = baudRate;
    SelectedKind = chosen.Kind;
    SelectedBitrate = chosen.Bitrate;
    SelectedListenOnly = chosen.ListenOnly;
    SelectedInterface = chosen.Interface;
    accept();
}

void TCommSettingDlg::cxButtonCancelClick() {
    reject();
}

AdapterDesc TCommSettingDlg::SelectedAdapter() const {
    const AdapterKindInfo& kind = WindowAdapterKinds().Of(SelectedKind);
    AdapterDesc adapter;
    adapter.Kind = SelectedKind;
    if (kind.Settings.SerialPort) {
        adapter.Port = SelectedPort.trimmed().toStdString();
        adapter.BaudRate = SelectedBaudRate;
    }
    if (kind.Settings.CanBitrate)
        adapter.Bitrate = SelectedBitrate != 0 ? SelectedBitrate : kind.DefaultBitrate;
    if (kind.Settings.ListenOnly) adapter.ListenOnly = SelectedListenOnly;
    if (kind.Settings.CanInterface) SplitInterface(SelectedInterface, &adapter.Plugin, &adapter.Interface);
    return adapter;
}

QString TCommSettingDlg::BitrateText(uint32_t bitrate) {
    if (bitrate >= 1000000 && bitrate % 1000000 == 0)
        return QString::number(bitrate / 1000000) + QStringLiteral(" Mbit/s");
    if (bitrate >= 1000 && bitrate % 1000 == 0)
        return QString::number(bitrate / 1000) + QStringLiteral(" kbit/s");
    return QString::number(bitrate) + QStringLiteral(" bit/s");
}

void TCommSettingDlg::SplitInterface(const QString& text, std::string* plugin, std::string* interfaceName) {
    const QString name = text.trimmed();
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        *plugin = "socketcan";
        *interfaceName = name.toStdString();
        return;
    }
    *plugin = name.left(colon).toStdString();
    *interfaceName = name.mid(colon + 1).toStdString();
}

void TCommSettingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    ReportFailure(prompter_, QStringLiteral("读取串口配置失败"), [this] { ShowStep(); });
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
