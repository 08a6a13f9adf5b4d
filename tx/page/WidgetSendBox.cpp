/*
 * Builds a page's send box as a vertical column of widgets and names them all through ApplyNames.
 * The frame format and type boxes are created only when Names has a non-empty formatBox. The send
 * button and check box start disabled until SetSendEnabled turns them on. The SendBox overrides
 * read or set those widgets directly. Rename rebuilds every name from PageNames.
 */
#include "WidgetSendBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>

#include "EditMasks.h"
#include "TxColumns.h"

// The last four names are empty, so a box built with these names gets no format or type boxes.
WidgetSendBox::Names WidgetSendBox::BasicNames() {
    return {QStringLiteral("cxGroupBoxDefault"),
            QStringLiteral("cxButtonSendDefault"),
            QStringLiteral("cxCheckBoxAutoSendDefault"),
            QStringLiteral("cxMaskEditSendIntervalDefault"),
            QStringLiteral("cxLabelSendIntervalDefault"),
            QStringLiteral("cxLabelSendIntervalUnit"),
            {},
            {},
            {},
            {}};
}

// For example, prefix "TxA" gives "TxAcxButtonSend".
WidgetSendBox::Names WidgetSendBox::PageNames(const QString& prefix) {
    return {prefix + "cxGroupBox",          prefix + "cxButtonSend",
            prefix + "cxCheckBoxAutoSend",  prefix + "cxMaskEditSendInterval",
            prefix + "cxLabelSendInterval", prefix + "cxLabelSendIntervalUnit",
            prefix + "cxComboBoxFormat",    prefix + "cxComboBoxType",
            prefix + "cxLabelFormat",       prefix + "cxLabelType"};
}

namespace {
// The interval edit holds a count of milliseconds: its natural width is that of a few digits,
// not the generic line edit's seventeen characters, so the box stays narrow beside the grid.
class IntervalEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // The text width is the advance of seven zeros plus the text margins plus 4. The style adds
    // the frame to that, and the result is capped at the normal line-edit width; the height is
    // left unchanged.
    QSize sizeHint() const override {
        // The widget is polished first so that the font and style are final before measuring.
        ensurePolished();
        const QMargins m = textMargins();
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QSize text(
            fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + m.left() + m.right() + 4,
            QLineEdit::sizeHint().height());
        const QSize framed = style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
        return {std::min(framed.width(), QLineEdit::sizeHint().width()), QLineEdit::sizeHint().height()};
    }
    // The minimum equals the hint, so layouts cannot squeeze the edit below seven digits.
    QSize minimumSizeHint() const override { return sizeHint(); }
};
}  // namespace

