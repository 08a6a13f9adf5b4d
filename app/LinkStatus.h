#pragma once
// The health of the link as the status bar shows it every 100 ms: the counters line, the lamp
// and its text. Kept apart from the widgets so that its rules can be exercised tick by tick.
//
// Threads: user-interface thread only (the counters it is given were read without a lock).

#include <QString>
#include <cstdint>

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
    struct Shown {
        QString CountersLine;
        LampState Lamp;
        QString HealthText;
    };

    // One status tick. A new loss wins over a timeout; the timeout needs more than 10
    // unanswered remote frames for more than 50 consecutive ticks.
    Shown Tick(const LinkCounters& counters, int32_t pendingRemoteCount);

    // "清空计数" restarts the loss mark with the counters, so that the first loss after a clear
    // shows at once.
    void ResetLossMark() { LastLostCount = 0; }

    // Counters as unsigned 64-bit decimals: a 32-bit view goes negative after 2 GiB.
    static QString CountersLine(const LinkCounters& counters);
    static QString HealthText(LampState lamp);

    int32_t TimeoutTicks = 0;
    uint64_t LastLostCount = 0;

    static constexpr int32_t kPendingLimit = 10;
    static constexpr int32_t kTimeoutTickLimit = 50;
};
