#include "StatusLamp.h"

#include <QPainter>
#include <QRadialGradient>

StatusLamp::StatusLamp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusLamp"));
    setFixedSize(sizeHint());
    // Named before the first status tick: green means the state of a closed port, "正常".
    SetState(state_, LinkStatus::HealthText(state_));
}

void StatusLamp::SetState(LampState state, const QString& text) {
    if (text != text_) {
        text_ = text;
        // The name is the state itself; the description says what kind of control tells it.
        setAccessibleName(text);
        setAccessibleDescription(QStringLiteral("状态指示灯：") + text);
        setToolTip(text);
    }
    if (state == state_) return;
    state_ = state;
    update();
}

void StatusLamp::paintEvent(QPaintEvent*) {
    QColor colour;
    switch (state_) {
        case LampState::Green:
            colour = QColor(0, 190, 0);
            break;
        case LampState::Yellow:
            colour = QColor(240, 200, 0);
            break;
        case LampState::Red:
            colour = QColor(220, 0, 0);
            break;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal d = qMin(width(), height()) - 4.0;
    const QRectF lamp((width() - d) / 2, (height() - d) / 2, d, d);
    QRadialGradient shine(lamp.center() - QPointF(d / 5, d / 5), d / 1.5);
    shine.setColorAt(0, colour.lighter(170));
    shine.setColorAt(1, colour.darker(120));
    painter.setPen(QPen(colour.darker(180), 1));
    painter.setBrush(shine);
    painter.drawEllipse(lamp);
}
