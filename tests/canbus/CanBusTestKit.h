#pragma once
// What the canbus tests share: waiting while the main thread's event loop runs, a free TCP port
// for a virtualcan bus, records to send, and a peer device on the main thread.

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "CanMessage.h"

// Runs the main thread's events until pred holds (true) or the limit passes (false).
bool SpinUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(5));

// A TCP port on 127.0.0.1 that no one listens on now.
quint16 FreeTcpPort();

CanMessage MakeMessage(uint32_t id, std::vector<uint8_t> data, bool extended = false, bool remote = false);

// A device on the main thread that keeps every frame it receives with the moment it saw it. A
// virtualcan device connects as the links' do (ConnectVirtualCanDevice).
struct PeerDevice {
    struct Seen {
        QCanBusFrame frame;
        std::chrono::steady_clock::time_point at;
    };
    std::unique_ptr<QCanBusDevice> device;
    std::vector<Seen> seen;

    // Opens plugin:interface and waits until it is connected; false when it is not.
    bool Open(const QString& plugin, const QString& interface);
};
