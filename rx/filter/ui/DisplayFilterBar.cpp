/*
 * Builds the filter line and applies its text through DisplayFilter::Parse, either when typing
 * pauses for kPauseMs or at once on Enter or SetText. Each apply does one of two things. If the
 * text does not parse, it shows the errors and keeps the filter in force. Otherwise it clears the
 * error and emits Applied, but only when the text differs from the last one applied.
 */
#include "DisplayFilterBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

const QString DisplayFilterBar::kHint = QStringLiteral(
    "要显示的ID或范围，以逗号或空格分隔；前加 ! 为隐藏；ID可带 0x 前缀。例: 18FF50E5, 100-1FF, !0x7DF");
const QString DisplayFilterBar::kClearName = QStringLiteral("清除过滤");

DisplayFilterBar::DisplayFilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DisplayFilterBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(QStringLiteral("过滤:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("DisplayFilterEdit"));
    edit_->setClearButtonEnabled(true);
    // The line's clear button is Qt's own tool button: named, so a screen reader says what it does.
    if (QAction* clear = edit_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(kClearName);
        clear->setToolTip(kClearName);
        // The tool button that carries the clear action gets the same accessible name as the
        // action.
        for (QToolButton* button : edit_->findChildren<QToolButton*>())
            if (button->defaultAction() == clear) button->setAccessibleName(kClearName);
    }
    edit_->setPlaceholderText(QStringLiteral("18FF50E5, 100-1FF, !7DF"));
    edit_->setToolTip(kHint);
    // The label's buddy gives the line its accessible name.
    label->setBuddy(edit_);
    layout->addWidget(label);
    layout->addWidget(edit_, 1);

    // Single-shot and restarted on every user edit, so a text is applied kPauseMs after the last
    // keystroke, not once per key.
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, &DisplayFilterBar::Apply);
    // textEdited fires on user edits only, so the setText inside SetText does not start the timer;
    // SetText applies at once instead.
    connect(edit_, &QLineEdit::textEdited, this, [this] { pause_.start(); });
    connect(edit_, &QLineEdit::returnPressed, this, &DisplayFilterBar::Apply);
}

void DisplayFilterBar::SetText(const QString& text) {
    edit_->setText(text);
    Apply();
}

QString DisplayFilterBar::Text() const {
    return edit_->text();
}

void DisplayFilterBar::Apply() {
    // Stops a pending pause so that a text applied by Enter is not applied a second time when the
    // timer fires.
    pause_.stop();
    const QString text = edit_->text();
    QString error;
    std::optional<DisplayFilter> filter = DisplayFilter::Parse(text, &error);
    // On a parse error, applied_ and the filter in force stay as they were.
    if (!filter) {
        ShowError(error);
        return;
    }
    ShowError({});
    // Spaces at the ends do not count as a change. applied_ starts null, so the first text that
    // parses is always emitted, even an empty one.
    if (text.trimmed() == applied_.trimmed() && !applied_.isNull()) return;
    applied_ = text;
    emit Applied(std::make_shared<const DisplayFilter>(std::move(*filter)), text);
}

void DisplayFilterBar::ShowError(const QString& error) {
    // The same error is already shown, so the style and tool tip are not set again on every
    // keystroke.
    if (error == error_) return;
    error_ = error;
    edit_->setStyleSheet(
        error.isEmpty() ? QString() : QStringLiteral("QLineEdit { background: #ffc8c8; color: #a00000; }"));
    // The bad parts first, then what the line takes.
    edit_->setToolTip(error.isEmpty() ? kHint : error + QStringLiteral("\n请修改以上部分。") + kHint);
    // Empty while the text parses, so accessibility tools hear the errors only while they exist.
    edit_->setAccessibleDescription(error);
}
