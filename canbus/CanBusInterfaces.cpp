/*
 * Lists each device of every Qt CAN bus plugin that reports devices and can actually create one,
 * as plugin, name and description. It also parses user text of the form plugin:interface into the
 * same record.
 */
#include "CanBusInterfaces.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusDeviceInfo>
#include <QString>
#include <memory>

std::vector<CanBusInterface> ListCanBusInterfaces() {
    std::vector<CanBusInterface> found;
    QCanBus* bus = QCanBus::instance();
    const QStringList plugins = bus->plugins();
    for (const QString& plugin : plugins) {
        QString error;
        const QList<QCanBusDeviceInfo> devices = bus->availableDevices(plugin, &error);
        if (devices.isEmpty()) continue;
        // Some vendor plugins list fixed names even without their vendor's library; such a
        // plugin cannot make a device, so it has nothing to offer.
        const std::unique_ptr<QCanBusDevice> probe(bus->createDevice(plugin, devices.first().name(), &error));
        if (!probe) continue;
        for (const QCanBusDeviceInfo& info : devices)
            found.push_back(
                {plugin.toStdString(), info.name().toStdString(), info.description().toStdString()});
    }
    return found;
}

std::optional<CanBusInterface> ParseCanBusInterface(std::string_view text) {
    const size_t colon = text.find(':');
    // Splits at the first colon. "socketcan:can0" gives socketcan and can0, and "a:b:c" gives a
    // and b:c. Text with no colon, ":can0" and "socketcan:" give nothing.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    CanBusInterface parsed;
    parsed.Plugin = std::string(text.substr(0, colon));
    parsed.Interface = std::string(text.substr(colon + 1));
    return parsed;
}
