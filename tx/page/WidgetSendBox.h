#pragma once
// A page's "发送控制" box built from widgets: the send button, the frame format and frame type
// boxes of a data-group page with their labels, the timed-send check box, the interval edit and
// its labels. It is the SendBox through which the engine reads them.

#include <QGroupBox>
#include <functional>

#include "RowFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class WidgetSendBox : public QGroupBox, public SendBox {
    Q_OBJECT
public:
    // The component names of the box and its controls. The frame boxes exist when formatBox is
    // not empty (data-group pages).
    struct Names {
        QString box, sendButton, autoSendCheck, intervalEdit, intervalLabel, unitLabel;
        QString formatBox, typeBox, formatLabel, typeLabel;
    };
    static Names BasicNames();
    // A data-group page's box: prefix (the tab's name) + "cxGroupBox", "cxButtonSend" ...
    static Names PageNames(const QString& prefix);

    explicit WidgetSendBox(const Names& names, QWidget* parent = nullptr);

    // RenameSendControl: every control takes names built from the new prefix.
    void Rename(const QString& prefix);

    QPushButton* SendButton() const { return sendButton_; }
    QCheckBox* AutoSendCheck() const { return autoSendCheck_; }
    void SetFocusCell(std::function<void(int, int)> focus) { focusCell_ = std::move(focus); }

    bool AutoSendChecked() const override;
    QString IntervalText() const override;
    bool SendButtonEnabled() const override;
    void SetSendEnabled(bool enabled) override;
    void SetSendDisabledReason(const QString& why) override;
    void UntickAutoSend() override;
    QString FormatText() const override;
    QString TypeText() const override;
    void FocusCell(int row, int column) override;

private:
    void ApplyNames(const Names& names);

    QPushButton* sendButton_;
    QCheckBox* autoSendCheck_;
    QLineEdit* intervalEdit_;
    QLabel* intervalLabel_;
    QLabel* unitLabel_;
    QComboBox* formatBox_ = nullptr;
    QComboBox* typeBox_ = nullptr;
    QLabel* formatLabel_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    std::function<void(int, int)> focusCell_;
};
