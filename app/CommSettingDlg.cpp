#include "CommSettingDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <algorithm>

#include "ConfigStore.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RtCom.h"

namespace {
QString ResolvedPath(const QString& port) {
    return QString::fromStdString(RT_COM::ResolvePortPath(port.trimmed().toStdString()));
}
}  // namespace

TCommSettingDlg::TCommSettingDlg(ConfigDatabase& db, Prompter& prompter, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      query_(db),
      prompter_(prompter),
      listPorts_(&RT_COM::EnumComPorts) {
    setObjectName(QStringLiteral("CommSettingDlg"));
    setWindowTitle(QStringLiteral("串口配置"));
    setModal(true);
    setFixedSize(219, 118);

    auto* portLabel = new QLabel(QStringLiteral("串口号："), this);
    portLabel->setGeometry(8, 12, 56, 20);
    portList_ = new QComboBox(this);
    portList_->setObjectName(QStringLiteral("ComboBoxPort"));
    // Virtual and symlinked ports are real use: a typed device path is accepted as well.
    portList_->setEditable(true);
    portList_->setInsertPolicy(QComboBox::NoInsert);
    portList_->setGeometry(64, 10, 96, 24);
    portLabel->setBuddy(portList_);
    // Device paths are longer than the box: the list opens as wide as its longest entry, and the
    // whole text is on the tool tip.
    portList_->view()->setTextElideMode(Qt::ElideNone);
    connect(portList_, &QComboBox::currentTextChanged, portList_,
            [this](const QString& text) { portList_->setToolTip(text); });
    refreshButton_ = new QPushButton(QStringLiteral("刷新"), this);
    refreshButton_->setObjectName(QStringLiteral("ButtonRefresh"));
    refreshButton_->setAutoDefault(false);
    refreshButton_->setGeometry(164, 10, 48, 24);

    auto* baudLabel = new QLabel(QStringLiteral("波特率："), this);
    baudLabel->setGeometry(8, 46, 56, 20);
    baudEdit_ = new QLineEdit(this);
    baudEdit_->setObjectName(QStringLiteral("EditBaudRate"));
    baudEdit_->setGeometry(64, 44, 96, 24);
    baudLabel->setBuddy(baudEdit_);

    okButton_ = new QPushButton(QStringLiteral("确定"), this);
    okButton_->setObjectName(QStringLiteral("cxButtonOK"));
    okButton_->setDefault(true);
    okButton_->setGeometry(36, 82, 70, 26);
    cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
    cancelButton_->setObjectName(QStringLiteral("cxButtonCancel"));
    cancelButton_->setAutoDefault(false);
    cancelButton_->setGeometry(116, 82, 70, 26);

    connect(refreshButton_, &QPushButton::clicked, this, [this] {
        ReportFailure(prompter_, QStringLiteral("刷新串口列表失败"), [this] { RefreshPortList(); });
    });
    connect(okButton_, &QPushButton::clicked, this, &TCommSettingDlg::cxButtonOKClick);
    connect(cancelButton_, &QPushButton::clicked, this, &TCommSettingDlg::cxButtonCancelClick);

    RefreshPortList();
}

void TCommSettingDlg::SetPortLister(PortLister lister) {
    listPorts_ = lister ? std::move(lister) : PortLister(&RT_COM::EnumComPorts);
}

void TCommSettingDlg::RefreshPortList() {
    portList_->clear();
    for (const std::string& name : listPorts_())
        portList_->addItem(QString::fromStdString(name));
    // The box selects its first entry when an empty list gains items; without a stored port no
    // entry may be selected, or "确定" would store a port the user never chose.
    portList_->setCurrentIndex(-1);
    portList_->setEditText(QString());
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
    baudEdit_->setText(QString::number(SelectedBaudRate));
    SelectStoredPort();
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
    FitListWidth();
}

void TCommSettingDlg::FitListWidth() {
    QAbstractItemView* list = portList_->view();
    const QFontMetrics fm(list->font());
    int widest = 0;
    for (int i = 0; i < portList_->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(portList_->itemText(i)));
    // Room for the item's own margins, the list's frame and a vertical scroll bar.
    const int chrome = 4 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2 * list->frameWidth() +
                       list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    list->setMinimumWidth(std::max(portList_->width(), widest + chrome));
}

void TCommSettingDlg::cxButtonOKClick() {
    const QString port = portList_->currentText().trimmed();
    if (port.isEmpty()) {
        prompter_.ErrorReport(QStringLiteral("串口配置未保存：没有选择串口"),
                              QStringLiteral("请在列表中选择一个串口，或输入串口设备的路径。"));
        return;
    }
    bool isNumber = false;
    int32_t baudRate = baudEdit_->text().trimmed().toInt(&isNumber, 10);
    if (!isNumber) baudRate = kFallbackBaudRate;

    if (!ReportFailure(prompter_, QStringLiteral("保存串口配置失败"),
                       [&] { WritePortSettings(query_, port, baudRate); }))
        return;
    // Only what was stored becomes what the open command uses.
    SelectedPort = port;
    SelectedBaudRate = baudRate;
    accept();
}

void TCommSettingDlg::cxButtonCancelClick() {
    reject();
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
