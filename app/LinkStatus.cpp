/*
 * Turns each status tick's counters and link health into the status bar's texts, the lamp and the
 * condition. Tick keeps two things across calls: the run of ticks with pendingRemoteCount over
 * kPendingLimit, and the last lost-package count seen. The health faults override the conditions
 * that come from the counters.
 */
#include "LinkStatus.h"

#include <QStringList>
#include <limits>

#include "AdapterFactory.h"

LinkStatus::Shown LinkStatus::Tick(const LinkCounters& counters, int32_t pendingRemoteCount,
                                   const LinkHealth& health, AdapterKind kind) {
    if (pendingRemoteCount > kPendingLimit) {
        // The count saturates instead of overflowing during a long stall.
        if (TimeoutTicks < std::numeric_limits<int32_t>::max()) ++TimeoutTicks;
    } else {
        TimeoutTicks = 0;
    }

    Condition condition = Condition::Normal;
    // Only growth since the last tick counts, and the stored count follows it, so one loss shows
    // for a single tick.
    if (counters.LostPackages > LastLostCount) {
        LastLostCount = counters.LostPackages;
        condition = Condition::PackagesLost;
    } else if (TimeoutTicks > kTimeoutTickLimit) {
        condition = Condition::ReceiveTimeout;
    }
    // Health outranks the counters, in this order: broken link, then bus off, then stalled sender.
    if (health.Down())
        condition = Condition::LinkBroken;
    else if (health.BusOff)
        condition = Condition::BusOff;
    else if (health.SendStalled)
        condition = Condition::AdapterStalled;

    return {CountersLine(counters),      Lamp(condition),         condition,
            HealthText(condition, kind), SendDroppedText(health), CanErrorsText(health)};
}

QString LinkStatus::CountersLine(const LinkCounters& c) {
    return QStringLiteral("RxMsgs:%1, TxMsgs:%2, RxBytes:%3, TxBytes:%4")
        .arg(c.RxPackages)
        .arg(c.TxPackages)
        .arg(c.RxBytes)
        .arg(c.TxBytes);
}

QString LinkStatus::HealthText(Condition condition, AdapterKind kind) {
    switch (condition) {
        case Condition::LinkBroken:
            // Where the user looks: the serial port, or the CAN interface.
            return QString::fromStdString(WindowAdapterKinds().Of(kind).LinkBrokenText);
        case Condition::BusOff:
            return QStringLiteral("CAN总线关闭");
        case Condition::AdapterStalled:
            return QStringLiteral("适配器未接收数据");
        case Condition::PackagesLost:
            return QStringLiteral("数据包丢失");
        case Condition::ReceiveTimeout:
            return QStringLiteral("接收数据超时，请检查设置");
        case Condition::Normal:
            break;
    }
    return QStringLiteral("正常");
}

// Yellow is for lost packages alone, green for normal, and red for every fault.
LampState LinkStatus::Lamp(Condition condition) {
    switch (condition) {
        case Condition::PackagesLost:
            return LampState::Yellow;
        case Condition::Normal:
            return LampState::Green;
        case Condition::LinkBroken:
        case Condition::BusOff:
        case Condition::AdapterStalled:
        case Condition::ReceiveTimeout:
            break;
    }
    return LampState::Red;
}

// Maps a lamp to one condition's text, so red always reads as a receive timeout.
QString LinkStatus::HealthText(LampState lamp) {
    switch (lamp) {
        case LampState::Yellow:
            return HealthText(Condition::PackagesLost);
        case LampState::Red:
            return HealthText(Condition::ReceiveTimeout);
        case LampState::Green:
            break;
    }
    return HealthText(Condition::Normal);
}

QString LinkStatus::SendDroppedText(const LinkHealth& health) {
    // Refused and dropped sends are shown as one sum; when both are zero, nothing is shown.
    const uint64_t count = health.RefusedSends + health.DroppedSends;
    if (count == 0) return {};
    return QStringLiteral("发送丢弃:") + QString::number(count);
}

QString LinkStatus::CanErrorsText(const LinkHealth& health) {
    QStringList parts;
    // The error counts appear once any of them is nonzero, and then all four appear together.
    if (health.BusOffErrors > 0 || health.ErrorPassiveErrors > 0 || health.ArbitrationErrors > 0 ||
        health.ControllerErrors > 0) {
        parts << QStringLiteral("错误帧: 总线关闭 ") + QString::number(health.BusOffErrors) +
                     QStringLiteral(", 错误被动 ") + QString::number(health.ErrorPassiveErrors) +
                     QStringLiteral(", 仲裁丢失 ") + QString::number(health.ArbitrationErrors) +
                     QStringLiteral(", 控制器 ") + QString::number(health.ControllerErrors);
    }
    // A negative StatusFlags leaves this part out; a value of 10 shows as "0x0A".
    if (health.StatusFlags >= 0)
        parts << QStringLiteral("SLCAN状态: 0x") +
                     QStringLiteral("%1").arg(health.StatusFlags, 2, 16, QLatin1Char('0')).toUpper();
    // The parts are joined by two spaces; the text is empty when neither part applies.
    return parts.join(QStringLiteral("  "));
}
