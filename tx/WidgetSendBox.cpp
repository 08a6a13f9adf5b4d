#include "WidgetSendBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "TxMasks.h"

WidgetSendBox::Names WidgetSendBox::BasicNames() {
    return {QStringLiteral("cxGroupBoxDefault"),          QStringLiteral("cxButtonSendDefault"),
            QStringLiteral("cxCheckBoxAutoSendDefault"),  QStringLiteral("cxMaskEditSendIntervalDefault"),
            QStringLiteral("cxLabelSendIntervalDefault"), QStringLiteral("cxLabelSendIntervalUnit")};
}

WidgetSendBox::Names WidgetSendBox::PageNames(const QString& prefix) {
    return {prefix + "cxGroupBox",          prefix + "cxButtonSend",
            prefix + "cxCheckBoxAutoSend",  prefix + "cxMaskEditSendInterval",
            prefix + "cxLabelSendInterval", prefix + "cxLabelSendIntervalUnit"};
}

WidgetSendBox::WidgetSendBox(const Names& names, QWidget* parent)
    : QGroupBox(QStringLiteral("发送控制"), parent) {
    setObjectName(names.box);
    setFixedWidth(158);
    setMinimumHeight(136);

    autoSendCheck_ = new QCheckBox(QStringLiteral("定时发送"), this);
    autoSendCheck_->setObjectName(names.autoSendCheck);
    autoSendCheck_->setGeometry(16, 60, 121, 19);
    autoSendCheck_->setEnabled(false);

    intervalLabel_ = new QLabel(QStringLiteral("发送间隔"), this);
    intervalLabel_->setObjectName(names.intervalLabel);
    intervalLabel_->move(16, 84);
    intervalLabel_->adjustSize();

    intervalEdit_ = new QLineEdit(QStringLiteral("1000"), this);
    intervalEdit_->setObjectName(names.intervalEdit);
    intervalEdit_->setGeometry(72, 83, 49, 21);
    intervalEdit_->setValidator(
        new QRegularExpressionValidator(AnchoredMask(TxMasks::kInterval), intervalEdit_));

    unitLabel_ = new QLabel(QStringLiteral("ms"), this);
    unitLabel_->setObjectName(names.unitLabel);
    unitLabel_->move(127, 84);
    unitLabel_->adjustSize();

    sendButton_ = new QPushButton(QStringLiteral("发送"), this);
    sendButton_->setObjectName(names.sendButton);
    sendButton_->setGeometry(80, 105, 65, 22);
    sendButton_->setEnabled(false);

    setTabOrder(sendButton_, autoSendCheck_);
    setTabOrder(autoSendCheck_, intervalEdit_);
}

bool WidgetSendBox::AutoSendChecked() const {
    return autoSendCheck_->isChecked();
}

QString WidgetSendBox::IntervalText() const {
    return intervalEdit_->text();
}

bool WidgetSendBox::SendButtonEnabled() const {
    return sendButton_->isEnabled();
}

void WidgetSendBox::SetSendEnabled(bool enabled) {
    sendButton_->setEnabled(enabled);
    autoSendCheck_->setEnabled(enabled);
}

void WidgetSendBox::FocusCell(int row, int column) {
    if (focusCell_) focusCell_(row, column);
}
