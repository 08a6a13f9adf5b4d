#include "LinkStatus.h"

#include <limits>

LinkStatus::Shown LinkStatus::Tick(const LinkCounters& counters, int32_t pendingRemoteCount) {
    if (pendingRemoteCount > kPendingLimit) {
        if (TimeoutTicks < std::numeric_limits<int32_t>::max()) ++TimeoutTicks;
    } else {
        TimeoutTicks = 0;
    }

    LampState lamp = LampState::Green;
    if (counters.LostPackages > LastLostCount) {
        LastLostCount = counters.LostPackages;
        lamp = LampState::Yellow;
    } else if (TimeoutTicks > kTimeoutTickLimit) {
        lamp = LampState::Red;
    }
    return {CountersLine(counters), lamp, HealthText(lamp)};
}

QString LinkStatus::CountersLine(const LinkCounters& c) {
    return QStringLiteral("RxMsgs:%1, TxMsgs:%2, RxBytes:%3, TxBytes:%4")
        .arg(c.RxPackages)
        .arg(c.TxPackages)
        .arg(c.RxBytes)
        .arg(c.TxBytes);
}

QString LinkStatus::HealthText(LampState lamp) {
    switch (lamp) {
        case LampState::Yellow:
            return QStringLiteral("数据包丢失");
        case LampState::Red:
            return QStringLiteral("接收数据超时，请检查设置");
        case LampState::Green:
            break;
    }
    return QStringLiteral("正常");
}
