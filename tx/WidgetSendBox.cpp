/*
 * Builds a fixed-width group box holding a send button, a timed-send check box and an interval
 * line edit with its two labels, and answers the SendBox interface from their state. The component
 * names come from a Names set: BasicNames gives the basic page's fixed names, and PageNames puts a
 * tab's prefix before each name. The button and the check box start disabled and are switched
 * together by SetSendEnabled. FocusCell does nothing until a callback is given through
 * SetFocusCell.
 */
#include "WidgetSendBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "TxMasks.h"

WidgetSendBox::Names WidgetSendBox::BasicNames() {
    return {QStringLiteral("cxGroupBoxDefault"),          QStringLiteral("cxButtonSendDefault"),
            QStringLiteral("cxCheckBoxAutoSendDefault"),  QStringLiteral("cxMaskEditSendIntervalDefault"),
            QStringLiteral("cxLabelSendIntervalDefault"), QStringLiteral("cxLabelSendIntervalUnit")};
}

// Example: prefix "Page1" gives box "Page1cxGroupBox" and unit label
// "Page1cxLabelSendIntervalUnit".
WidgetSendBox::Names WidgetSendBox::PageNames(const QString& prefix) {
    return {prefix + "cxGroupBox",          prefix + "cxButtonSend",
            prefix + "cxCheckBoxAutoSend",  prefix + "cxMaskEditSendInterval",
            prefix + "cxLabelSendInterval", prefix + "cxLabelSendIntervalUnit"};
}

WidgetSendBox::WidgetSendBox(const Names& names, QWidget* parent)
    : QGroupBox(QStringLiteral("发送控制"), parent) {
    setObjectName(names.box);
    setFixedWidth(158);

    sendButton_ = new QPushButton(QStringLiteral("发送"), this);
    sendButton_->setObjectName(names.sendButton);
    // Stays disabled, together with the check box, until SetSendEnabled(true).
    sendButton_->setEnabled(false);

    autoSendCheck_ = new QCheckBox(QStringLiteral("定时发送"), this);
    autoSendCheck_->setObjectName(names.autoSendCheck);
    autoSendCheck_->setEnabled(false);

    intervalLabel_ = new QLabel(QStringLiteral("发送间隔"), this);
    intervalLabel_->setObjectName(names.intervalLabel);

    // Starts at 1000, shown beside the "ms" unit label.
    intervalEdit_ = new QLineEdit(QStringLiteral("1000"), this);
    intervalEdit_->setObjectName(names.intervalEdit);
    // The validator is a child of the edit, so Qt deletes it with the edit.
    intervalEdit_->setValidator(
        new QRegularExpressionValidator(AnchoredMask(TxMasks::kInterval), intervalEdit_));

    unitLabel_ = new QLabel(QStringLiteral("ms"), this);
    unitLabel_->setObjectName(names.unitLabel);

    // The button first, where the eye lands; the timed-send switch and its interval below it.
    auto* interval = new QHBoxLayout;
    interval->setContentsMargins(0, 0, 0, 0);
    interval->addWidget(intervalLabel_);
    // Stretch factor 1 gives the edit the row's spare width between the two labels.
    interval->addWidget(intervalEdit_, 1);
    interval->addWidget(unitLabel_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->addWidget(sendButton_);
    column->addWidget(autoSendCheck_);
    column->addLayout(interval);
    // The trailing stretch keeps the controls at the top when the box is taller than they need.
    column->addStretch(1);

    // Tab moves from the button to the switch and then to the interval; the labels take no focus.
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
    // The switch follows the button, so timed sending cannot be toggled while sending is disabled.
    autoSendCheck_->setEnabled(enabled);
}

void WidgetSendBox::FocusCell(int row, int column) {
    // Without a callback set through SetFocusCell, the request is dropped.
    if (focusCell_) focusCell_(row, column);
}
