/*
 * Shared helpers for the canbus tests: a wait that keeps the main thread's event loop running, a
 * free local TCP port, a CanMessage builder, and a peer device that records each received frame
 * with its arrival time. PeerDevice::Open connects and then waits on that same loop for the
 * connected state.
 */
#include "CanBusTestKit.h"

#include <QCanBus>
#include <QCoreApplication>
#include <QTcpServer>
#include <cstring>

#include "VirtualCanServer.h"

bool SpinUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // The deadline is checked only after pred fails, so pred runs at least once even with a
        // zero limit.
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

quint16 FreeTcpPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    // The probe server closes on return, releasing the port; 0 means no port could be bound.
    return probe.serverPort();
}

CanMessage MakeMessage(uint32_t id, std::vector<uint8_t> data, bool extended, bool remote) {
    CanMessage m{};
    m.MsgID = id;
    m.DataLen = static_cast<uint8_t>(data.size());
    // Callers keep data within the size of Data, since exactly data.size() bytes are copied.
    std::memcpy(m.Data, data.data(), data.size());
    m.Format = extended ? 1 : 0;
    m.Type = remote ? 1 : 0;
    return m;
}

bool PeerDevice::Open(const QString& plugin, const QString& interface) {
    QString error;
    device.reset(QCanBus::instance()->createDevice(plugin, interface, &error));
    if (!device) return false;
    QObject::connect(device.get(), &QCanBusDevice::framesReceived, [this] {
        // One timestamp per signal: every frame read in the same batch shares it.
        const auto now = std::chrono::steady_clock::now();
        for (const QCanBusFrame& frame : device->readAllFrames())
            seen.push_back({frame, now});
    });
    // As the links connect theirs: virtualcan's bus server keeps to one thread.
    const bool connecting =
        plugin == QLatin1String("virtualcan") ? ConnectVirtualCanDevice(*device) : device->connectDevice();
    if (!connecting) return false;
    // A started connect is not yet connected; the state changes through events that SpinUntil
    // processes.
    return SpinUntil([this] { return device->state() == QCanBusDevice::ConnectedState; });
}
