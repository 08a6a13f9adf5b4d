#include "CanBusInterfaces.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusDeviceInfo>
#include <QLoggingCategory>
#include <QString>
#include <memory>
#include <mutex>

namespace {

// Qt's category filter is one for the whole process: the one in force before a listing.
QLoggingCategory::CategoryFilter filterBeforeListing = nullptr;

void QuietPlugins(QLoggingCategory* category) {
    if (filterBeforeListing != nullptr) filterBeforeListing(category);
    if (qstrncmp(category->categoryName(), "qt.canbus.plugins.", 18) != 0) return;
    category->setEnabled(QtDebugMsg, false);
    category->setEnabled(QtInfoMsg, false);
    category->setEnabled(QtWarningMsg, false);
    // peakcan tells of its missing vendor library as a critical message.
    category->setEnabled(QtCriticalMsg, false);
}

// While it lives, the plugins say nothing: a vendor plugin whose library is missing ("Cannot load
// library pcanbasic ...") simply has nothing to offer, which is nothing worth showing at every
// start of the window and every listing of the tools.
class PluginsQuiet {
public:
    PluginsQuiet() : guard_(lock_) { filterBeforeListing = QLoggingCategory::installFilter(&QuietPlugins); }
    ~PluginsQuiet() {
        // Puts back every category's levels as the filter before would set them.
        QLoggingCategory::installFilter(filterBeforeListing);
        filterBeforeListing = nullptr;
    }
    PluginsQuiet(const PluginsQuiet&) = delete;
    PluginsQuiet& operator=(const PluginsQuiet&) = delete;

private:
    static inline std::mutex lock_;
    std::lock_guard<std::mutex> guard_;
};

}  // namespace

std::vector<CanBusInterface> ListCanBusInterfaces() {
    const PluginsQuiet quiet;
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
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    CanBusInterface parsed;
    parsed.Plugin = std::string(text.substr(0, colon));
    parsed.Interface = std::string(text.substr(colon + 1));
    return parsed;
}
