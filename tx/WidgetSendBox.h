#pragma once
// A page's "发送控制" box built from widgets: the send button, the timed-send check box, the
// interval edit and its labels. It is the SendBox through which the engine reads them.

#include <QGroupBox>
#include <functional>

#include "SendControl.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class WidgetSendBox : public QGroupBox, public SendBox {
    Q_OBJECT
public:
    // The component names of the box and its controls.
    struct Names {
        QString box, sendButton, autoSendCheck, intervalEdit, intervalLabel, unitLabel;
    };
    static Names BasicNames();
    // A data-group page's box: prefix (the tab's name) + "cxGroupBox", "cxButtonSend" ...
    static Names PageNames(const QString& prefix);

    explicit WidgetSendBox(const Names& names, QWidget* parent = nullptr);

    QPushButton* SendButton() const { return sendButton_; }
    QCheckBox* AutoSendCheck() const { return autoSendCheck_; }
    QLineEdit* IntervalEdit() const { return intervalEdit_; }
    void SetFocusCell(std::function<void(int, int)> focus) { focusCell_ = std::move(focus); }

    bool AutoSendChecked() const override;
    QString IntervalText() const override;
    bool SendButtonEnabled() const override;
    void SetSendEnabled(bool enabled) override;
    void FocusCell(int row, int column) override;

private:
    QPushButton* sendButton_;
    QCheckBox* autoSendCheck_;
    QLineEdit* intervalEdit_;
    QLabel* intervalLabel_;
    QLabel* unitLabel_;
    std::function<void(int, int)> focusCell_;
};
