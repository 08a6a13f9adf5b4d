#pragma once
// The status bar's state light: one small round lamp, green, yellow or red.

#include <QWidget>

#include "LinkStatus.h"

class StatusLamp : public QWidget {
    Q_OBJECT
public:
    explicit StatusLamp(QWidget* parent = nullptr);

    LampState State() const { return state_; }
    void SetState(LampState state);

    QSize sizeHint() const override { return {18, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LampState state_ = LampState::Green;
};
