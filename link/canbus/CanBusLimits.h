#pragma once
// How long the Qt SerialBus adapter waits, and how often it looks: limits that CanBusLink
// promises its callers and that its device thread keeps. Here so the device thread needs nothing
// of the link's own header.

#include <chrono>

struct CanBusLimits {
    // Open waits at most this long for the device thread's answer (a plugin that connects over a
    // network takes its time).
    static constexpr std::chrono::milliseconds kOpenLimit{3000};
    // Close waits at most this long for the device to confirm what it took.
    static constexpr std::chrono::milliseconds kCloseFlushLimit{1000};
    // How often the device thread looks at the interface's state.
    static constexpr std::chrono::milliseconds kHealthPeriod{250};
};
