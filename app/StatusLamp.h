#pragma once
// The status bar's state light: one small round lamp, green, yellow or red. It carries the state
// text beside it as its accessible name, description and tool tip, so a screen reader or a
// colour-blind user learns what the colour means.

#include <QString>
#include <QWidget>

#include "LinkStatus.h"

class StatusLamp : public QWidget {
    Q_OBJECT
public:
    explicit StatusLamp(QWidget* parent = nullptr);

    LampState State() const { return state_; }
    QString Text() const { return text_; }
    // The state and the text the status bar shows for it ("正常", "串口连接中断，请检查连接" …).
    void SetState(LampState state, const QString& text);

    QSize sizeHint() const override { return {18, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LampState state_ = LampState::Green;
    QString text_;
};