WidgetSendBox::WidgetSendBox(const Names& names, QWidget* parent)
    : QGroupBox(QStringLiteral("发送控制"), parent) {
    // The box is as wide as its controls need, and never narrower than the designed 158 pixels.
    setMinimumWidth(158);
    // A Fixed horizontal policy makes the box's width its size hint, and never less than the
    // minimum set above.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    sendButton_ = new QPushButton(QStringLiteral("发送"), this);
    // Both send controls stay disabled until SetSendEnabled(true).
    sendButton_->setEnabled(false);

    autoSendCheck_ = new QCheckBox(QStringLiteral("定时发送"), this);
    autoSendCheck_->setEnabled(false);

    intervalLabel_ = new QLabel(QStringLiteral("发送间隔"), this);
    intervalEdit_ = new IntervalEdit(QStringLiteral("1000"), this);
    // The validator is a child of the edit and accepts only text that matches the anchored
    // interval mask.
    intervalEdit_->setValidator(
        new QRegularExpressionValidator(AnchoredMask(masks::kInterval), intervalEdit_));
    intervalLabel_->setBuddy(intervalEdit_);
    unitLabel_ = new QLabel(QStringLiteral("ms"), this);

    // A data-group page's frame format and type at the top, the timed-send switch and its
    // interval below them, the send button at the bottom. The page is only a little taller than
    // the controls at their natural heights: they are packed as tightly as the designed box, and
    // whatever height is left is shared out between them.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 0, 6, 0);
    column->setSpacing(0);
    if (!names.formatBox.isEmpty()) {
        formatLabel_ = new QLabel(QStringLiteral("帧格式"), this);
        formatBox_ = new QComboBox(this);
        formatBox_->addItems({TxTexts::kStandardFrame, TxTexts::kExtendedFrame});
        // A new data-group box starts on an extended data frame.
        formatBox_->setCurrentText(TxTexts::kExtendedFrame);
        formatLabel_->setBuddy(formatBox_);
        typeLabel_ = new QLabel(QStringLiteral("帧类型"), this);
        typeBox_ = new QComboBox(this);
        typeBox_->addItems({TxTexts::kDataFrame, TxTexts::kRemoteFrame});
        typeBox_->setCurrentText(TxTexts::kDataFrame);
        typeLabel_->setBuddy(typeBox_);
        auto* frame = new QGridLayout;
        frame->setContentsMargins(0, 0, 0, 0);
        frame->setHorizontalSpacing(6);
        frame->setVerticalSpacing(1);
        frame->addWidget(formatLabel_, 0, 0);
        frame->addWidget(formatBox_, 0, 1);
        frame->addWidget(typeLabel_, 1, 0);
        frame->addWidget(typeBox_, 1, 1);
        frame->setColumnStretch(1, 1);
        column->addLayout(frame);
        // The stretches share out the spare height between the control groups.
        column->addStretch(1);
    }
    column->addWidget(autoSendCheck_);
    column->addStretch(1);
    auto* interval = new QHBoxLayout;
    interval->setContentsMargins(0, 0, 0, 0);
    interval->setSpacing(4);
    interval->addWidget(intervalLabel_);
    interval->addWidget(intervalEdit_);
    interval->addWidget(unitLabel_);
    interval->addStretch(1);
    column->addLayout(interval);
    column->addStretch(1);
    column->addWidget(sendButton_, 0, Qt::AlignRight);

    // Keyboard order runs send, check box, interval, then format and type, which is not the
    // top-to-bottom visual order.
    setTabOrder(sendButton_, autoSendCheck_);
    setTabOrder(autoSendCheck_, intervalEdit_);
    if (formatBox_) {
        setTabOrder(intervalEdit_, formatBox_);
        setTabOrder(formatBox_, typeBox_);
    }
    // Names are applied last, once the optional frame boxes exist.
    ApplyNames(names);
}

void WidgetSendBox::ApplyNames(const Names& names) {
    setObjectName(names.box);
    sendButton_->setObjectName(names.sendButton);
    autoSendCheck_->setObjectName(names.autoSendCheck);
    intervalEdit_->setObjectName(names.intervalEdit);
    intervalLabel_->setObjectName(names.intervalLabel);
    unitLabel_->setObjectName(names.unitLabel);
    // formatBox_ is set only when the frame boxes were built, and then all four frame widgets
    // exist.
    if (formatBox_) {
        formatBox_->setObjectName(names.formatBox);
        typeBox_->setObjectName(names.typeBox);
        formatLabel_->setObjectName(names.formatLabel);
        typeLabel_->setObjectName(names.typeLabel);
    }
}

void WidgetSendBox::Rename(const QString& prefix) {
    ApplyNames(PageNames(prefix));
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

void WidgetSendBox::UntickAutoSend() {
    // The blocker suppresses toggled until the end of the scope, so unticking from code does not
    // reach TxPage's AutoSendClicked connection.
    const QSignalBlocker quiet(autoSendCheck_);
    autoSendCheck_->setChecked(false);
}

void WidgetSendBox::SetSendDisabledReason(const QString& why) {
    // A disabled control still shows its tool tip, and screen readers read the description.
    for (QWidget* control : {static_cast<QWidget*>(sendButton_), static_cast<QWidget*>(autoSendCheck_)}) {
        control->setToolTip(why);
        control->setAccessibleDescription(why);
    }
}

QString WidgetSendBox::FormatText() const {
    // This gives an empty string on the basic box, which has no frame boxes.
    return formatBox_ ? formatBox_->currentText() : QString();
}

QString WidgetSendBox::TypeText() const {
    return typeBox_ ? typeBox_->currentText() : QString();
}

void WidgetSendBox::FocusCell(int row, int column) {
    // This does nothing until SetFocusCell has installed a callback.
    if (focusCell_) focusCell_(row, column);
}
