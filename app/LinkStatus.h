#pragma once
// The health of the link as the status bar shows it every 100 ms: the counters line, the lamp
// and its text, the count of sends that never reached the line, and the CAN controller's errors.
// Kept apart from the widgets so that its rules can be exercised tick by tick.
//
// Threads: user-interface thread only (the counters and the health view it is given were read
// without a lock).

#include <QString>
#include <cstdint>

#include "AdapterKinds.h"
#include "CanLink.h"

enum class LampState { Green, Yellow, Red };

struct LinkCounters {
    uint64_t RxPackages = 0;
    uint64_t TxPackages = 0;
    uint64_t RxBytes = 0;
    uint64_t TxBytes = 0;
    uint64_t LostPackages = 0;
};

class LinkStatus {
public:
    // What the lamp stands for, most urgent first.
    enum class Condition {
        LinkBroken,      // the line hung up or keeps failing: the kind's own text
        BusOff,          // the CAN controller left the bus: "CAN总线关闭"
        AdapterStalled,  // the adapter takes no bytes and sends are refused: "适配器未接收数据"
        PackagesLost,    // "数据包丢失"
        ReceiveTimeout,  // "接收数据超时，请检查设置"
        Normal,          // "正常"
    };

    struct Shown {
        QString CountersLine;
        LampState Lamp;
        Condition Health;
        QString HealthText;
        // "发送丢弃:" + count of refused and dropped sends; empty (label hidden) while 0.
        QString SendDroppedText;
        // The error frames by kind and SLCAN's status flags; empty (label hidden) while the
        // adapter reported none.
        QString CanErrorsText;
    };

    // One status tick. A broken line wins over a bus-off controller, which wins over a stalled
    // adapter, which wins over the receive rules: a new loss wins over a timeout, and the timeout
    // needs more than 10 unanswered remote frames for more than 50 consecutive ticks. The receive
    // rules keep their state (the loss mark, the timeout count) on every tick, whatever the lamp
    // shows. The adapter's kind names what broke: the serial port or the CAN interface.
    Shown Tick(const LinkCounters& counters, int32_t pendingRemoteCount, const LinkHealth& health = {},
               AdapterKind kind = kDefaultAdapterKind);

    // "清空计数" restarts the loss mark with the counters, so that the first loss after a clear
    // shows at once.
    void ResetLossMark() { LastLostCount = 0; }

    // Counters as unsigned 64-bit decimals: a 32-bit view goes negative after 2 GiB.
    static QString CountersLine(const LinkCounters& counters);
    static QString HealthText(Condition condition, AdapterKind kind = kDefaultAdapterKind);
    static LampState Lamp(Condition condition);
    // The text of the receive rules' lamp states (green, yellow, red timeout).
    static QString HealthText(LampState lamp);
    static QString SendDroppedText(const LinkHealth& health);
    // "错误帧: 总线关闭 1, 错误被动 2, 仲裁丢失 0, 控制器 0" while any count is above 0, and
    // "SLCAN状态: 0x04" while the flags are known, side by side.
    static QString CanErrorsText(const LinkHealth& health);

    int32_t TimeoutTicks = 0;
    uint64_t LastLostCount = 0;

    static constexpr int32_t kPendingLimit = 10;
    static constexpr int32_t kTimeoutTickLimit = 50;
};
